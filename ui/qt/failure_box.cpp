#include "ui/qt/failure_box.h"

#include <QString>
#include <exception>
#include <new>
#include <string>

#include "engine/errors.h"
#include "ui/qt/dialogs.h"

namespace tarvok::ui {

void RunCommand(Dialogs& dialogs, QWidget* owner, const std::function<void()>& command) {
  std::string message;
  try {
    command();
    return;
  } catch (const EAbort&) {
    return;
  } catch (const std::bad_alloc&) {
    message = EOutOfMemory().what();
  } catch (const std::exception& failure) {
    message = failure.what();
  } catch (...) {
    message = "Unknown failure";
  }
  dialogs.ShowError(owner, QString::fromUtf8(ErrorBoxText(message)));
}

}  // namespace tarvok::ui
