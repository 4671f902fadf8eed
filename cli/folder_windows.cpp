#include <windows.h>

#include <filesystem>

#include "cli/folder.h"

namespace tvk {

std::error_code MakeAbsolute(std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (!error) path = absolute.string();
  return error;
}

// Through the ANSI function, as the engine opens its files, so that the
// failure carries the system's own error code.
std::error_code EnterFolder(const std::string& folder) {
  if (!::SetCurrentDirectoryA(folder.c_str()))
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
  return {};
}

}  // namespace tvk
