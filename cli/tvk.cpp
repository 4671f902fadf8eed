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
#include "engine/file_io.h"
#include "engine/packed_file.h"
#include "engine/partial_file.h"
#include "engine/printable_text.h"

namespace {

constexpr const char* kUsage =
    "usage: tvk create ARCHIVE FILE...       pack the FILEs, in this order, into ARCHIVE\n"
    "       tvk list [-l] ARCHIVE            print every entry name, one per line; with -l,\n"
    "                                        each as its size in bytes, a blank and its name\n"
    "       tvk extract [-C DIR] [-O] ARCHIVE [POS...]\n"
    "                                        unpack all entries, or those at the 1-based\n"
    "                                        positions, into DIR (default: the current folder);\n"
    "                                        with -O, write their data to standard output\n"
    "       tvk --help | --version\n"
    "An ARCHIVE of - is standard input, or for create standard output; it is read or\n"
    "written once, front to back, and positions are served in file order, each once.\n";

// How an ARCHIVE of "-" is named in messages.
constexpr const char* kStandardStream = "-";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Prints each entry name as stored, or with escapes on a terminal, followed by
// a newline; in the long form each line is the entry's size, a blank and its
// name, printed once the size is known.
class NamePrinter : public tarvok::ListingListener {
 public:
  explicit NamePrinter(bool sizes) : sizes_(sizes), escaped_(tvk::StandardOutputIsTerminal()) {}

  void ReportEntryCount(std::uint8_t) override {}
  void ReportEntryName(const std::string& name) override {
    name_ = escaped_ ? tarvok::PrintableText(name) : name;
    if (!sizes_) PrintLine(name_);
  }
  void ReportEntrySize(std::int32_t size) override {
    if (sizes_) PrintLine(std::to_string(size) + " " + name_);
  }
  void ReportListingFinished(std::uint8_t) override {}

 private:
  static void PrintLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }

  bool sizes_;
  bool escaped_;
  std::string name_;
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

int Create(const std::vector<std::string>& args) {
  if (args.size() < 2) return Usage();
  const std::vector<std::string> files(args.begin() + 1, args.end());
  tvk::ProgressLine progress;
  if (args[0] != kStandardStream) {
    tarvok::PackList(files, args[0], progress.monitor());
    return 0;
  }
  if (tvk::StandardOutputIsTerminal())
    throw tarvok::ERefused(
        "Standard output is a terminal: redirect it to a file or a pipe for the packed file");
  tarvok::io::File sink = tarvok::io::File::StandardOutput(kStandardStream);
  tarvok::PackList(files, sink, progress.monitor());
  sink.Close();
  return 0;
}

int List(std::vector<std::string> args) {
  const bool sizes = !args.empty() && args[0] == "-l";
  if (sizes) args.erase(args.begin());
  if (args.size() != 1) return Usage();
  NamePrinter printer(sizes);
  if (args[0] == kStandardStream) {
    tarvok::io::File source = tarvok::io::File::StandardInput(kStandardStream);
    tarvok::ListPackedFile(source, printer);
  } else {
    tarvok::ListPackedFile(args[0], printer);
  }
  if (std::fflush(stdout) != 0)
    throw tarvok::EInOutError("I/O error " + std::to_string(errno), errno);
  return 0;
}

int Extract(std::vector<std::string> args) {
  bool into_folder = false;
  bool to_output = false;
  std::string folder;
  while (!args.empty()) {
    if (args[0] == "-C" && !into_folder) {
      if (args.size() < 2) return Usage();
      into_folder = true;
      folder = args[1];
      args.erase(args.begin(), args.begin() + 2);
    } else if (args[0] == "-O" && !to_output) {
      to_output = true;
      args.erase(args.begin());
    } else {
      break;
    }
  }
  if (args.empty()) return Usage();
  std::vector<std::int32_t> positions;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::int32_t position = 0;
    if (!ParsePosition(args[i], position)) return Usage();
    positions.push_back(position);
  }
  const bool from_input = args[0] == kStandardStream;
  std::string archive = args[0];
  if (into_folder) {
    // Entries are unpacked into the current folder; the archive is found
    // from where tvk was started.
    if (!from_input) {
      if (const std::error_code error = tvk::MakeAbsolute(archive))
        throw tarvok::io::FolderFailure(error.value(), archive);
    }
    if (const std::error_code error = tvk::EnterFolder(folder))
      throw tarvok::io::FolderFailure(error.value(), folder);
  }
  tvk::ProgressLine progress;
  tarvok::io::File input;
  if (from_input) input = tarvok::io::File::StandardInput(kStandardStream);
  if (to_output) {
    tarvok::io::File sink = tarvok::io::File::StandardOutput(kStandardStream);
    if (from_input)
      tarvok::UnpackEntriesTo(input, positions, sink, progress.monitor());
    else
      tarvok::UnpackEntriesTo(archive, positions, sink, progress.monitor());
    sink.Close();
  } else if (positions.empty()) {
    if (from_input)
      tarvok::UnpackAll(input, progress.monitor());
    else
      tarvok::UnpackAll(archive, progress.monitor());
  } else {
    if (from_input)
      tarvok::UnpackEntries(input, positions, progress.monitor());
    else
      tarvok::UnpackEntries(archive, positions, progress.monitor());
  }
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
