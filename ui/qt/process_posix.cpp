/*
 * Finds the program's path through /proc/self/exe and moves the working directory to the folder of
 * a given file.
 */
#include <limits.h>
#include <unistd.h>

#include <vector>

#include "engine/path_rules.h"
#include "ui/qt/process.h"

namespace tarvok::ui {

std::string ExecutableFilePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

bool MoveWorkingDirectoryTo(const std::string& file_path) {
  // A name that starts at offset 0 has no folder before it, so the working directory stays put.
  if (path_rules::FinalComponentStart(file_path) == 0) return false;
  return chdir(path_rules::FolderPart(file_path).c_str()) == 0;
}

}  // namespace tarvok::ui
