#include "engine/printable_text.h"

#include <cstddef>

#include "engine/path_rules.h"

namespace tarvok {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Unicode's format controls (general category Cf) and the line and paragraph
// separators (Zl, Zp).
constexpr Range kLayoutCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool InRange(unsigned char byte, unsigned char first, unsigned char last) {
  return byte >= first && byte <= last;
}

// The length of the well-formed UTF-8 sequence at `at` and its code point;
// 0 when the bytes there begin none (a stray continuation byte, an overlong
// form, a surrogate, a value past U+10FFFF, a cut sequence, 0xC0, 0xC1, 0xF5
// to 0xFF).
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& code_point) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  // The range the second byte must lie in; later bytes are 0x80 to 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
    if (lead == 0xED) high = 0x9F;  // U+D800 and above are surrogates
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // shorter forms are overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() - at < length || !InRange(byte(1), low, high)) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!InRange(byte(k), 0x80, 0xBF)) return 0;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(k) & 0x3F);
  code_point = value;
  return length;
}

bool IsControl(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

bool ChangesLayout(char32_t code_point) {
  for (const Range& range : kLayoutCharacters)
    if (code_point >= range.first && code_point <= range.last) return true;
  return false;
}

std::string Escaped(std::string_view bytes, bool (*escaped)(char32_t)) {
  const bool escape_backslash = !path_rules::BackslashSeparatesFolders();
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t code_point = 0;
    const std::size_t length = Utf8SequenceAt(bytes, i, code_point);
    if (length == 0) {
      AppendEscapedByte(text, static_cast<unsigned char>(bytes[i++]));
      continue;
    }
    if (escaped(code_point) || (code_point == '\\' && escape_backslash)) {
      for (std::size_t k = 0; k < length; ++k)
        AppendEscapedByte(text, static_cast<unsigned char>(bytes[i + k]));
    } else {
      text.append(bytes.substr(i, length));
    }
    i += length;
  }
  return text;
}

}  // namespace

std::string PrintableText(std::string_view bytes) {
  return Escaped(bytes, IsControl);
}

std::string PrintableLine(std::string_view bytes) {
  return Escaped(bytes, IsActingCharacter);
}

bool IsActingCharacter(char32_t code_point) {
  return IsControl(code_point) || ChangesLayout(code_point);
}

void AppendEscapedByte(std::string& text, unsigned char byte) {
  text += '\\';
  switch (byte) {
    case '\a': text += 'a'; return;
    case '\b': text += 'b'; return;
    case '\t': text += 't'; return;
    case '\n': text += 'n'; return;
    case '\v': text += 'v'; return;
    case '\f': text += 'f'; return;
    case '\r': text += 'r'; return;
    case '\\': text += '\\'; return;
  }
  constexpr char kDigits[] = "0123456789ABCDEF";
  text += 'x';
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0x0F];
}

}  // namespace tarvok
