// The window program's batch commands (ui/batch.h) under Qt: no main window;
// the progress dialog with Cancel once the work has run for half a second,
// the error box on a failure, nothing on success.
#pragma once

#include <chrono>

#include "ui/batch.h"

namespace tarvok::ui {

class Dialogs;

// Runs the command of `options` on a worker thread while the event loop
// runs. Returns the process's exit code: 0 on success, 1 on a failure (shown
// in the error box) or a cancel.
int RunBatchCommand(const StartOptions& options, Dialogs& dialogs,
                    std::chrono::milliseconds progress_delay = std::chrono::milliseconds(500));

}  // namespace tarvok::ui
