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

// Writes --help's or --version's text where a Windows user looks for it:
// standard output when it was handed over (a pipe, a file), else the
// console of the program that started this one, else a message box.
int ShowText(const std::string& text) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  bool own_console = false;
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    out = ::CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    own_console = out != INVALID_HANDLE_VALUE;
  }
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    ::MessageBoxA(nullptr, text.c_str(), "Tarvok", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  DWORD written = 0;
  const BOOL wrote =
      ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  if (own_console) ::CloseHandle(out);
  return wrote && written == text.size() ? 0 : 1;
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
  if (options.help) return ShowText(tarvok::ui::kStartUsage);
  if (options.version)
    return ShowText(std::string("tarvok (Tarvok) ") + TARVOK_PRODUCT_VERSION + ", file version " +
                    TARVOK_FILE_VERSION + "\n");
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
