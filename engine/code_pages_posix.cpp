// Code pages through iconv, which names Windows code pages "CP<number>".
// There is no ANSI code page here: names are written as the file system
// gives them.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "engine/code_pages.h"

namespace tarvok::code_pages {
namespace {

std::string IconvName(unsigned code_page) {
  return "CP" + std::to_string(code_page);
}

std::optional<std::string> Convert(const std::string& to, const std::string& from,
                                   std::string_view bytes) {
  const iconv_t converter = ::iconv_open(to.c_str(), from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string input(bytes);
  std::string output(bytes.size() * 4 + 16, '\0');
  char* in = input.data();
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  const std::size_t done = ::iconv(converter, &in, &in_left, &out, &out_left);
  ::iconv_close(converter);
  // A character without an exact counterpart counts as no text, as a byte
  // that is no character does.
  if (done != 0 || in_left != 0) return std::nullopt;
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace

unsigned DefaultCodePage() {
  return 1252;
}

bool CanRead(unsigned code_page) {
  const iconv_t converter = ::iconv_open("UTF-8", IconvName(code_page).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  ::iconv_close(converter);
  return true;
}

std::optional<std::string> ToUtf8(unsigned code_page, std::string_view bytes) {
  return Convert("UTF-8", IconvName(code_page), bytes);
}

std::optional<std::string> FromUtf8(unsigned code_page, std::string_view text) {
  return Convert(IconvName(code_page), "UTF-8", text);
}

bool WritesAnsiNames() {
  return false;
}

}  // namespace tarvok::code_pages
