// The system's side of the names' code pages: what a code page other than
// Windows-1252 makes of bytes, and the ANSI code page where there is one. One
// implementation per platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvok::code_pages {

// The code page names are read in by default: the ANSI code page on Windows,
// 1252 elsewhere.
unsigned DefaultCodePage();
// Whether the system can read text in the code page.
bool CanRead(unsigned code_page);
// The text in UTF-8, or nothing where the bytes are no text of the code page.
std::optional<std::string> ToUtf8(unsigned code_page, std::string_view bytes);
// The UTF-8 text in the code page, or nothing where one of its characters is
// not in it (no near match is taken).
std::optional<std::string> FromUtf8(unsigned code_page, std::string_view text);
// Whether stored names are written in the ANSI code page where they fit it.
bool WritesAnsiNames();

}  // namespace tarvok::code_pages
