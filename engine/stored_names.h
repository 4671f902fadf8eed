// How entry names are read from and written to a packed file. A packed file
// records no code page: programs on Windows have written names in the ANSI
// code page of the machine, others in UTF-8. A stored name that is valid
// UTF-8 and holds a byte of 0x80 or more is read as UTF-8 (no name of an ANSI
// code page in real use looks so); any other is read in the names' code page:
// on Windows the ANSI code page, elsewhere Windows-1252, unless another was
// chosen (UseCodePage, or the environment variable TARVOK_NAMES). Inside the
// program names are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tarvok::stored_names {

// The code page that names not in UTF-8 are read in: a Windows code page
// number such as 1252, 1251 or 932.
unsigned CodePage();
// Chooses the code page for names not in UTF-8; 0 goes back to the default.
// False, with nothing changed, for a code page this system cannot read.
bool UseCodePage(unsigned code_page);
// The code page that a text such as "1252", "cp1252" or "CP932" names, or 0
// when it names none.
unsigned ParseCodePage(std::string_view text);

// Whether the bytes are valid UTF-8 (shortest forms, no surrogates, nothing
// above U+10FFFF).
bool IsUtf8(std::string_view bytes);

// The name a stored name stands for, in UTF-8. Bytes that the code page has
// no character for keep their own value as a code point (as Windows reads
// them in its single-byte code pages).
std::string Decoded(std::string_view stored);

// The bytes to store for a name (UTF-8 inside the program). On Windows: the
// ANSI code page where the name fits it and reads back as itself, so that
// older readers see it as before, and UTF-8 otherwise. Elsewhere the name as
// it stands, as the file system gave it.
std::string Encoded(std::string_view name);

}  // namespace tarvok::stored_names
