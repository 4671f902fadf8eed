// tvk: packs, lists and unpacks packed files from the command line. It only
// parses arguments and prints; the work is the engine's.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/failure_line.h"
#include "cli/progress_line.h"
#include "cli/shown_text.h"
#include "cli/standard_streams.h"
#include "cli/system_error_text.h"
#include "cli/terminal.h"
#include "engine/file_io.h"
#include "engine/packed_file.h"
#include "engine/partial_file.h"
#include "engine/stored_names.h"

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
    "Before the command, --names CP reads names that are not UTF-8 in the Windows\n"
    "code page CP (such as 1251 or 932) instead of 1252.\n"
    "An ARCHIVE of - is standard input, or for create standard output; it is read or\n"
    "written once, front to back, and positions are served in file order, each once.\n";

// How an ARCHIVE of "-" is named in messages.
constexpr const char* kStandardStream = "-";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// A command that is none of tvk's: one line that names it, and where to look.
int UnknownCommand(const std::string& command) {
  const std::string line = "tvk: unknown command '" + tvk::ShownText(command) +
                           "'\nTry 'tvk --help' for more information.\n";
  std::fputs(line.c_str(), stderr);
  return 2;
}

// Raises the failure of standard output, named "-" as the engine names its
// streams, if anything written to it has failed to go out: the engine's
// failure for the system's code.
void FlushStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw tarvok::io::FileFailure(tvk::LastSystemErrorCode(), kStandardStream);
}

// The stream to read ARCHIVE from: standard input for "-", and the file itself
// when it is a FIFO or a character device (a pipe named as /dev/stdin or
// /dev/fd/N); none for a file on a disk, which the engine opens itself.
std::optional<tarvok::io::File> StreamOf(const std::string& archive) {
  if (archive == kStandardStream) return tarvok::io::File::StandardInput(kStandardStream);
  tarvok::io::File file = tarvok::io::File::OpenSequential(archive);
  if (file.IsStream()) return file;
  file.Close();
  return std::nullopt;
}

// Prints each entry name in UTF-8, as the name it stands for (the stored bytes
// themselves where they are ASCII or UTF-8, so that every line of the output
// is in one encoding), or with escapes on a terminal, followed by a newline; in the long form each
// line is the entry's size, a blank and its name, printed once the size is known.
class NamePrinter : public tarvok::ListingListener {
 public:
  explicit NamePrinter(bool sizes) : sizes_(sizes), escaped_(tvk::StandardOutputIsTerminal()) {}

  void ReportEntryCount(std::uint8_t) override {}
  void ReportEntryName(const std::string& name) override {
    const std::string decoded = tarvok::stored_names::Decoded(name);
    name_ = escaped_ ? tvk::ShownText(decoded) : decoded;
    if (!sizes_) PrintLine(name_);
  }
  void ReportEntrySize(std::int32_t size) override {
    if (sizes_) PrintLine(std::to_string(size) + " " + name_);
  }
  void ReportListingFinished(std::uint8_t) override {}

