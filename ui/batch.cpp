#include "ui/batch.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "engine/block_copy.h"
#include "engine/file_io.h"
#include "engine/path_rules.h"
#include "ui/batch_files.h"
#include "ui/failure_message.h"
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

// The path `path` is shown by in a failure when it is `staged` or a file in
// it: `self` for the folder itself, and a file in it below `below`, where it
// goes once moved out. Any other path as it is.
std::string ShownPath(const std::string& path, const std::string& staged, const std::string& self,
                      const std::string& below) {
  if (staged.empty() || path.compare(0, staged.size(), staged) != 0) return path;
  if (path.size() == staged.size()) return self;
  const char next = path[staged.size()];
  if (next != '/' && next != '\\') return path;
  return below + path.substr(staged.size());
}

// Rethrows the failure being handled as `replacement`, keeping what was
// nested in it.
template <class E>
[[noreturn]] void RethrowAs(E replacement, const std::exception& original) {
  const auto* nested = dynamic_cast<const std::nested_exception*>(&original);
  if (nested == nullptr || nested->nested_ptr() == nullptr) throw replacement;
  try {
    nested->rethrow_nested();
  } catch (...) {
    std::throw_with_nested(replacement);
  }
}

// Runs `work`; a failure that names `staged` or a file in it is rethrown
// naming the place the user will look for instead (ShownPath), since the
// staging folder is hidden and gone once the command ends.
template <class Work>
void NamingFinalPlaces(const std::string& staged, const std::string& self, const std::string& below,
                       Work&& work) {
  try {
    work();
  } catch (const EInOutError& failure) {
    RethrowAs(EInOutError(failure.message(), failure.code(),
                          ShownPath(failure.path(), staged, self, below)),
              failure);
  } catch (const ERefused& failure) {
    RethrowAs(ERefused(failure.message(), ShownPath(failure.path(), staged, self, below)), failure);
  }
}

// A staging folder beside a command's files, removed with what it holds
// unless its content was moved out. Failures about it name `shown_as`, what
// it stands for.
class StagingFolder {
 public:
  StagingFolder(const std::string& folder, const std::string& shown_as) {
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
      bool made = false;
      NamingFinalPlaces(path, shown_as, shown_as, [&] { made = batch_files::MakeNewFolder(path); });
      if (made) {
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

// Moves `from` out of its staging folder to the first free name of `stem` +
// `suffix`, "stem (2)" + suffix, ... in `folder`, and returns the path it got.
// Each name is claimed at once by the move, which says false only where the
// name is taken, so that the search ends at a free name, at any other
// failure, or when the work is cancelled. Names are kept within the file
// system's limit by shortening the stem.
std::string MoveToFirstFreeName(StagingFolder& staging, const std::string& from,
                                const std::string& folder, const std::string& stem,
                                const std::string& suffix, const JobMonitor& monitor) {
  const std::size_t limit = io::Folder::Open(folder).NameLimit();
  for (unsigned long number = 1;; ++number) {
    CheckCancel(monitor);
    const std::string name = path_rules::NumberedName(stem + suffix, number, limit, suffix.empty());
    if (name.empty())
      throw ERefused("No free name short enough for the file system (" + std::to_string(limit) +
                         " bytes) is left for '" + stem + suffix + "'",
                     Join(folder, stem + suffix));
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
      StagingFolder staged(folder, folder);
      NamingFinalPlaces(staged.path(), folder, folder,
                        [&] { UnpackEntry(packed_path, 1, monitor, staged.path()); });
      if (staged.MoveOut(Join(staged.path(), name), output)) return;
    }
  }
  // The folder is made whole out of sight, then given its name; entries of
  // one name keep a file each.
  const std::string intended = Join(folder, ExtractFolderStem(packed_path));
  StagingFolder made(folder, intended);
  NamingFinalPlaces(made.path(), intended, intended, [&] {
    UnpackAll(packed_path, monitor, made.path(), ExistingOutput::kKeepBoth);
  });
  MoveToFirstFreeName(made, made.path(), folder, ExtractFolderStem(packed_path), "", monitor);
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
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else {
      break;
    }
  }
  for (; i < arguments.size(); ++i) options.files.push_back(FileArgumentPath(arguments[i]));
  return options;
}

std::string FileArgumentPath(const std::string& argument) {
  static const std::string kScheme = "file://";
  if (argument.size() < kScheme.size()) return argument;
  for (std::size_t k = 0; k < kScheme.size(); ++k) {
    const char c = argument[k];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[k])
      return argument;
  }
  const std::size_t path_start = argument.find('/', kScheme.size());
  if (path_start == std::string::npos) return argument;
  const std::string host = argument.substr(kScheme.size(), path_start - kScheme.size());
  if (!host.empty() && host != "localhost") return argument;
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string path;
  for (std::size_t k = path_start; k < argument.size(); ++k) {
    const char c = argument[k];
    if (c == '?' || c == '#') return argument;
    if (c != '%') {
      path += c;
      continue;
    }
    const int high = k + 2 < argument.size() ? hex(argument[k + 1]) : -1;
    const int low = high >= 0 ? hex(argument[k + 2]) : -1;
    if (low < 0 || (high == 0 && low == 0)) return argument;
    path += static_cast<char>(high * 16 + low);
    k += 2;
  }
#ifdef _WIN32
  // "file:///C:/x" names "C:/x".
  if (path.size() >= 3 && path[2] == ':' && path[0] == '/') path.erase(0, 1);
#endif
  return path;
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
  // ".tvk" in whatever case it has: PHOTOS.TVK gives PHOTOS.
  const std::size_t suffix = std::string_view(kPackedSuffix).size();
  if (name.size() > suffix && IsPackedFilePath(name)) name.resize(name.size() - suffix);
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

namespace {

// "FILE: cause." for one failed file, with the file that the cause names
// where that is another.
std::string FailureLineOf(const BatchFailure& failure) {
  const std::optional<FailureMessage> message = FailureMessageOf(failure.cause);
  if (!message) return {};
  std::string line = failure.file + ": ";
  if (message->path && *message->path != failure.file)
    line += (message->path->empty() ? "''" : *message->path) + ": ";
  return line + ErrorBoxText(message->text);
}

// The heading and the files' lines in one text, for a view that shows the
// failure as one line.
std::string OneText(const std::string& heading, const std::vector<BatchFailure>& failures) {
  std::string text = heading;
  for (const BatchFailure& failure : failures) text += " " + FailureLineOf(failure);
  return text;
}

}  // namespace

EBatchFailed::EBatchFailed(std::string heading, std::vector<BatchFailure> failures)
    : Exception(OneText(heading, failures)),
      heading_(std::move(heading)),
      failures_(std::move(failures)) {}

std::vector<std::string> BatchFailureLines(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const EBatchFailed& batch) {
    std::vector<std::string> lines = {batch.heading()};
    for (const BatchFailure& each : batch.failures())
      if (std::string line = FailureLineOf(each); !line.empty()) lines.push_back(std::move(line));
    return lines;
  } catch (...) {
    const std::optional<FailureMessage> message = FailureMessageOf(std::current_exception());
    if (!message) return {};
    return {ErrorBoxText(message->text)};
  }
}

