// The file managers' commands for Tarvok: "Extract here" on packed files and
// "Pack into a .tvk file" on files, each running a batch command of the
// window program (--extract-here, --pack), in the formats the file managers
// document: Dolphin's service menus, Nemo's actions, the FileManager-Actions
// format (Caja, PCManFM, PCManFM-Qt) and a python3-nautilus extension; and
// Thunar's custom actions, which live in the user's uca.xml only. The
// package installs the same texts for the program "tarvok" (data/file-manager).
#pragma once

#include <optional>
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

// The same files for the program at `program` (a path, or a name on PATH),
// each naming the icon `icon_name` (none where it is empty).
std::vector<FileManagerFile> FileManagerFiles(const std::string& program,
                                              const std::string& icon_name = "tarvok");

// Thunar's custom actions, in the user's own uca.xml: Tarvok's two are told
// from the user's by their unique ids.
inline constexpr const char* kThunarExtractHereId = "tarvok-extract-here";
inline constexpr const char* kThunarPackId = "tarvok-pack";
// A uca.xml of no actions, for a user who has none yet.
inline constexpr const char* kNoThunarActions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

// uca.xml with Tarvok's two actions for the program (those there before
// replaced) at the end of the list; nothing when the text holds no list of
// actions. Every other byte stays as it was.
std::optional<std::string> WithThunarActions(const std::string& uca_xml, const std::string& program,
                                             const std::string& icon_name);
// uca.xml with Tarvok's actions taken out, each with its line; every other
// byte stays as it was.
std::string WithoutThunarActions(const std::string& uca_xml);

}  // namespace tarvok::shell
