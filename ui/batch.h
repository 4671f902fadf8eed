// The window program's batch commands, run without the main window: "Extract
// here" for packed files and "Pack" for files. Each writes beside its (first)
// file under a name that is free there, never replacing a file, and leaves
// nothing half made behind when it fails or is cancelled. Free of any
// toolkit: a view runs them as a Job with its progress dialog and error box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/packed_file.h"

namespace tarvok::ui {

// The options of the window program, before its files:
//   --beside FILE...         start in the folder of FILE (the desktop's way
//                            of opening a packed file)
//   --extract-here FILE...   the batch command Extract here
//   --pack FILE...           the batch command Pack
// "--" ends the options. Any other argument is a file.
enum class StartCommand { kWindow, kExtractHere, kPack };
struct StartOptions {
  StartCommand command = StartCommand::kWindow;
  bool beside = false;
  std::vector<std::string> files;
};
StartOptions ParseStartOptions(const std::vector<std::string>& arguments);

// "stem" + suffix when `taken` says it is free, else the first free of
// "stem (2)" + suffix, "stem (3)" + suffix, ...
std::string FreeName(const std::string& stem, const std::string& suffix,
                     const std::function<bool(const std::string&)>& taken);

// The folder part of a path ("." for a bare name; a root stays a root) and
// its final component, split as the engine splits paths (path_rules).
std::string FolderPartOf(const std::string& path);
std::string FinalComponentOf(const std::string& path);

// The name of the folder that Extract here makes for a packed file: its name
// without ".tvk".
std::string ExtractFolderStem(const std::string& packed_path);
// The name (without ".tvk") of the packed file that Pack makes: one file's
// name without its extension, or the name of the first file's folder for
// several.
std::string PackTargetStem(const std::vector<std::string>& paths);

// Refusal of Pack for a folder among its files.
inline constexpr const char* kFolderRefusedMessage =
    "Can't pack a folder, a packed file holds files only: ";

// The batch commands work in a hidden staging folder beside their files
// (".tarvok-XXXXXX") and give their result its name only once it is complete
// and on the disk. Each staging folder has a record in `records_folder`,
// held while its program runs; this removes now the staging folders of
// earlier runs that were killed, and only those. Without a records folder
// (none given, or it cannot be made) no record is kept.
void KeepStagingRecordsIn(const std::string& records_folder);
// Removes the staging folders of the batch commands under way in this
// process, and makes every later one fail: for a program about to end on a
// signal or at log-off. Any thread.
void RemoveUnfinishedWork() noexcept;

// Extract here, for each packed file in turn: a packed file of one entry
// whose output name is free beside it is unpacked beside it; any other into a
// new folder beside it named by ExtractFolderStem and FreeName. Stops at the
// first failure; what that packed file had begun is removed.
void ExtractHere(const std::vector<std::string>& packed_paths, const JobMonitor& monitor = {});

// Pack: the files, in the order given, into a new packed file beside the
// first, named by PackTargetStem and FreeName plus ".tvk". More than 255
// files, or a folder among them, are refused before anything is written.
// Returns the packed file's path.
std::string PackHere(const std::vector<std::string>& paths, const JobMonitor& monitor = {});

}  // namespace tarvok::ui
