#include "ui/qt/failure_box.h"

#include <QString>
#include <exception>
#include <new>
#include <string>

#include "engine/errors.h"
#include "engine/printable_text.h"
#include "ui/qt/dialogs.h"

namespace tarvok::ui {

void RunCommand(Dialogs& dialogs, QWidget* owner, const std::function<void()>& command) {
  std::string message;
  try {
    command();
    return;
  } catch (const EAbort&) {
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
  dialogs.ShowError(owner, QString::fromStdString(PrintableLine(ErrorBoxText(message))));
}

}  // namespace tarvok::ui
