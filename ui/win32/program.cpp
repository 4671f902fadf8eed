// The program entry on Windows: the main window, started with the command
// line's arguments, and the event loop until it is closed.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/win32/main_window.h"

namespace {

// The arguments in the system's ANSI code page, without the program's name.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i]);
  return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  // OLE for dragging files out of the window.
  ::OleInitialize(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  tarvok::ui::win32::MainWindow window(instance, Arguments());
  window.Create();
  window.Show(show_command);

  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) window.Dispatch(message);
  return 0;
}
