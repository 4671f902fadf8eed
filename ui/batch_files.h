// What the batch commands need of the file system beyond the engine: names
// taken or free, a new folder or file made only when its name is free, and
// removing what a failed command made. One implementation per platform.
#pragma once

#include <cstdint>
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
// Gives the file or folder at `from` the name `to` when nothing has that
// name: false when it is taken; any other failure raises the system's error.
// The new name is on the disk when this returns.
bool MoveToFreeName(const std::string& from, const std::string& to);
// Marks a folder hidden where names do not hide it (Windows), or shows it
// again.
void SetHidden(const std::string& path, bool hidden) noexcept;

// The record of a staging folder: a small file in the records folder that
// names it and that this program holds locked while it runs, so that a later
// start knows which staging folders no running program works in.
struct HeldRecord {
  std::string path;
  std::intptr_t lock = -1;
};
// A new record in `records_folder` naming `staging`, held; a failure raises
// the system's error.
HeldRecord MakeRecord(const std::string& records_folder, const std::string& staging);
// Removes the record and lets it go.
void DropRecord(HeldRecord& record) noexcept;
// For every record in `records_folder` that no running program holds: removes
// the staging folder it names (only a folder whose name starts with
// ".tarvok-") with the files in it, then the record. Nothing else is touched.
void RemoveStaleStaging(const std::string& records_folder) noexcept;
// Removes the folder with the files in it, or the file; failures are
// passed over.
void RemoveQuietly(const std::string& path) noexcept;

// The prefix of a staging folder's name.
inline constexpr const char* kStagingPrefix = ".tarvok-";
// The prefix of a record's name in the records folder.
inline constexpr const char* kRecordPrefix = "staging-";

}  // namespace tarvok::ui::batch_files
