// Whether a standard stream is a terminal: standard error, so that progress
// may be drawn there, and standard output, where names are made printable.
#pragma once

namespace tvk {
bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();
}  // namespace tvk
