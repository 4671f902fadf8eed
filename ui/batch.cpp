#include "ui/batch.h"

#include <cstdint>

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
  const std::string target =
      MakeUnderFreeName(folder, PackTargetStem(paths), kPackedSuffix, batch_files::MakeNewFile);
  MadeUntilDone made(target);
  PackList(paths, target, monitor);
  made.Done();
  return target;
}

}  // namespace tarvok::ui
