// How the Win32 window shows text, which is UTF-8 inside the program. Every
// text that it puts into a control (through the wide functions) goes through
// ShownLine: the
// list's lines, the count label, the message dialog and the error box, the
// progress window; a name from a packed file may hold any byte.
#pragma once

#include <string>

namespace tarvok::ui::win32 {

// The line with every character that would act on the list's drawing (a
// control, a bidi or other format control, a line or paragraph separator)
// and every byte that is no part of UTF-8 written as escapes of its bytes;
// "\" stays, for it separates folders: PrintableLine's rules.
std::string ShownLine(const std::string& line);

}  // namespace tarvok::ui::win32
