// Dragging a file out of the window with OLE: the file is offered as
// CF_HDROP, as Explorer offers its own files, for a copy.
#pragma once

#include <string>

namespace tarvok::ui::win32 {

// Runs the drag of the file at the full path `path` until the user drops or
// cancels it. True when a target took it. OLE must be initialised on this
// thread.
bool DragFileOut(const std::string& path);

}  // namespace tarvok::ui::win32
