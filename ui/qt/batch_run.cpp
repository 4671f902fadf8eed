/*
 * Runs one batch command as a Job and turns its outcome into an exit code, with the application's
 * event queue carrying calls to the GUI thread.
 */
#include "ui/qt/batch_run.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <utility>

#include "ui/job.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/failure_box.h"
#include "ui/qt/progress_dialog.h"
#include "ui/qt/shown_text.h"

namespace tarvok::ui {
namespace {

// The application's own event loop, with no window of the program's.
class ApplicationThread final : public GuiThread {
 public:
  // Queued, so the call runs later from the event loop, even when posted from the GUI thread
  // itself.
  void PostToGuiThread(std::function<void()> call) override {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
  }
};

}  // namespace

int RunBatchCommand(const StartOptions& options, Dialogs& dialogs,
                    std::chrono::milliseconds progress_delay) {
  bool succeeded = false;
  bool cancelled = false;
  RunCommand(dialogs, nullptr, [&] {
    // Declared before the job, which holds a reference to it, so that it is destroyed after the
    // job.
    ApplicationThread gui;
    Job job(gui, [&options](Job& self) {
      if (options.command == StartCommand::kExtractHere) {
        ExtractHere(options.files, self.monitor());
      } else {
        PackHere(options.files, self.monitor());
      }
    });
    WaitWithProgress(nullptr, progress_delay, job);
    cancelled = job.cancel_requested();
    try {
      job.Finish();
    } catch (const EBatchFailed&) {
      // One box for every file that failed, a line for each.
      QStringList lines;
      for (const std::string& line : BatchFailureLines(std::current_exception()))
        lines.push_back(ShownText(line));
      dialogs.ShowError(nullptr, lines.join('\n'));
      return;
    }
    succeeded = true;
  });
  // `succeeded` is set only once Finish has returned normally, so a failure gives 1; so does a
  // cancel requested just before the work completed.
  return succeeded && !cancelled ? 0 : 1;
}

}  // namespace tarvok::ui
