// The window program's batch commands, run without the main window: "Extract
// here" for packed files and "Pack" for files. Each writes beside its (first)
// file under a name that is free there, never replacing a file, and leaves
// nothing half made behind when it fails or is cancelled. Free of any
// toolkit: a view runs them as a Job with its progress dialog and error box.
#pragma once

#include <exception>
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
//   --help, -h; --version    print the usage or the version, and nothing else
// "--" ends the options. Any other argument is a file.
enum class StartCommand { kWindow, kExtractHere, kPack };
struct StartOptions {
  StartCommand command = StartCommand::kWindow;
  bool beside = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};
StartOptions ParseStartOptions(const std::vector<std::string>& arguments);

// What `tarvok --help` prints.
inline constexpr const char* kStartUsage =
    "usage: tarvok [FILE]                    open the window; a packed FILE is listed in it\n"
    "       tarvok --beside FILE             the same, working in the folder of FILE\n"
    "       tarvok --extract-here FILE.tvk...\n"
    "                                        unpack each packed file beside it\n"
    "       tarvok --pack FILE...            pack the files into a new packed file beside\n"
    "                                        the first\n"
    "       tarvok --help | --version\n"
    "'--' ends the options. The window needs a display; tvk works at a terminal without one.\n";
// A file argument as a path. File managers hand names over as "file://"
// addresses where a name may hold any byte (a newline included): a local one
// (no host, or "localhost") gives its path, percent-decoded. Any other
// argument, and an address that decodes to no path (another host, a bad or
// NUL escape), stays as it is.
std::string FileArgumentPath(const std::string& argument);

// "stem" + suffix when `taken` says it is free, else the first free of
// "stem (2)" + suffix, "stem (3)" + suffix, ...
std::string FreeName(const std::string& stem, const std::string& suffix,
                     const std::function<bool(const std::string&)>& taken);

// The folder part of a path ("." for a bare name; a root stays a root) and
// its final component, split as the engine splits paths (path_rules).
std::string FolderPartOf(const std::string& path);
std::string FinalComponentOf(const std::string& path);

// The name of the folder that Extract here makes for a packed file: its name
// without ".tvk", in whatever case ("PHOTOS.TVK" gives "PHOTOS").
std::string ExtractFolderStem(const std::string& packed_path);
// The name (without ".tvk") of the packed file that Pack makes: one file's
// name without its extension, or the name of the first file's folder for
// several, the folder as it really is however the path spells it ("./a",
// "../a", "sub/./a").
std::string PackTargetStem(const std::vector<std::string>& paths);

// Refusal of Pack for a folder among its files: the window's words.
inline constexpr const char* kFolderRefusedMessage =
    "Can't pack a folder: a packed file holds files only!";

// One file of a batch command that failed, and why.
struct BatchFailure {
  std::string file;
  std::exception_ptr cause;
};

// A batch command that went on past the files that failed: each is named
// with its cause. The others were done as if they had been given alone.
class EBatchFailed : public Exception {
 public:
  EBatchFailed(std::string heading, std::vector<BatchFailure> failures);
  const std::string& heading() const { return heading_; }
  const std::vector<BatchFailure>& failures() const { return failures_; }

 private:
  std::string heading_;
  std::vector<BatchFailure> failures_;
};

// The error box's lines for a failure of a batch command, not yet made
// printable: for EBatchFailed its heading, then one line per failed file,
// "FILE: cause." (with the file that the cause names, where that is another);
// for any other failure its one text. None for EAbort, the silent failure.
std::vector<std::string> BatchFailureLines(std::exception_ptr failure);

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
// new folder beside it named by ExtractFolderStem and FreeName. A packed file
// that fails leaves nothing of its own behind and the next is done all the
// same; at the end EBatchFailed names each that failed. A cancel stops the
// work at once: EAbort, or EBatchFailed with the failures before it.
void ExtractHere(const std::vector<std::string>& packed_paths, const JobMonitor& monitor = {});

// Pack: the files, in the order given, into a new packed file beside the
// first, named by PackTargetStem and FreeName plus ".tvk". More than 255
// files are refused before anything is written. A file that cannot be packed
// (a folder, a file that cannot be opened or measured, a name the format
// cannot hold) is left out and the others are packed as if given alone; then
// EBatchFailed names each left out, after the packed file was made. Returns
// the packed file's path, empty when no file could be packed.
std::string PackHere(const std::vector<std::string>& paths, const JobMonitor& monitor = {});

}  // namespace tarvok::ui
