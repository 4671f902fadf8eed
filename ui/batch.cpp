#include "ui/batch.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>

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

// The staging folders of this process, and where their records go.
struct Staging {
  std::mutex mutex;
  std::string records_folder;
  // Each folder with its record's path (empty without one).
  std::map<std::string, std::string> folders;
  bool ending = false;
};

Staging& staging() {
  static Staging* const state = new Staging;  // never destroyed: a signal may come late
  return *state;
}

// A staging folder beside a command's files, removed with what it holds
// unless its content was moved out.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& folder) {
    Staging& state = staging();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.ending) throw EAbort();
    std::random_device random;
    for (;;) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(random()) & 0xFFFFFFu);
      const std::string path = Join(folder, batch_files::kStagingPrefix + std::string(suffix));
      // Recorded before it exists, so that no kill leaves it unrecorded.
      if (!state.records_folder.empty())
        record_ = batch_files::MakeRecord(state.records_folder, path);
      if (batch_files::MakeNewFolder(path)) {
        batch_files::SetHidden(path, true);
        path_ = path;
        state.folders.emplace(path_, record_.path);
        return;
      }
      batch_files::DropRecord(record_);
    }
  }
  ~StagingFolder() {
    Staging& state = staging();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.folders.erase(path_) > 0) batch_files::RemoveQuietly(path_);
    batch_files::DropRecord(record_);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const std::string& path() const { return path_; }

  // Gives `from` (in here, or this folder itself) the name `to` when that is
  // free; false when it is taken. Not once the process is ending.
  bool MoveOut(const std::string& from, const std::string& to) {
    Staging& state = staging();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.ending) throw EAbort();
    if (!batch_files::MoveToFreeName(from, to)) return false;
    if (from == path_) {
      state.folders.erase(path_);
      batch_files::SetHidden(to, false);
    }
    return true;
  }

 private:
  std::string path_;
  batch_files::HeldRecord record_;
};

// Moves `from` out of its staging folder to the first name in `folder` that
// FreeName gives; returns the path it got.
std::string MoveToFirstFreeName(StagingFolder& staging, const std::string& from,
                                const std::string& folder, const std::string& stem,
                                const std::string& suffix) {
  for (;;) {
    const std::string name = FreeName(stem, suffix, [&](const std::string& candidate) {
      return batch_files::Exists(Join(folder, candidate));
    });
    // Taken meanwhile: the next free name.
    if (staging.MoveOut(from, Join(folder, name))) return Join(folder, name);
  }
}

void ExtractOneHere(const std::string& packed_path, const JobMonitor& monitor) {
  const std::string folder = FolderPartOf(batch_files::Absolute(packed_path));
  EntryNames listing;
  ListPackedFile(packed_path, listing, monitor);
  if (listing.names.size() == 1) {
    const std::string name = OutputNameOf(listing.names.front());
    const std::string output = Join(folder, name);
    if (!batch_files::Exists(output)) {
      // Unpacked out of sight, then given its name only if that is still free.
      StagingFolder staged(folder);
      UnpackEntry(packed_path, 1, monitor, staged.path());
      if (staged.MoveOut(Join(staged.path(), name), output)) return;
    }
  }
  // The folder is made whole out of sight, then given its name.
  StagingFolder made(folder);
  UnpackAll(packed_path, monitor, made.path());
  MoveToFirstFreeName(made, made.path(), folder, ExtractFolderStem(packed_path), "");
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
  // Packed out of sight, then given the first free name.
  StagingFolder staged(folder);
  const std::string packed = Join(staged.path(), PackTargetStem(paths) + kPackedSuffix);
  PackList(paths, packed, monitor);
  return MoveToFirstFreeName(staged, packed, folder, PackTargetStem(paths), kPackedSuffix);
}

void KeepStagingRecordsIn(const std::string& records_folder) {
  std::error_code error;
  if (records_folder.empty() || (!std::filesystem::create_directories(records_folder, error) &&
                                 !std::filesystem::is_directory(records_folder, error)))
    return;
  batch_files::RemoveStaleStaging(records_folder);
  Staging& state = staging();
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.records_folder = records_folder;
}

void RemoveUnfinishedWork() noexcept {
  // Once: a second call, on the thread that holds the lock already, would
  // wait for itself.
  static std::atomic<bool> called{false};
  if (called.exchange(true)) return;
  Staging& state = staging();
  // Held from here to the end of the process: no command goes on.
  state.mutex.lock();
  state.ending = true;
  for (const auto& [folder, record] : state.folders) {
    batch_files::RemoveQuietly(folder);
    // The record goes too; the lock goes with the process.
    if (!record.empty()) batch_files::RemoveQuietly(record);
  }
  state.folders.clear();
}

}  // namespace tarvok::ui
