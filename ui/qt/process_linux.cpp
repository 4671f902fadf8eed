/*
 * Asks Linux for the program's own path and reads or changes the working directory, with system
 * failures turned into an empty string or false.
 */
#include <errno.h>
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
    // readlink cuts a long path without an error, so only a result shorter than the buffer is
    // known to be whole.
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::string CurrentFolder() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool EnterFolder(const std::string& folder) {
  return chdir(folder.c_str()) == 0;
}

}  // namespace tarvok::ui
