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
// For the wide dialog's buffer as for the ANSI one.
template <typename Char>
std::vector<std::basic_string<Char>> ChosenFiles(const Char* buffer, std::size_t size,
                                                 std::size_t file_offset) {
  using String = std::basic_string<Char>;
  const bool list = file_offset > 0 && file_offset <= size && buffer[file_offset - 1] == Char(0);
  if (!list) {
    std::size_t end = 0;
    while (end < size && buffer[end] != Char(0)) ++end;
    if (end == 0) return {};
    return {String(buffer, end)};
  }
  std::vector<String> parts;
  std::size_t at = 0;
  while (at < size && buffer[at] != Char(0)) {
    std::size_t end = at;
    while (end < size && buffer[end] != Char(0)) ++end;
    parts.emplace_back(buffer + at, end - at);
    at = end + 1;
  }
  if (parts.size() <= 1) return parts;
  String folder = parts.front();
  if (folder.back() != Char('\\') && folder.back() != Char('/')) folder += Char('\\');
  std::vector<String> paths;
  for (std::size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
  return paths;
}

}  // namespace tarvok::ui::win32