void ExtractHere(const std::vector<std::string>& packed_paths, const JobMonitor& monitor) {
  std::vector<BatchFailure> failures;
  for (const std::string& packed_path : packed_paths) {
    try {
      ExtractOneHere(packed_path, monitor);
    } catch (const EAbort&) {
      if (failures.empty()) throw;
      break;
    } catch (...) {
      failures.push_back({packed_path, std::current_exception()});
    }
  }
  if (failures.empty()) return;
  const std::string heading = failures.size() == 1 && packed_paths.size() == 1
                                  ? "The packed file was not unpacked:"
                                  : std::to_string(failures.size()) + " of " +
                                        std::to_string(packed_paths.size()) +
                                        " packed files were not unpacked:";
  throw EBatchFailed(heading, std::move(failures));
}

std::string PackHere(const std::vector<std::string>& paths, const JobMonitor& monitor) {
  if (paths.size() > static_cast<std::size_t>(kMaxEntries)) throw ERefused(kTooManyLinesMessage);
  if (paths.empty()) throw ERefused("Can't create packed file from nothing!");
  // Each file is measured as the packing would measure it alone.
  std::vector<std::string> packable;
  std::vector<BatchFailure> failures;
  for (const std::string& path : paths) {
    try {
      if (batch_files::IsFolder(path)) throw ERefused(kFolderRefusedMessage, path);
      PackJob alone;
      CollectEntryNames({path}, alone);
      CollectSourcePaths({path}, alone);
      MeasureSourceSizes(alone);
      ComputeHeaderLengths(alone);
      packable.push_back(path);
    } catch (const EAbort&) {
      throw;
    } catch (...) {
      failures.push_back({path, std::current_exception()});
    }
  }
  std::string target;
  if (!packable.empty()) {
    const std::string folder = FolderPartOf(batch_files::Absolute(packable.front()));
    // Packed out of sight, then given the first free name.
    const std::string intended = Join(folder, PackTargetStem(packable) + kPackedSuffix);
    StagingFolder staged(folder, intended);
    const std::string packed = Join(staged.path(), PackTargetStem(packable) + kPackedSuffix);
    NamingFinalPlaces(staged.path(), intended, folder,
                      [&] { PackList(packable, packed, monitor); });
    target = MoveToFirstFreeName(staged, packed, folder, PackTargetStem(packable), kPackedSuffix,
                                 monitor);
  }
  if (failures.empty()) return target;
  std::string heading = std::to_string(failures.size()) + " of " + std::to_string(paths.size()) +
                        (paths.size() == 1 ? " file was" : " files were") + " not packed";
  heading +=
      target.empty() ? ", so no packed file was made:" : "; the others are in " + target + ":";
  throw EBatchFailed(heading, std::move(failures));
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
