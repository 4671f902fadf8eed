/*
 * Asks isatty about each descriptor; a file or pipe gives false.
 */
#include <unistd.h>

#include "cli/terminal.h"

namespace tvk {
bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
}  // namespace tvk
