// The files that an accepted open dialog with OFN_ALLOWMULTISELECT |
// OFN_EXPLORER names in its buffer: one full path, or the folder followed by
// each file name, every string ended by a NUL and the list by a second one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarvok::ui::win32 {

// The full paths in the dialog's order; `size` is the buffer's length.
inline std::vector<std::string> ChosenFiles(const char* buffer, std::size_t size) {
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
