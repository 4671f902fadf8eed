#include "ui/qt/failure_box.h"

#include <exception>
#include <optional>

#include "engine/errors.h"
#include "ui/failure_message.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/shown_text.h"

namespace tarvok::ui {

void RunCommand(Dialogs& dialogs, QWidget* owner, const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    const std::optional<FailureMessage> failure = FailureMessageOf(std::current_exception());
    if (!failure) return;
    // A message may quote bytes of a packed file; none of them may act in the
    // box. A registry failure's key names keep their "\".
    dialogs.ShowError(owner, ShownText(ErrorBoxText(failure->text), failure->names_registry_keys
                                                                        ? Backslash::kSeparatesNames
                                                                        : Backslash::kEscaped));
  }
}

}  // namespace tarvok::ui
