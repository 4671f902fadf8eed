// The signals that stop the window program from outside (SIGINT, SIGTERM,
// SIGHUP). The engine's own handler only removes the file being written; the
// window also has files to clear away (the drag copies), which no signal
// handler can do safely. So the handler here removes the file being written
// at once and hands the rest to the GUI thread, which clears up and then
// ends the program as the signal would have. A second signal before that
// ends it at once.
#pragma once

#include <functional>

namespace tarvok::ui {

// Installs the handlers; `clear_up` runs on the GUI thread (a QApplication
// must exist) when a signal comes. A signal ignored at start stays ignored.
void ClearUpOnEndingSignals(std::function<void()> clear_up);

}  // namespace tarvok::ui
