#include "ui/qt/failure_box.h"

#include <QString>
#include <exception>
#include <new>
#include <string>

#include "engine/errors.h"
#include "engine/printable_text.h"
#include "shell/association.h"
#include "ui/qt/dialogs.h"

namespace tarvok::ui {

namespace {

// A registry failure names keys, whose "\" separates their names: shown as
// written, the rest escaped as every message is.
std::string ShownRegistryMessage(const std::string& message) {
  std::string shown;
  std::size_t start = 0;
  for (;;) {
    const std::size_t backslash = message.find('\\', start);
    shown += PrintableLine(message.substr(start, backslash - start));
    if (backslash == std::string::npos) return shown;
    shown += '\\';
    start = backslash + 1;
  }
}

}  // namespace

void RunCommand(Dialogs& dialogs, QWidget* owner, const std::function<void()>& command) {
  std::string message;
  try {
    command();
    return;
  } catch (const EAbort&) {
    return;
  } catch (const ERegistryException& failure) {
    dialogs.ShowError(owner, QString::fromStdString(
                                 ShownRegistryMessage(ErrorBoxText(MessageWithCauses(failure)))));
    return;
  } catch (const Exception& failure) {
    // The whole message with its causes: what() would stop at a NUL byte.
    message = MessageWithCauses(failure);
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
