// The program entry: the application, titled "Tarvok", and its one window;
// the process ends with code 0 once the window is closed.
#include <QApplication>
#include <utility>

#include "engine/partial_file.h"
#include "shell/association.h"
#include "ui/qt/application.h"
#include "ui/qt/drag_copies.h"
#include "ui/qt/ending_signals.h"
#include "ui/qt/main_window.h"
#include "ui/qt/process.h"

int main(int argc, char** argv) {
  tarvok::partial_file::InstallSignalHandlers();
  QApplication application(argc, argv);
  tarvok::ui::SetUpApplication(application);

  // The arguments as bytes, after Qt has taken its own options out.
  tarvok::ui::ProcessInfo process;
  for (int i = 1; i < argc; ++i) process.arguments.emplace_back(argv[i]);
  process.executable_path = tarvok::ui::ExecutableFilePath();

  // Copies left for drags by earlier runs that ended without clearing up.
  tarvok::ui::RemoveStaleDragCopies(tarvok::ui::TarvokCacheFolder());

  tarvok::ui::MainWindow frm_main(std::move(process), tarvok::shell::OpenPlatformRegistry);
  tarvok::ui::ClearUpOnEndingSignals([&frm_main] { frm_main.RemoveDragCopies(); });
  frm_main.show();
  application.exec();
  return 0;
}
