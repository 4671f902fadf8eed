// The program entry on Windows: the main window, started with the command
// line's arguments, and the event loop until it is closed; or, for
// --extract-here and --pack, the batch command alone.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/wide_text_windows.h"
#include "ui/batch.h"
#include "ui/win32/batch_run.h"
#include "ui/win32/entry_copies.h"
#include "ui/win32/main_window.h"

namespace {

// The arguments in UTF-8, without the program's name, from the wide command
// line: the ANSI one turns every character its code page lacks into "?".
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(tarvok::wide::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  // Held while the program runs: the installer and uninstaller look for it
  // before they replace or remove tarvok.exe.
  ::CreateMutexW(nullptr, FALSE, L"Global\\TarvokRunning");
  // OLE for dragging files out of the window.
  ::OleInitialize(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  tarvok::ui::StartOptions options = tarvok::ui::ParseStartOptions(Arguments());
  // What batch commands of earlier runs that were ended left.
  tarvok::ui::KeepStagingRecordsIn(tarvok::ui::win32::TarvokTempFolder());
  if (options.command != tarvok::ui::StartCommand::kWindow) {
    // A window program has no console to say more on.
    if (options.files.empty()) return 2;
    return tarvok::ui::win32::RunBatchCommand(options);
  }
  // --beside changes nothing here: Explorer starts a program in the folder
  // of the document it opens.
  tarvok::ui::win32::MainWindow window(instance, std::move(options.files));
  window.Create();
  window.Show(show_command);

  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) window.Dispatch(message);
  return 0;
}
