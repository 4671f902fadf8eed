// The program entry: the application, titled "Tarvok", and its one window;
// the process ends with code 0 once the window is closed.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/partial_file.h"
#include "engine/path_rules.h"
#include "shell/association.h"
#include "ui/batch.h"
#include "ui/batch_files.h"
#include "ui/qt/application.h"
#include "ui/qt/batch_run.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/drag_copies.h"
#include "ui/qt/ending_signals.h"
#include "ui/qt/main_window.h"
#include "ui/qt/process.h"

namespace {

// Prints the text to standard output; 1 when it cannot go out.
int Print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("tarvok: -: the text could not be written to standard output.\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  {
    // Before Qt, which needs a display and takes none of these.
    const tarvok::ui::StartOptions early =
        tarvok::ui::ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (early.help) return Print(tarvok::ui::kStartUsage);
    if (early.version)
      return Print(std::string("tarvok (Tarvok) ") + TARVOK_PRODUCT_VERSION + ", file version " +
                   TARVOK_FILE_VERSION + "\n");
    if (early.command != tarvok::ui::StartCommand::kWindow && early.files.empty()) {
      std::fputs(
          "tarvok: --extract-here and --pack need one or more files\n"
          "Try 'tarvok --help' for more information.\n",
          stderr);
      return 2;
    }
    if (!tarvok::ui::DisplayNamed(argc, argv)) {
      std::fputs(
          "tarvok: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
          "is set); tvk packs and unpacks at a terminal\n",
          stderr);
      return 1;
    }
  }
  tarvok::partial_file::InstallSignalHandlers();
  QApplication application(argc, argv);
  tarvok::ui::SetUpApplication(application);

  // The arguments as bytes, after Qt has taken its own options out.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  tarvok::ui::StartOptions options = tarvok::ui::ParseStartOptions(arguments);
  // What batch commands of earlier runs that were killed left.
  tarvok::ui::KeepStagingRecordsIn(tarvok::ui::TarvokCacheFolder());
  if (options.command != tarvok::ui::StartCommand::kWindow) {
    // Qt's own options taken out, nothing may be left.
    if (options.files.empty()) return 2;
    tarvok::ui::ClearUpOnEndingSignals(tarvok::ui::RemoveUnfinishedWork);
    const std::unique_ptr<tarvok::ui::Dialogs> dialogs = tarvok::ui::MakeQtDialogs();
    return tarvok::ui::RunBatchCommand(options, *dialogs);
  }
  tarvok::ui::ProcessInfo process;
  process.start_folder = tarvok::ui::CurrentFolder();
  // Started by the desktop for a file: work beside it, as Explorer does.
  if (options.beside && !options.files.empty()) {
    options.files.front() = tarvok::ui::batch_files::Absolute(options.files.front());
    const std::string& file = options.files.front();
    process.start_folder = file.substr(0, tarvok::path_rules::FinalComponentStart(file));
    if (!tarvok::ui::EnterFolder(process.start_folder)) {
      // The working directory stays where the program was started. The
      // window is given its start folder above and never reads it back, so
      // it works beside the file all the same.
    }
  }
  process.arguments = std::move(options.files);
  process.executable_path = tarvok::ui::ExecutableFilePath();

  // Copies left for drags by earlier runs that ended without clearing up.
  tarvok::ui::RemoveStaleDragCopies(tarvok::ui::TarvokCacheFolder());

  tarvok::ui::MainWindow frm_main(std::move(process), tarvok::shell::OpenPlatformRegistry);
  tarvok::ui::ClearUpOnEndingSignals([&frm_main] { frm_main.RemoveDragCopies(); });
  frm_main.show();
  application.exec();
  return 0;
}
