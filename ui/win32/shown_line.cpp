#include "ui/win32/shown_line.h"

#include "engine/printable_text.h"

namespace tarvok::ui::win32 {

// Text is UTF-8 inside the program, whatever the ANSI code page, and goes
// into the controls through their wide functions.
std::string ShownLine(const std::string& line) {
  return PrintableLine(line);
}

}  // namespace tarvok::ui::win32
