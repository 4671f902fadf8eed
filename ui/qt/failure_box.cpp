#include "ui/qt/failure_box.h"

#include <exception>
#include <new>
#include <string>

#include "engine/errors.h"
#include "shell/association.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/shown_text.h"

namespace tarvok::ui {

void RunCommand(Dialogs& dialogs, QWidget* owner, const std::function<void()>& command) {
  std::string message;
  try {
    command();
    return;
  } catch (const EAbort&) {
    return;
  } catch (const ERegistryException& failure) {
    // Its key names keep their "\".
    dialogs.ShowError(owner,
                      ShownText(ErrorBoxText(failure.message()), Backslash::kSeparatesNames));
    return;
  } catch (const Exception& failure) {
    // The whole message: what() would stop at a NUL byte.
    message = failure.message();
  } catch (const std::bad_alloc&) {
    message = EOutOfMemory().what();
  } catch (const std::exception& failure) {
    message = failure.what();
  } catch (...) {
    message = "Unknown failure";
  }
  // A message may quote bytes of a packed file; none of them may act in the box.
  dialogs.ShowError(owner, ShownText(ErrorBoxText(message)));
}

}  // namespace tarvok::ui
