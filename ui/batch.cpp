#include "ui/batch.h"

#include <cstdint>

#include "engine/block_copy.h"
#include "engine/file_io.h"
#include "engine/path_rules.h"
#include "ui/batch_files.h"
#include "ui/main.h"

namespace tarvok::ui {
namespace {

constexpr const char* kPackedSuffix = ".tvk";

// The count and the names of a packed file, as listed.
class EntryNames final : public ListingListener {
 public:
  void ReportEntryCount(std::uint8_t) override {}
  void ReportEntryName(const std::string& name) override { names.push_back(name); }
  void ReportListingFinished(std::uint8_t) override {}
  std::vector<std::string> names;
};

using batch_files::Join;

// Removes what a command made unless it was completed.
class MadeUntilDone {
 public:
  explicit MadeUntilDone(std::string path) : path_(std::move(path)) {}
  ~MadeUntilDone() {
    if (!done_) batch_files::RemoveQuietly(path_);
  }
  MadeUntilDone(const MadeUntilDone&) = delete;
  MadeUntilDone& operator=(const MadeUntilDone&) = delete;
  void Done() { done_ = true; }

 private:
  std::string path_;
  bool done_ = false;
};

// Makes a new folder or file under the first free name of `stem` + `suffix`,
// "stem (2)" + suffix, ...: each name is taken at once by `make`, which says
// false only where it is taken, so that the search ends at a free name, at
// any other failure, or when the work is cancelled. Names are kept within the
// file system's limit by shortening the stem.
std::string MakeUnderFreeName(const std::string& folder, const std::string& stem,
                              const std::string& suffix, bool (*make)(const std::string&),
                              const JobMonitor& monitor) {
  const std::size_t limit = io::Folder::Open(folder).NameLimit();
  for (unsigned long number = 1;; ++number) {
    CheckCancel(monitor);
    const std::string name = path_rules::NumberedName(stem + suffix, number, limit, suffix.empty());
    if (name.empty())
      throw ERefused("No free name short enough for the file system (" + std::to_string(limit) +
                         " bytes) is left for '" + stem + suffix + "'",
                     Join(folder, stem + suffix));
    if (make(Join(folder, name))) return Join(folder, name);
  }
}

void ExtractOneHere(const std::string& packed_path, const JobMonitor& monitor) {
  const std::string folder = FolderPartOf(batch_files::Absolute(packed_path));
  EntryNames listing;
  ListPackedFile(packed_path, listing, monitor);
  if (listing.names.size() == 1) {
    const std::string output = Join(folder, OutputNameOf(listing.names.front()));
    if (!batch_files::Exists(output)) {
      // Unpacked out of sight, then given its name only if that is still free.
      const std::string staging = batch_files::MakeHiddenFolderIn(folder);
      const MadeUntilDone staged(staging);
      UnpackEntry(packed_path, 1, monitor, staging);
      if (batch_files::MoveToFreeName(Join(staging, OutputNameOf(listing.names.front())), output))
        return;
    }
  }
  const std::string made = MakeUnderFreeName(folder, ExtractFolderStem(packed_path), "",
                                             batch_files::MakeNewFolder, monitor);
  MadeUntilDone output(made);
  UnpackAll(packed_path, monitor, made, ExistingOutput::kKeepBoth);
  output.Done();
}

}  // namespace

StartOptions ParseStartOptions(const std::vector<std::string>& arguments) {
  StartOptions options;
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      ++i;
      break;
    }
    if (argument == "--beside") {
      options.beside = true;
    } else if (argument == "--extract-here") {
      options.command = StartCommand::kExtractHere;
    } else if (argument == "--pack") {
      options.command = StartCommand::kPack;
    } else {
      break;
    }
  }
  options.files.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  return options;
}

std::string FreeName(const std::string& stem, const std::string& suffix,
                     const std::function<bool(const std::string&)>& taken) {
  std::string name = stem + suffix;
  for (unsigned long number = 2; taken(name); ++number)
    name = stem + " (" + std::to_string(number) + ")" + suffix;
  return name;
}

std::string FolderPartOf(const std::string& path) {
  return path_rules::FolderPart(path);
}

std::string FinalComponentOf(const std::string& path) {
  return path_rules::FinalComponent(path);
}

std::string ExtractFolderStem(const std::string& packed_path) {
  std::string name = FinalComponentOf(packed_path);
  const std::string suffix = kPackedSuffix;
  if (name.size() > suffix.size() && name.ends_with(suffix))
    name.resize(name.size() - suffix.size());
  return name;
}

std::string PackTargetStem(const std::vector<std::string>& paths) {
  if (paths.size() == 1) {
    std::string name = FinalComponentOf(paths.front());
    // A name's leading dot starts no extension (".profile").
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
  }
  const std::string folder = FolderPartOf(batch_files::Absolute(paths.front()));
  const std::string name = FinalComponentOf(folder);
  return name.empty() ? "packed" : name;
}

void ExtractHere(const std::vector<std::string>& packed_paths, const JobMonitor& monitor) {
  for (const std::string& packed_path : packed_paths) ExtractOneHere(packed_path, monitor);
}

std::string PackHere(const std::vector<std::string>& paths, const JobMonitor& monitor) {
  if (paths.size() > static_cast<std::size_t>(kMaxEntries)) throw ERefused(kTooManyLinesMessage);
  for (const std::string& path : paths)
    if (batch_files::IsFolder(path)) throw ERefused(kFolderRefusedMessage + path, path);
  if (paths.empty()) throw ERefused("Can't create packed file from nothing!");
  const std::string folder = FolderPartOf(batch_files::Absolute(paths.front()));
  // The name is taken at once, so that nothing else gets it meanwhile; the
  // engine then replaces that empty file whole, or leaves it to be removed.
  const std::string target = MakeUnderFreeName(folder, PackTargetStem(paths), kPackedSuffix,
                                               batch_files::MakeNewFile, monitor);
  MadeUntilDone made(target);
  PackList(paths, target, monitor);
  made.Done();
  return target;
}

}  // namespace tarvok::ui
