// Engine work run on the GUI thread with the window kept alive: messages are
// served at every progress report, and work that runs long gets a modal
// progress window with Cancel.
#pragma once

#include <windows.h>

#include <functional>

#include "engine/packed_file.h"

namespace tarvok::ui::win32 {

// Runs the work with `owner` disabled, with a monitor that serves messages
// at every report and, once the work has run for half a second, shows a
// progress window whose Cancel (or Esc, or close box) makes the monitor
// answer cancelled. Exceptions from the work pass through.
void RunWithProgress(HWND owner, HFONT font, const std::function<void(const JobMonitor&)>& work);

}  // namespace tarvok::ui::win32
