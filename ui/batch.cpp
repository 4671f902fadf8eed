#include "ui/batch.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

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

// Makes a new folder or file under the first free name FreeName gives.
std::string MakeUnderFreeName(const std::string& folder, const std::string& stem,
                              const std::string& suffix, bool (*make)(const std::string&)) {
  for (;;) {
    const std::string name = FreeName(stem, suffix, [&](const std::string& candidate) {
      return batch_files::Exists(Join(folder, candidate));
    });
    // Taken meanwhile: the next free name.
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
  const std::string made =
      MakeUnderFreeName(folder, ExtractFolderStem(packed_path), "", batch_files::MakeNewFolder);
  MadeUntilDone output(made);
  UnpackAll(packed_path, monitor, made);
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
    // The name is taken at once, so that nothing else gets it meanwhile; the
    // engine then replaces that empty file whole, or leaves it to be removed.
    target = MakeUnderFreeName(folder, PackTargetStem(packable), kPackedSuffix,
                               batch_files::MakeNewFile);
    MadeUntilDone made(target);
    PackList(packable, target, monitor);
    made.Done();
  }
  if (failures.empty()) return target;
  std::string heading = std::to_string(failures.size()) + " of " + std::to_string(paths.size()) +
                        (paths.size() == 1 ? " file was" : " files were") + " not packed";
  heading +=
      target.empty() ? ", so no packed file was made:" : "; the others are in " + target + ":";
  throw EBatchFailed(heading, std::move(failures));
}

}  // namespace tarvok::ui
