// What the batch commands need of the file system beyond the engine: names
// taken or free, a new folder or file made only when its name is free, and
// removing what a failed command made. One implementation per platform.
#pragma once

#include <string>

namespace tarvok::ui::batch_files {

// The path of `name` in `folder`.
std::string Join(const std::string& folder, const std::string& name);

// Whether anything (a file, a folder, a link) has the name.
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
// The absolute form of a path, against the current working directory, with
// no "." or ".." left in it: each ".." leads where the system takes it, out
// of the folder before it as that folder really is ("link/.." is the folder
// holding what the link points to).
std::string Absolute(const std::string& path);
// Makes the folder, or the empty file, when nothing has the name yet: false
// when the name is taken; any other failure raises the system's error.
bool MakeNewFolder(const std::string& path);
bool MakeNewFile(const std::string& path);
// A new folder with a hidden name of its own inside `folder`.
std::string MakeHiddenFolderIn(const std::string& folder);
// Gives the file at `from` the name `to` when nothing has that name: false
// when it is taken; any other failure raises the system's error.
bool MoveToFreeName(const std::string& from, const std::string& to);
// Removes the folder with the files in it, or the file; failures are
// passed over.
void RemoveQuietly(const std::string& path) noexcept;

}  // namespace tarvok::ui::batch_files
