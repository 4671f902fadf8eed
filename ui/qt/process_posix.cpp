#include <limits.h>
#include <unistd.h>

#include <vector>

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
  const std::size_t slash = file_path.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string folder = slash == 0 ? std::string("/") : file_path.substr(0, slash);
  return chdir(folder.c_str()) == 0;
}

}  // namespace tarvok::ui
