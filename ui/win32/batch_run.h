// The window program's batch commands (ui/batch.h) on Win32: no main window;
// the progress window with Cancel once the work has run for half a second,
// the error box on a failure, nothing on success.
#pragma once

#include "ui/batch.h"

namespace tarvok::ui::win32 {

// Runs the command of `options` on a worker thread while this thread serves
// its messages. Returns the process's exit code: 0 on success, 1 on a failure
// (shown in the error box) or a cancel.
int RunBatchCommand(const StartOptions& options);

}  // namespace tarvok::ui::win32
