// The file managers' commands for Tarvok: "Extract here" on packed files and
// "Pack into a .tvk file" on files, each running a batch command of the
// window program (--extract-here, --pack), in the formats the file managers
// document: Dolphin's service menus, Nemo's actions, the FileManager-Actions
// format (Caja, PCManFM, PCManFM-Qt) and a python3-nautilus extension. The
// package installs the same texts for the program "tarvok" (data/file-manager).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvok::shell {

struct FileManagerFile {
  // Below the XDG data folder ($XDG_DATA_HOME or /usr/share).
  std::string path;
  std::string text;
  // Dolphin runs a service menu of the user's own only when it may be run.
  bool executable = false;
};

// The files as the package installs them (data/file-manager, built in), by
// path below the data folder, for the program "tarvok" found on PATH.
std::vector<std::pair<std::string_view, std::string_view>> InstalledFileManagerFiles();

// The same files for the program at `program` (a path, or a name on PATH).
std::vector<FileManagerFile> FileManagerFiles(const std::string& program);

}  // namespace tarvok::shell
