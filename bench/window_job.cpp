// One job of the real window, for the benchmark: Create of the given files
// into a target, or Cut all of a packed file into a folder, with the window's
// dialogs answered here in place of a user and its progress dialog shown from
// the start. Prints the job's wall time in seconds, from the click on the
// command's button to its closing message.
//
//   window_job create TARGET FILE...
//   window_job cut PACKED FOLDER
//
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ui/qt/application.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/main_window.h"
#include "ui/qt/progress_dialog.h"

namespace {

using tarvok::ui::Dialogs;
using tarvok::ui::FileDialogRequest;

// File dialogs take their answers in turn; the first message ends the job,
// and an error box fails it.
class AnsweredDialogs final : public Dialogs {
 public:
  explicit AnsweredDialogs(std::deque<QStringList> answers) : answers_(std::move(answers)) {}

  std::optional<QStringList> RunFileDialog(QWidget*, const FileDialogRequest&) override {
    if (answers_.empty()) return std::nullopt;
    QStringList answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::optional<QString> RunFolderDialog(QWidget*, const QString&) override { return std::nullopt; }
  void ShowMessage(QWidget*, const QString& text) override {
    if (!ended_) ended_ = std::chrono::steady_clock::now();
    message_ = text;
  }
  void ShowError(QWidget*, const QString& text) override { error_ = text; }

  std::optional<std::chrono::steady_clock::time_point> ended_;
  QString message_;
  QString error_;

 private:
  std::deque<QStringList> answers_;
};

int Usage() {
  std::fputs("usage: window_job create TARGET FILE... | window_job cut PACKED FOLDER\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tarvok::ui::SetUpApplication(application);
  if (argc < 4) return Usage();
  const std::string command = argv[1];
  QStringList files;
  for (int i = 3; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);

  std::deque<QStringList> answers;
  tarvok::ui::ProcessInfo process{{}, "/usr/bin/tarvok", {}};
  const char* button = nullptr;
  const char* expected = nullptr;
  if (command == "create") {
    // Open takes the files, Create's save dialog the target.
    answers = {files, QStringList{QString::fromLocal8Bit(argv[2])}};
    button = "bt_create";
    expected = "Completed!";
  } else if (command == "cut" && argc == 4) {
    // Started for the packed file in FOLDER, as from a file manager: Cut all
    // writes into the start folder.
    if (!QDir(QString::fromLocal8Bit(argv[3])).exists()) {
      std::fprintf(stderr, "window_job: cannot enter %s\n", argv[3]);
      return 1;
    }
    process.arguments = {argv[2]};
    process.start_folder = argv[3];
    button = "Button1";
    expected = "File extracted!";
  } else {
    return Usage();
  }

  auto owned = std::make_unique<AnsweredDialogs>(std::move(answers));
  AnsweredDialogs& dialogs = *owned;
  tarvok::ui::MainWindow window(std::move(process), nullptr, std::move(owned));
  window.SetProgressDelay(std::chrono::milliseconds(0));
  window.show();
  QApplication::processEvents();
  if (command == "create") window.findChild<QPushButton*>("bt_open")->click();

  // The job counts only with its progress dialog on screen.
  bool progress_shown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const auto* progress = window.findChild<tarvok::ui::ProgressDialog*>();
    if (progress != nullptr && progress->isVisible()) progress_shown = true;
  });
  watch.start(10);
  const auto started = std::chrono::steady_clock::now();
  window.findChild<QPushButton*>(button)->click();
  if (!dialogs.error_.isEmpty() || dialogs.message_ != expected || !dialogs.ended_) {
    std::fprintf(
        stderr, "window_job: the job ended with \"%s\"\n",
        (dialogs.error_.isEmpty() ? dialogs.message_ : dialogs.error_).toLocal8Bit().data());
    return 1;
  }
  if (!progress_shown) {
    std::fputs("window_job: the progress dialog was not shown\n", stderr);
    return 1;
  }
  std::printf("%.6f\n", std::chrono::duration<double>(*dialogs.ended_ - started).count());
  return 0;
}
