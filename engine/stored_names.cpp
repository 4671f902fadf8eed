#include "engine/stored_names.h"

#include <atomic>
#include <cstdlib>

#include "engine/code_pages.h"

namespace tarvok::stored_names {
namespace {

constexpr unsigned kWindows1252 = 1252;

// Windows-1252's characters for 0x80 to 0x9F; the five it leaves out (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) keep their own value, as Windows reads them. From
// 0xA0 on it is ISO 8859-1, whose bytes are their code points.
constexpr char32_t kHigh1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Every byte has a character in Windows-1252, so this never fails.
std::string From1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    AppendUtf8(text, byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : char32_t{byte});
  }
  return text;
}

bool HasHighByte(std::string_view bytes) {
  for (const char b : bytes)
    if (static_cast<unsigned char>(b) >= 0x80) return true;
  return false;
}

// 0 while the default holds.
std::atomic<unsigned> chosen{0};

unsigned FromEnvironment() {
  const char* value = std::getenv("TARVOK_NAMES");
  if (value == nullptr) return 0;
  const unsigned code_page = ParseCodePage(value);
  return code_page != 0 && code_pages::CanRead(code_page) ? code_page : 0;
}

}  // namespace

unsigned CodePage() {
  if (const unsigned code_page = chosen.load()) return code_page;
  static const unsigned from_environment = FromEnvironment();
  if (from_environment != 0) return from_environment;
  return code_pages::DefaultCodePage();
}

bool UseCodePage(unsigned code_page) {
  if (code_page != 0 && code_page != kWindows1252 && !code_pages::CanRead(code_page)) return false;
  chosen.store(code_page);
  return true;
}

unsigned ParseCodePage(std::string_view text) {
  if (text.size() > 2 && (text[0] == 'c' || text[0] == 'C') && (text[1] == 'p' || text[1] == 'P'))
    text.remove_prefix(2);
  if (text.empty() || text.size() > 5) return 0;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

std::string Decoded(std::string_view stored) {
  if (!HasHighByte(stored) || IsUtf8(stored)) return std::string(stored);
  const unsigned code_page = CodePage();
  if (code_page != kWindows1252)
    if (auto text = code_pages::ToUtf8(code_page, stored)) return *std::move(text);
  // Bytes that are no text of the chosen code page are read as Windows-1252,
  // which has a character for every byte, so that every name has a reading.
  return From1252(stored);
}

std::string Encoded(std::string_view name) {
  if (!code_pages::WritesAnsiNames() || !HasHighByte(name)) return std::string(name);
  // A name that is not UTF-8 has no characters to write in another code page.
  if (!IsUtf8(name)) return std::string(name);
  const auto ansi = code_pages::FromUtf8(CodePage(), name);
  // Stored in the ANSI code page only where a reader takes it back as this
  // name: not where those bytes happen to be valid UTF-8 ("Ã©" in
  // Windows-1252 is the UTF-8 of "é"), nor where a double-byte character's
  // second byte is the separator "\".
  if (ansi && ansi->find('\\') == std::string::npos && Decoded(*ansi) == name) return *ansi;
  return std::string(name);
}

}  // namespace tarvok::stored_names
