// Bytes turned into text that can be shown where a control character would
// act: names and messages on a terminal, lines of the window's list and its
// error box. Names come from packed files and may hold any byte.
#pragma once

#include <string>
#include <string_view>

namespace tarvok {

// The bytes with C-style escapes for each byte below 0x20 ("\t", "\n", "\r",
// "\a", "\b", "\v", "\f", "\x1B", ...), the byte 0x7F, each byte that is not
// part of valid UTF-8, each byte of a UTF-8-encoded C1 control (U+0080 to
// U+009F, which some terminals act on) and, where "\" does not separate
// folders, "\" itself ("\\"). Every other byte stays as it is, so valid
// multi-byte UTF-8 text reads as before. Hexadecimal digits are capitals.
std::string PrintableText(std::string_view bytes);

// As PrintableText, and also the bytes of the characters that change the
// layout of a line of text without showing: Unicode format controls (bidi
// marks, embeddings, overrides and isolates such as U+202E, zero-width
// characters, the byte-order mark, ...) and the line and paragraph separators.
// For a line in a window, which shows as one line in the stored order.
std::string PrintableLine(std::string_view bytes);

// Whether a code point acts on text rather than showing as a character: a
// C0 or C1 control, DEL, or one of the characters PrintableLine escapes
// beyond them.
bool IsActingCharacter(char32_t code_point);

// Appends the escape of one byte as PrintableText writes it.
void AppendEscapedByte(std::string& text, unsigned char byte);

}  // namespace tarvok
