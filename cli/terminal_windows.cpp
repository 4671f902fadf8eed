#include <windows.h>

#include "cli/terminal.h"

namespace tvk {

// A console draws the progress line's escape sequences only with virtual
// terminal processing on; a console that cannot turn it on gets no progress.
bool StandardErrorIsTerminal() {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error == nullptr || error == INVALID_HANDLE_VALUE || !::GetConsoleMode(error, &mode))
    return false;
  return ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return output != nullptr && output != INVALID_HANDLE_VALUE && ::GetConsoleMode(output, &mode);
}

}  // namespace tvk
