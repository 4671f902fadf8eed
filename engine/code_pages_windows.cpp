// Code pages through MultiByteToWideChar and WideCharToMultiByte.
#include <windows.h>

#include <string>

#include "engine/code_pages.h"

namespace tarvok::code_pages {
namespace {

std::optional<std::wstring> ToWide(unsigned code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int length =
      ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
  return wide;
}

std::optional<std::string> FromWide(unsigned code_page, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  // UTF-8 takes neither flag nor the default character.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  const int length = ::WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr,
                                           utf8 ? nullptr : &defaulted);
  if (length <= 0 || defaulted) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(code_page, flags, wide.data(), size, bytes.data(), length, nullptr,
                        nullptr);
  return bytes;
}

}  // namespace

// A system whose ANSI code page is UTF-8 wrote names that are not UTF-8 on
// no machine of its own; such names are read as Windows-1252.
unsigned DefaultCodePage() {
  const UINT ansi = ::GetACP();
  return ansi == CP_UTF8 ? 1252 : ansi;
}

bool CanRead(unsigned code_page) {
  return ::IsValidCodePage(code_page) != FALSE;
}

std::optional<std::string> ToUtf8(unsigned code_page, std::string_view bytes) {
  const auto wide = ToWide(code_page, bytes);
  if (!wide) return std::nullopt;
  return FromWide(CP_UTF8, *wide);
}

std::optional<std::string> FromUtf8(unsigned code_page, std::string_view text) {
  const auto wide = ToWide(CP_UTF8, text);
  if (!wide) return std::nullopt;
  return FromWide(code_page, *wide);
}

bool WritesAnsiNames() {
  return ::GetACP() != CP_UTF8;
}

}  // namespace tarvok::code_pages
