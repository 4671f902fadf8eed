// What the window needs of the process beyond Qt: its executable's path and
// its current working directory, both as byte strings.
#pragma once

#include <string>

namespace tarvok::ui {

// The full path of the running program's executable file; empty when the
// system does not tell it.
std::string ExecutableFilePath();

// Makes the folder of `file_path` the current working directory. False when
// the path has no folder part or the system refuses.
bool MoveWorkingDirectoryTo(const std::string& file_path);

}  // namespace tarvok::ui
