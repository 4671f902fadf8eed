// What the window needs of the process beyond Qt: its executable's path and
// its current working directory, as byte strings.
#pragma once

#include <string>

namespace tarvok::ui {

// The full path of the running program's executable file; empty when the
// system does not tell it.
std::string ExecutableFilePath();

// The current working directory; empty when the system does not tell it.
std::string CurrentFolder();

// Makes `folder` the current working directory. False when the system
// refuses.
bool EnterFolder(const std::string& folder);

}  // namespace tarvok::ui
