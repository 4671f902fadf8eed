// tvk: packs, lists and unpacks packed files from the command line. It only
// parses arguments and prints; the work is the engine's.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/failure_line.h"
#include "cli/folder.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "engine/packed_file.h"
#include "engine/partial_file.h"
#include "engine/printable_text.h"

namespace {

constexpr const char* kUsage =
    "usage: tvk create ARCHIVE FILE...            pack the FILEs, in this order, into ARCHIVE\n"
    "       tvk list ARCHIVE                      print every entry name, one per line\n"
    "       tvk extract [-C DIR] ARCHIVE [POS...] unpack all entries, or those at the 1-based\n"
    "                                             positions, into DIR (default: the current "
    "folder)\n"
    "       tvk --help | --version\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Prints each entry name followed by a newline: as stored into a pipe or a
// file, so that scripts get the bytes exactly; made printable on a terminal,
// where a name's control bytes would act.
class NamePrinter : public tarvok::ListingListener {
 public:
  void ReportEntryCount(std::uint8_t) override {}
  void ReportEntryName(const std::string& name) override {
    const std::string line = (printable_ ? tarvok::PrintableText(name) : name) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  void ReportListingFinished(std::uint8_t) override {}

 private:
  bool printable_ = tvk::StandardOutputIsTerminal();
};

// A 1-based position: decimal digits only, 1 to 2^31 - 1.
bool ParsePosition(const std::string& text, std::int32_t& position) {
  if (text.empty() || text.size() > 10) return false;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > tarvok::kMaxEntrySize) return false;
  position = static_cast<std::int32_t>(value);
  return true;
}

// The failure of entering the folder named by -C, in the engine's words.
tarvok::EInOutError FolderError(const std::error_code& error, const std::string& folder) {
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
    return tarvok::EInOutError("Invalid filename", error.value(), folder);
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
    return tarvok::EInOutError("File access denied", error.value(), folder);
  return tarvok::EInOutError("I/O error " + std::to_string(error.value()), error.value(), folder);
}

int Create(const std::vector<std::string>& args) {
  if (args.size() < 2) return Usage();
  const std::vector<std::string> files(args.begin() + 1, args.end());
  tvk::ProgressLine progress;
  tarvok::PackList(files, args[0], progress.monitor());
  return 0;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  NamePrinter printer;
  tarvok::ListPackedFile(args[0], printer);
  if (std::fflush(stdout) != 0)
    throw tarvok::EInOutError("I/O error " + std::to_string(errno), errno);
  return 0;
}

int Extract(std::vector<std::string> args) {
  bool into_folder = false;
  std::string folder;
  if (!args.empty() && args[0] == "-C") {
    if (args.size() < 2) return Usage();
    into_folder = true;
    folder = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage();
  std::vector<std::int32_t> positions;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::int32_t position = 0;
    if (!ParsePosition(args[i], position)) return Usage();
    positions.push_back(position);
  }
  std::string archive = args[0];
  if (into_folder) {
    // Entries are unpacked into the current folder; the archive is found
    // from where tvk was started.
    if (const std::error_code error = tvk::MakeAbsolute(archive)) throw FolderError(error, archive);
    if (const std::error_code error = tvk::EnterFolder(folder)) throw FolderError(error, folder);
  }
  tvk::ProgressLine progress;
  if (positions.empty()) tarvok::UnpackAll(archive, progress.monitor());
  for (const std::int32_t position : positions)
    tarvok::UnpackEntry(archive, position, progress.monitor());
  return 0;
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("tvk (Tarvok) %s, file version %s\n", TARVOK_PRODUCT_VERSION, TARVOK_FILE_VERSION);
    return 0;
  }
  if (command == "create") return Create(args);
  if (command == "list") return List(args);
  if (command == "extract") return Extract(args);
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  // Stopped from outside, tvk leaves no unfinished file behind and ends as
  // the signal ends a program (128 + its number); a write past the file size
  // limit fails with the system's error.
  tarvok::partial_file::InstallSignalHandlers();
  try {
    return Run(argc, argv);
  } catch (...) {
    // One line on standard error, after whatever standard output still holds.
    std::fflush(stdout);
    try {
      const std::string line = tvk::FailureLine(std::current_exception());
      std::fwrite(line.data(), 1, line.size(), stderr);
    } catch (...) {
      // No memory was left even for the line.
      std::fputs("tvk: Out of memory.\n", stderr);
    }
  }
  return 1;
}
