// The application's handler of failures: a failure that escapes a command is
// shown in the error box and the program goes on.
#pragma once

#include <functional>

class QWidget;

namespace tarvok::ui {

class Dialogs;

// Runs the command; a failure escaping it is shown in the error box over
// `owner` (nothing for EAbort, the silent failure). Returns normally always.
void RunCommand(Dialogs& dialogs, QWidget* owner, const std::function<void()>& command);

}  // namespace tarvok::ui
