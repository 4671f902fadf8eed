// tvk: packs, lists and unpacks packed files from the command line. It only
// parses arguments and prints; the work is the engine's.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/arguments.h"
#include "cli/entry_choice.h"
#include "cli/failure_line.h"
#include "cli/progress_line.h"
#include "cli/shown_text.h"
#include "cli/standard_streams.h"
#include "cli/system_error_text.h"
#include "cli/terminal.h"
#include "engine/file_io.h"
#include "engine/packed_file.h"
#include "engine/partial_file.h"
#include "engine/path_rules.h"
#include "engine/stored_names.h"
#include "engine/verify.h"
#include "ui/main.h"

namespace {

using tvk::Arguments;
using tvk::BadUsage;
using tvk::Quoted;

constexpr const char* kUsage =
    "usage: tvk create [--force] ARCHIVE FILE...\n"
    "                                        pack the FILEs, in this order, into ARCHIVE; an\n"
    "                                        existing ARCHIVE that is no packed file is kept\n"
    "                                        unless --force is given\n"
    "       tvk list [-l] ARCHIVE            print every entry name, one per line; with -l,\n"
    "                                        each as its size in bytes, a blank and its name\n"
    "       tvk extract [-C DIR] [-O] [-k] [--wildcards] ARCHIVE [ENTRY...]\n"
    "                                        unpack all entries, or those chosen by name or by\n"
    "                                        1-based position (a name wins), into DIR (default:\n"
    "                                        the current folder); with -O, write their data to\n"
    "                                        standard output; with --wildcards, an ENTRY may be\n"
    "                                        a pattern of names (*, ?, [...]); with -k\n"
    "                                        (--keep-old-files), replace no file that was there\n"
    "                                        before\n"
    "       tvk test ARCHIVE                 read every entry through; report the first damage\n"
    "                                        and any bytes after the last entry\n"
    "       tvk --help | --version\n"
    "Before the command, --names CP reads names that are not UTF-8 in the Windows\n"
    "code page CP (such as 1251 or 932) instead of 1252.\n"
    "An ARCHIVE of - is standard input, or for create standard output; it is read or\n"
    "written once, front to back, and entries are served in file order, each once.\n"
    "Long forms: --directory=DIR (-C), --to-stdout (-O), --long (-l). '--' ends the options.\n";

// How an ARCHIVE of "-" is named in messages.
constexpr const char* kStandardStream = "-";

// Bad usage: what was wrong, in one line, and where to look; exit code 2.
int SayBadUsage(const std::string& what) {
  const std::string line =
      "tvk: " + tvk::ShownText(what) + "\nTry 'tvk --help' for more information.\n";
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

// An existing ARCHIVE that create would replace must read as a packed file,
// whole, to its last byte, or be empty: a file named by mistake (the packed
// file's name left out, so that the first FILE takes its place) stays.
// Checked by its layout, data sought past; a file that cannot be read is
// left to the engine, whose failure says why.
void CheckReplaceable(const std::string& archive) {
  if (!tarvok::io::Exists(archive)) return;
  try {
    tarvok::io::File file = tarvok::io::File::OpenRead(archive);
    const bool empty = file.Size() == 0;
    file.Close();
    if (empty) return;
  } catch (const tarvok::EInOutError&) {
    return;
  }
  try {
    tarvok::CheckPackedFile(archive, {}, tarvok::DataCheck::kSeek);
  } catch (const tarvok::ERefused&) {
    throw tarvok::ERefused(
        "It exists and is no packed file, so it is left as it is: --force replaces it", archive);
  }
}

// A source that the engine cannot open because it is a folder is refused in
// the window's words; any other failure stands.
[[noreturn]] void RethrowWithFolders(const std::vector<std::string>& files) {
  try {
    throw;
  } catch (const tarvok::EInOutError& failure) {
    bool is_source = false;
    for (const std::string& file : files) is_source = is_source || file == failure.path();
    if (!is_source || failure.path().empty()) throw;
    bool folder = false;
    try {
      tarvok::io::Folder::Open(failure.path());
      folder = true;
    } catch (const tarvok::Exception&) {
    }
    if (!folder) throw;
    throw tarvok::ERefused(tarvok::ui::kFolderDropMessage, failure.path());
  }
}

// Each command sets `about` to its ARCHIVE, which failures that name no file
// of their own are about.
int Create(Arguments args, std::optional<std::string>& about) {
  bool force = false;
  while (const std::optional<std::string> option = args.NextOption()) {
    if (*option == "--force") {
      args.NoValue(*option);
      args.Once(force, *option);
    } else {
      args.Unknown(*option);
    }
  }
  const std::vector<std::string> operands = args.Operands();
  if (operands.empty()) args.Fail("no ARCHIVE given");
  if (operands.size() < 2) args.Fail("no FILE given to pack into " + Quoted(operands[0]));
  about = operands[0];
  const std::vector<std::string> files(operands.begin() + 1, operands.end());
  tvk::ProgressLine progress;
  try {
    if (operands[0] != kStandardStream) {
      if (!force) CheckReplaceable(operands[0]);
      tarvok::PackList(files, operands[0], progress.monitor());
      return 0;
    }
    if (tvk::StandardOutputIsTerminal())
      throw tarvok::ERefused(
          "Standard output is a terminal: redirect it to a file or a pipe for the packed file",
          kStandardStream);
    tarvok::io::File sink = tarvok::io::File::StandardOutput(kStandardStream);
    tarvok::PackList(files, sink, progress.monitor());
    sink.Close();
  } catch (const tarvok::EInOutError&) {
    RethrowWithFolders(files);
  }
  return 0;
}

// The one ARCHIVE of a command that takes nothing else.
std::string OnlyArchive(const Arguments& args) {
  const std::vector<std::string> operands = args.Operands();
  if (operands.empty()) args.Fail("no ARCHIVE given");
  if (operands.size() > 1)
    args.Fail("one ARCHIVE only, but " + Quoted(operands[1]) + " follows " + Quoted(operands[0]));
  return operands[0];
}

int List(Arguments args, std::optional<std::string>& about) {
  bool sizes = false;
  while (const std::optional<std::string> option = args.NextOption()) {
    if (*option == "-l" || *option == "--long") {
      args.NoValue(*option);
      args.Once(sizes, *option);
    } else {
      args.Unknown(*option);
    }
  }
  const std::string archive = OnlyArchive(args);
  about = archive;
  NamePrinter printer(sizes);
  if (std::optional<tarvok::io::File> source = StreamOf(archive)) {
    tarvok::ListPackedFile(*source, printer);
    source->Close();
  } else {
    tarvok::ListPackedFile(archive, printer);
  }
  FlushStandardOutput();
  return 0;
}

// Says on standard error, one line each, which entries were written under
// another name than their own because an earlier entry of the run took it;
// the lines go out when the work ends, after the progress line is gone, and
// before a failure's line.
class RenamedLines {
 public:
  RenamedLines(const std::string& archive, const std::string& folder)
      : archive_(archive), folder_(folder) {}
  ~RenamedLines() {
    for (const std::string& line : lines_) tvk::WriteText(stderr, line);
  }
  RenamedLines(const RenamedLines&) = delete;
  RenamedLines& operator=(const RenamedLines&) = delete;

  tarvok::JobMonitor With(tarvok::JobMonitor monitor) {
    monitor.renamed = [this](const std::string& entry, const std::string& output) {
      std::string own = tarvok::stored_names::Decoded(entry);
      own = own.substr(tarvok::path_rules::OutputNameStart(own));
      if (tarvok::path_rules::SafeOutputName(own) != own) {
        // A name that the system here cannot hold.
        lines_.push_back("tvk: " + tvk::ShownText(archive_) + ": the entry '" +
                         tvk::ShownText(tarvok::stored_names::Decoded(entry)) +
                         "' was unpacked as '" + tvk::ShownText(output) + "'.\n");
      } else {
        lines_.push_back("tvk: " + tvk::ShownText(PathOf(own)) +
                         ": name taken by an earlier entry; written as " +
                         tvk::ShownText(PathOf(output)) + "\n");
      }
    };
    return monitor;
  }

 private:
  // As the engine names the file in its failures.
  std::string PathOf(const std::string& name) const {
    return tarvok::io::Folder::Open(folder_).PathOf(name);
  }
  std::string archive_;
  std::string folder_;
  std::vector<std::string> lines_;
};

int Test(Arguments args, std::optional<std::string>& about) {
  while (const std::optional<std::string> option = args.NextOption()) args.Unknown(*option);
  const std::string archive = OnlyArchive(args);
  about = archive;
  tvk::ProgressLine progress;
  if (std::optional<tarvok::io::File> source = StreamOf(archive)) {
    tarvok::CheckPackedFile(*source, progress.monitor());
    source->Close();
  } else {
    tarvok::CheckPackedFile(archive, progress.monitor());
  }
  return 0;
}

// The entry names of a packed file, as far as it lists.
class NameCollector : public tarvok::ListingListener {
 public:
  void ReportEntryCount(std::uint8_t) override {}
  void ReportEntryName(const std::string& name) override { names.push_back(name); }
  void ReportListingFinished(std::uint8_t) override {}
  std::vector<std::string> names;
};

// The positions that the ENTRY arguments choose in the packed file at
// `archive`, found by listing it first. A listing that fails part-way still
// serves the names before the damage; if they do not serve, its failure is
// the one that counts. For a stream, which is read only once, each argument
// must be a position.
std::vector<std::int32_t> ChosenPositions(const Arguments& args,
                                          const std::vector<std::string>& entries,
                                          const std::string& archive, bool stream, bool wildcards) {
  std::vector<std::string> names;
  std::exception_ptr listing_failure;
  if (!stream) {
    NameCollector collector;
    try {
      tarvok::ListPackedFile(archive, collector);
    } catch (const tarvok::Exception&) {
      listing_failure = std::current_exception();
    }
    names = std::move(collector.names);
  } else {
    for (const std::string& entry : entries)
      if (!tvk::IsAllDigits(entry))
        throw tarvok::ERefused(
            "Entries are chosen by name in a packed file on a disk only; "
            "from a stream, by position: " +
                Quoted(entry),
            archive);
  }
  const tvk::EntryChoice choice = tvk::ChooseEntries(entries, names, wildcards);
  if (choice.all_matched) return choice.positions;
  if (listing_failure) std::rethrow_exception(listing_failure);
  if (choice.unmatched_is_position)
    args.Fail(Quoted(choice.unmatched) +
              " names no entry and is no position: positions count from 1 to 2147483647");
  if (wildcards && tvk::HasWildcards(choice.unmatched))
    throw tarvok::ERefused("No entry matches " + Quoted(choice.unmatched), archive);
  throw tarvok::ERefused("There is no entry named " + Quoted(choice.unmatched), archive);
}

// A -C folder that cannot be used is named as what it is: missing, or a file.
void CheckOutputFolder(const std::string& folder) {
  // The engine takes an empty folder for the current one; a folder named ""
  // is none, as for the system.
  if (folder.empty()) throw tarvok::EInOutError("Invalid filename", 0, folder);
  try {
    tarvok::io::Folder::Open(folder);
  } catch (const tarvok::EInOutError& failure) {
    if (failure.message() != "Invalid filename") throw;
    if (tarvok::io::Exists(folder))
      throw tarvok::ERefused("Not a folder: -C names the folder to unpack into", folder);
    throw tarvok::ERefused("No such folder: -C names the folder to unpack into", folder);
  }
}

int Extract(Arguments args, std::optional<std::string>& about) {
  bool into_folder = false;
  bool to_output = false;
  bool wildcards = false;
  bool keep_old = false;
  std::string folder;
  while (const std::optional<std::string> option = args.NextOption()) {
    if (*option == "-C" || *option == "--directory") {
      args.Once(into_folder, *option);
      folder = args.ValueOf(*option, "a folder");
    } else if (*option == "-O" || *option == "--to-stdout") {
      args.NoValue(*option);
      args.Once(to_output, *option);
    } else if (*option == "--wildcards") {
      args.NoValue(*option);
      args.Once(wildcards, *option);
    } else if (*option == "-k" || *option == "--keep-old-files") {
      args.NoValue(*option);
      args.Once(keep_old, *option);
    } else {
      args.Unknown(*option);
    }
  }
  const std::vector<std::string> operands = args.Operands();
  if (operands.empty()) args.Fail("no ARCHIVE given");
  const std::string& archive = operands[0];
  const std::vector<std::string> entries(operands.begin() + 1, operands.end());
  // An option after ARCHIVE is a slip, not an entry name; a name that
  // begins with "-" comes after "--".
  if (!args.options_ended())
    for (const std::string& entry : entries)
      if (entry.size() > 1 && entry[0] == '-')
        args.Fail(Quoted(entry) +
                  " follows ARCHIVE: options go before it, and '--' before "
                  "an entry name that begins with '-'");
  about = archive;
  if (into_folder) CheckOutputFolder(folder);
  std::optional<tarvok::io::File> input = StreamOf(archive);
  std::vector<std::int32_t> positions;
  if (!entries.empty())
    positions = ChosenPositions(args, entries, archive, input.has_value(), wildcards);
  // Positions past the entry count are refused once the count is read,
  // before anything is written.
  constexpr tarvok::PastCount kPastCount = tarvok::PastCount::kRefuse;
  // Existing files are replaced as tar replaces them, or with -k kept.
  const tarvok::ExistingOutput existing =
      keep_old ? tarvok::ExistingOutput::kRefuse : tarvok::ExistingOutput::kReplace;
  RenamedLines renamed(archive, folder);
  tvk::ProgressLine progress;
  const tarvok::JobMonitor monitor = renamed.With(progress.monitor());
  if (to_output) {
    tarvok::io::File sink = tarvok::io::File::StandardOutput(kStandardStream);
    if (input)
      tarvok::UnpackEntriesTo(*input, positions, sink, monitor, kPastCount);
    else
      tarvok::UnpackEntriesTo(archive, positions, sink, monitor, kPastCount);
    sink.Close();
  } else if (positions.empty()) {
    if (input)
      tarvok::UnpackAll(*input, monitor, folder, existing);
    else
      tarvok::UnpackAll(archive, monitor, folder, existing);
  } else {
    if (input)
      tarvok::UnpackEntries(*input, positions, monitor, folder, kPastCount, existing);
    else
      tarvok::UnpackEntries(archive, positions, monitor, folder, kPastCount, existing);
  }
  if (input) input->Close();
  return 0;
}

int Run(int argc, char** argv, std::optional<std::string>& about) {
  std::vector<std::string> args = tvk::CommandLineArguments(argc, argv);
  if (args.size() >= 2 && args[0] == "--names") {
    const unsigned code_page = tarvok::stored_names::ParseCodePage(args[1]);
    if (code_page == 0 || !tarvok::stored_names::UseCodePage(code_page)) {
      const std::string line = "tvk: unknown code page '" + tvk::ShownText(args[1]) + "'\n";
      tvk::WriteText(stderr, line);
      return 2;
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return SayBadUsage("no command given");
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
  try {
    if (command == "create") return Create(Arguments(command, args), about);
    if (command == "list") return List(Arguments(command, args), about);
    if (command == "extract") return Extract(Arguments(command, args), about);
    if (command == "test") return Test(Arguments(command, args), about);
  } catch (const BadUsage& usage) {
    return SayBadUsage(usage.what);
  }
  return SayBadUsage("unknown command " + Quoted(command));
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
