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

std::error_code EnterFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::current_path(folder, error);
  return error;
}

}  // namespace tvk
