// The user's own files that the desktop reads its file types from: where the
// user's data and configuration folders lie, and reading, replacing and
// removing single files in them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvok::shell {

// The user's base folders: $XDG_DATA_HOME and $XDG_CONFIG_HOME, or
// ~/.local/share and ~/.config where they are unset, empty or relative; and
// the system's configuration folders after them ($XDG_CONFIG_DIRS, or
// /etc/xdg), where a program's defaults lie until the user has files of
// their own.
struct UserFolders {
  std::string data_home;
  std::string config_home;
  std::vector<std::string> config_dirs = {};
};

UserFolders UserBaseFolders();

// Each returns an empty text on success, else what went wrong, naming the
// file and the system's reason.

// Reads a whole file; `content` is left empty when the file does not exist.
std::string ReadUserFile(const std::string& path, std::optional<std::string>& content);
// Replaces the file with `content` through a temporary file beside it,
// creating missing folders on its path first. An existing file keeps its
// mode, owner and group (as far as this user may set them); a new one is
// 0644 before the umask. A symbolic link keeps pointing at the replaced file.
// With `executable`, the file may also be run.
std::string ReplaceUserFile(const std::string& path, const std::string& content,
                            bool executable = false);
// Whether an existing file could be replaced or removed now (its folder may
// be written); a file that does not exist is no failure.
std::string CheckChangeable(const std::string& path);
// Removes the file; a file that does not exist is no failure.
std::string RemoveUserFile(const std::string& path);
// Removes the folder when it is empty; passes over any failure.
void RemoveFolderIfEmpty(const std::string& path);

}  // namespace tarvok::shell