 private:
  static void PrintLine(const std::string& text) { tvk::WriteText(stdout, text + "\n"); }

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

// Each command sets `about` to its ARCHIVE, which failures that name no file
// of their own are about.
int Create(const std::vector<std::string>& args, std::optional<std::string>& about) {
  if (args.size() < 2) return Usage();
  about = args[0];
  const std::vector<std::string> files(args.begin() + 1, args.end());
  tvk::ProgressLine progress;
  if (args[0] != kStandardStream) {
    tarvok::PackList(files, args[0], progress.monitor());
    return 0;
  }
  if (tvk::StandardOutputIsTerminal())
    throw tarvok::ERefused(
        "Standard output is a terminal: redirect it to a file or a pipe for the packed file",
        kStandardStream);
  tarvok::io::File sink = tarvok::io::File::StandardOutput(kStandardStream);
  tarvok::PackList(files, sink, progress.monitor());
  sink.Close();
  return 0;
}

int List(std::vector<std::string> args, std::optional<std::string>& about) {
  const bool sizes = !args.empty() && args[0] == "-l";
  if (sizes) args.erase(args.begin());
  if (args.size() != 1) return Usage();
  about = args[0];
  NamePrinter printer(sizes);
  if (std::optional<tarvok::io::File> source = StreamOf(args[0])) {
    tarvok::ListPackedFile(*source, printer);
    source->Close();
  } else {
    tarvok::ListPackedFile(args[0], printer);
  }
  FlushStandardOutput();
  return 0;
}

int Extract(std::vector<std::string> args, std::optional<std::string>& about) {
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
  const std::string& archive = args[0];
  about = archive;
  // The engine takes an empty folder for the current one; a folder named ""
  // is none, as for the system.
  if (into_folder && folder.empty()) throw tarvok::EInOutError("Invalid filename", 0, folder);
  // -C with -O makes no file, but its folder must be one all the same.
  if (into_folder && to_output) tarvok::io::Folder::Open(folder);
  // Positions past the entry count are refused once the count is read,
  // before anything is written.
  constexpr tarvok::PastCount kPastCount = tarvok::PastCount::kRefuse;
  tvk::ProgressLine progress;
  // Entries written under another name than their own are told on standard
  // error once the work is done.
  std::vector<std::string> renamed;
  tarvok::JobMonitor monitor = progress.monitor();
  monitor.renamed = [&](const std::string& entry, const std::string& output) {
    renamed.push_back("tvk: " + tvk::ShownText(archive) + ": the entry '" +
                      tvk::ShownText(tarvok::stored_names::Decoded(entry)) + "' was unpacked as '" +
                      tvk::ShownText(output) + "'.\n");
  };
  std::optional<tarvok::io::File> input = StreamOf(archive);
  if (to_output) {
    tarvok::io::File sink = tarvok::io::File::StandardOutput(kStandardStream);
    if (input)
      tarvok::UnpackEntriesTo(*input, positions, sink, monitor, kPastCount);
    else
      tarvok::UnpackEntriesTo(archive, positions, sink, monitor, kPastCount);
    sink.Close();
  } else if (positions.empty()) {
    if (input)
      tarvok::UnpackAll(*input, monitor, folder);
    else
      tarvok::UnpackAll(archive, monitor, folder);
  } else {
    if (input)
      tarvok::UnpackEntries(*input, positions, monitor, folder, kPastCount);
    else
      tarvok::UnpackEntries(archive, positions, monitor, folder, kPastCount);
  }
  if (input) input->Close();
  for (const std::string& line : renamed) tvk::WriteText(stderr, line);
  return 0;
}

int Run(int argc, char** argv, std::optional<std::string>& about) {
  std::vector<std::string> args = tvk::Arguments(argc, argv);
  if (args.size() >= 2 && args[0] == "--names") {
    const unsigned code_page = tarvok::stored_names::ParseCodePage(args[1]);
    if (code_page == 0 || !tarvok::stored_names::UseCodePage(code_page)) {
      const std::string line = "tvk: unknown code page '" + tvk::ShownText(args[1]) + "'\n";
      tvk::WriteText(stderr, line);
      return 2;
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage();
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    FlushStandardOutput();
    return 0;
  }
  if (command == "--version") {
    std::printf("tvk (Tarvok) %s, file version %s\n", TARVOK_PRODUCT_VERSION, TARVOK_FILE_VERSION);
    FlushStandardOutput();
    return 0;
  }
  if (command == "create") return Create(args, about);
  if (command == "list") return List(args, about);
  if (command == "extract") return Extract(args, about);
  return UnknownCommand(command);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened.
  if (!tvk::TakeClosedStandardStreams()) return 1;
  // Stopped from outside, tvk leaves no unfinished file behind and ends as
  // the signal ends a program (128 + its number); a write past the file size
  // limit fails with the system's error.
  tarvok::partial_file::InstallSignalHandlers();
  std::optional<std::string> about;
  try {
    return Run(argc, argv, about);
  } catch (...) {
    // One line on standard error, after whatever standard output still holds.
    std::fflush(stdout);
    try {
      const std::string line = tvk::FailureLine(std::current_exception(), about);
      tvk::WriteText(stderr, line);
    } catch (...) {
      // No memory was left even for the line.
      std::fputs("tvk: Out of memory.\n", stderr);
    }
  }
  return 1;
}
