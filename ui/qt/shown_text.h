// How the Qt window shows text made of bytes: list lines, the count label,
// the message dialog and the error box, the progress dialog and the entry
// menu. Every text that the window puts into a widget goes through
// ShownText; a name from a packed file may hold any byte.
#pragma once

#include <QString>
#include <string_view>

namespace tarvok::ui {

enum class Backslash {
  kEscaped,         // "\" is the escapes' own character: shown as "\\"
  kSeparatesNames,  // "\" separates the names of registry keys: shown as written
};

// The bytes with every byte that would act on the text escaped as
// PrintableLine writes it: controls, bidi and other format controls, line
// and paragraph separators, bytes that are no UTF-8, and "\" unless told.
QString ShownText(std::string_view bytes, Backslash backslash = Backslash::kEscaped);

}  // namespace tarvok::ui
