// The files that an accepted file dialog names in its buffer: one full path,
// or (open dialog with OFN_ALLOWMULTISELECT | OFN_EXPLORER) the folder
// followed by each file name, every string ended by a NUL and the list by a
// second one. The dialog writes over the path it was given; a shorter one
// leaves that path's tail behind its NUL, so one path is told from a list by
// the dialog's nFileOffset: a list's first name follows the folder's NUL.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarvok::ui::win32 {

// The full paths in the dialog's order; `size` is the buffer's length,
// `file_offset` the dialog's nFileOffset.
inline std::vector<std::string> ChosenFiles(const char* buffer, std::size_t size,
                                            std::size_t file_offset) {
  const bool list = file_offset > 0 && file_offset <= size && buffer[file_offset - 1] == '\0';
  if (!list) {
    std::size_t end = 0;
    while (end < size && buffer[end] != '\0') ++end;
    if (end == 0) return {};
    return {std::string(buffer, end)};
  }
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < size && buffer[at] != '\0') {
    std::size_t end = at;
    while (end < size && buffer[end] != '\0') ++end;
    parts.emplace_back(buffer + at, end - at);
    at = end + 1;
  }
  if (parts.size() <= 1) return parts;
  std::string folder = parts.front();
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
  return paths;
}

}  // namespace tarvok::ui::win32
