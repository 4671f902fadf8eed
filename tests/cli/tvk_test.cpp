// tvk, run as a program: what it prints on each stream, what it leaves on disk
// and how it exits (0 done, 1 failed, 2 bad usage).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <limits.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

#include "cli/system_error_text.h"
#include "engine/system_words.h"
#include "tests/support/as_user.h"
#include "tests/support/platform_errors.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Shared by most tests: one entry with three bytes of data and then an empty one. As the last
// entry has no data, the final byte belongs to its header, so cutting one byte damages the size of
// 'b.bin' and not its contents.
const std::string kExampleBytes = PackedBytes({{"a.txt", "abc"}, {"b.bin", ""}});
#ifdef _WIN32
// Windows refuses ":" in a name: it is written as "_", and tvk says so.
constexpr const char* kColonEntryOutput = "12_30.txt";
// Holds the end of the notice with its line break. The tests put "tvk: " and the archive as given
// in front of it.
constexpr const char* kColonRenamed = "the entry '12:30.txt' was unpacked as '12_30.txt'.\n";
// Failure lines end in the system's words for an "I/O error N".
const std::string kFolderAsFileLine = "File access denied.";
// The wording comes from SystemWords at run time and is not spelled out, so the expected line
// follows whatever text that function gives for 123.
const std::string kControlNameLine = "I/O error 123 (" + tarvok::io::SystemWords(123) + ").";
constexpr const char* kFolderSeparator = "\\";
#else
constexpr const char* kColonEntryOutput = "12:30.txt";
// Null stands for "no notice": the tests check the pointer and then expect empty output, since ":"
// is an ordinary byte in a name here.
constexpr const char* kColonRenamed = nullptr;
const std::string kFolderAsFileLine = "I/O error 21 (Is a directory).";
// Control characters are legal in a POSIX file name, so such a path is merely one that does not
// exist.
const std::string kControlNameLine = "File not found.";
constexpr const char* kFolderSeparator = "/";
#endif

#ifndef _WIN32
// Runs `program` with its standard streams on a new pseudo-terminal that
// passes bytes through unchanged, and returns the exit code and all that the
// program wrote there.
std::pair<int, std::string> RunOnTerminal(const std::string& program,
                                          const std::vector<std::string>& args) {
  // The pointers borrow from `program` and `args`, which must stay alive until execv. The casts
  // are there because execv takes pointers to non-const char. Building the list before the fork
  // leaves the child with nothing but a few system calls to make.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  // The fork copies the stdio buffers too, so they are emptied first and the child starts with no
  // pending test output.
  std::fflush(nullptr);
  int terminal = -1;
  // In the child, standard input, output and error all become the new terminal; the parent gets
  // the other end in `terminal`. Output and error lines therefore arrive mixed, in the order they
  // were written.
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    // A new terminal turns "\n" into "\r\n" on output. Raw mode stops that, and without it no
    // expected text with a plain "\n" would match. It has to be set before execv, while the child
    // is still this code.
    termios raw{};
    // The child leaves by _exit, so it runs none of the test program's exit handlers. The codes
    // 126 and 127 reach the caller as the exit code, which tells a failed setup or a failed execv
    // from tvk's own 0, 1 and 2.
    if (::tcgetattr(STDOUT_FILENO, &raw) != 0) ::_exit(126);
    ::cfmakeraw(&raw);
    if (::tcsetattr(STDOUT_FILENO, TCSANOW, &raw) != 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // Only the parent gets here, as the child has either become `program` or exited.
  if (child < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {-1, {}};
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      // A signal interrupted the read before any byte came; nothing is lost by reading again.
      continue;
    } else {
      break;  // EIO: the program has closed its side
    }
  }
  // The wait comes after the reading: a program that fills the terminal's buffer blocks until
  // someone reads, so waiting first could hang both sides.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(terminal);
  // A program ended by a signal has no exit code and is reported as -1, which equals none of the
  // codes the tests expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown};
}

// Runs `program` with standard output into a pipe and returns what came out.
std::string RunIntoPipe(const std::string& program, const std::vector<std::string>& args) {
  // popen hands the text to a shell. Single quotes keep spaces and special characters as they are,
  // on condition that neither the program's path nor an argument contains a single quote.
  std::string command = "'" + program + "'";
  for (const auto& arg : args) command += " '" + arg + "'";
  // Only standard output goes into the pipe; standard error stays that of the test program.
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  std::string out;
  char buffer[4096];
  // fread returns 0 at the end of the output, that is, once the program has closed its side.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  // pclose gives the wait status, which is 0 only after a normal exit with code 0. This helper
  // therefore suits commands that are meant to succeed.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}
#endif

// Fixture of all the tests here. Tests name files by relative paths and rely on the scratch folder
// being the current one at the start; one that changes folder and then goes on with relative paths
// has to change back first.
class Tvk : public InScratchFolder {
 protected:
  // The child inherits the current folder, and several tests move it before calling this, so
  // TVK_PROGRAM must be a path that holds from anywhere.
  ProgramResult Run(const std::vector<std::string>& args) { return RunProgram(TVK_PROGRAM, args); }

  // As the unprivileged user, from a copy of the program that user may run
  // wherever the build lies.
  ProgramResult RunUnprivileged(const std::vector<std::string>& args) {
    const fs::path copy = scratch_.MakeFolder(".program") / "tvk";
    // A second call in the same test finds the copy and uses it again. copy_file without options
    // reports an error when the target exists, so the check cannot be dropped.
    if (!fs::exists(copy)) fs::copy_file(TVK_PROGRAM, copy);
    // The last argument is what makes this differ from Run: it asks for the unprivileged user.
    return RunProgram(copy.string(), args, true);
  }

  // Compares the whole of standard error, so a second line or a missing line break fails too.
  // Standard output is not looked at: tests that care about it check it themselves. A mismatch is
  // reported at these lines and not at the caller, which is why the loops over cases set
  // SCOPED_TRACE.
  void ExpectFailure(const ProgramResult& result, const std::string& line) {
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, line + "\n");
  }

  // The usage text, as --help prints it.
  std::string Usage() { return Run({"--help"}).out; }
};

TEST_F(Tvk, HelpAndVersion) {
  const ProgramResult help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // rfind with position 0 can match only at the very start, so this tests for a prefix: the usage
  // must open with the create form.
  EXPECT_EQ(help.out.rfind("usage: tvk create [--force] ARCHIVE FILE...", 0), 0u) << help.out;
  for (const char* form :
       {"tvk list [-l] ARCHIVE", "tvk extract [-C DIR] [-O] [-k] [--wildcards] ARCHIVE [ENTRY...]",
        "tvk test ARCHIVE", "tvk --help | --version"})
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  EXPECT_EQ(help.err, "");

  const ProgramResult version = Run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "tvk (Tarvok) 1.0.0.0, file version 0.1.1.10\n");
  EXPECT_EQ(version.err, "");
}

// Bad usage says in one line what was wrong, points to the help and exits
// 2, before anything is written.
TEST_F(Tvk, BadUsageSaysWhatWasWrongInOneLine) {
  // A sound packed file, so that no case fails for want of one: what is refused is the command
  // line itself.
  WriteFile("p.tvk", kExampleBytes);
  const std::string kAfterArchive =
      " follows ARCHIVE: options go before it, and '--' before an entry name that begins with "
      "'-'";
  // The upper bound is 2^31 - 1. The cases '0' and '2147483648' lie just outside the two ends of
  // the range.
  const std::string kNoPosition =
      " names no entry and is no position: positions count from 1 to 2147483647";
  // `line` leaves out the leading "tvk: " and the pointer to the help, which the loop adds.
  // Options count as such only before ARCHIVE: in "list p.tvk -l" the '-l' is reported as a second
  // ARCHIVE, and "extract p.tvk -1" is told about option order and not about positions.
  const struct {
    std::vector<std::string> args;
    std::string line;
  } kCases[] = {
      {{}, "no command given"},
      {{"create"}, "create: no ARCHIVE given"},
      {{"create", "--force"}, "create: no ARCHIVE given"},
      {{"create", "x.tvk"}, "create: no FILE given to pack into 'x.tvk'"},
      {{"create", "--force=yes", "x.tvk", "p.tvk"}, "create: option '--force' takes no value"},
      {{"create", "-f", "x.tvk", "p.tvk"}, "create: unknown option '-f'"},
      {{"list"}, "list: no ARCHIVE given"},
      {{"list", "p.tvk", "more"}, "list: one ARCHIVE only, but 'more' follows 'p.tvk'"},
      {{"list", "-l"}, "list: no ARCHIVE given"},
      {{"list", "-l", "p.tvk", "more"}, "list: one ARCHIVE only, but 'more' follows 'p.tvk'"},
      {{"list", "p.tvk", "-l"}, "list: one ARCHIVE only, but '-l' follows 'p.tvk'"},
      {{"list", "-l", "-l", "p.tvk"}, "list: option '-l' given twice"},
      {{"extract"}, "extract: no ARCHIVE given"},
      {{"extract", "-C"}, "extract: option '-C' needs a folder"},
      {{"extract", "--directory"}, "extract: option '--directory' needs a folder"},
      {{"extract", "-C", "dir"}, "extract: no ARCHIVE given"},
      {{"extract", "p.tvk", "0"}, "extract: '0'" + kNoPosition},
      {{"extract", "p.tvk", "2147483648"}, "extract: '2147483648'" + kNoPosition},
      {{"extract", "p.tvk", "-1"}, "extract: '-1'" + kAfterArchive},
      {{"extract", "p.tvk", "-C", "dir"}, "extract: '-C'" + kAfterArchive},
      {{"extract", "p.tvk", "-O"}, "extract: '-O'" + kAfterArchive},
      {{"extract", "-O"}, "extract: no ARCHIVE given"},
      {{"extract", "-O", "-O", "p.tvk"}, "extract: option '-O' given twice"},
      {{"extract", "-C", "dir", "-C", "dir", "p.tvk"}, "extract: option '-C' given twice"},
      {{"extract", "-x", "p.tvk"}, "extract: unknown option '-x'"},
      {{"extract", "--wildcards=1", "p.tvk"}, "extract: option '--wildcards' takes no value"},
      {{"test"}, "test: no ARCHIVE given"},
      {{"test", "p.tvk", "q.tvk"}, "test: one ARCHIVE only, but 'q.tvk' follows 'p.tvk'"},
      {{"test", "-l", "p.tvk"}, "test: unknown option '-l'"},
      {{"extract", "p.tvk", "-\x1B"}, "extract: '-\\x1B'" + kAfterArchive},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const ProgramResult result = Run(c.args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tvk: " + c.line + "\nTry 'tvk --help' for more information.\n");
  }
  // None of the refused commands may leave a trace: 'x.tvk' was never created and 'p.tvk' still
  // has its bytes.
  EXPECT_EQ(FolderContents(scratch_.path()), (Files{{"p.tvk", kExampleBytes}}));
}

// Not the usage, which says nothing of what was wrong: one line that names
// the command, one that points to the help, and exit code 2.
TEST_F(Tvk, AnUnknownCommandIsNamedInOneLine) {
  WriteFile("p.tvk", kExampleBytes);
  // `named` is the argument as it is shown, so the escape byte in "red\x1B[31m" comes back as the
  // four characters \x1B. An empty command is still a command and is named as '', whereas no
  // argument at all gives "no command given" in the test above.
  const struct {
    std::vector<std::string> args;
    std::string named;
  } kCases[] = {
      {{"extrct", "p.tvk"}, "extrct"},
      {{"pack", "x.tvk", "a"}, "pack"},
      {{"-x"}, "-x"},
      {{"--helps"}, "--helps"},
      {{"-l", "p.tvk"}, "-l"},
      {{"red\x1B[31m"}, "red\\x1B[31m"},
      {{""}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.named);
    const ProgramResult result = Run(c.args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tvk: unknown command '" + c.named + "'\nTry 'tvk --help' for more information.\n");
  }
  EXPECT_EQ(FolderContents(scratch_.path()), (Files{{"p.tvk", kExampleBytes}}));
}

TEST_F(Tvk, CreateWritesTheTargetNamedExactlyAsGiven) {
  WriteFile(scratch_.MakeFolder("one") / "a.txt", "abc");
  WriteFile(scratch_.MakeFolder("two") / "b.bin", "");
  // The files lie in two folders, yet the result equals kExampleBytes, whose names are bare: the
  // folder part of a FILE is not stored.
  const ProgramResult result = Run({"create", "archive", "one/a.txt", "two/b.bin"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile("archive"), kExampleBytes);
  // No extension is added to the name given.
  EXPECT_FALSE(fs::exists("archive.tvk"));
}

TEST_F(Tvk, ListPrintsEachNameAsStoredInFileOrder) {
  // The name 'b.bin' occurs twice and is printed twice, 'sub/a.txt' keeps its folder, and the
  // empty name gives an empty line, which is the second "\n" at the end of the expected text.
  WriteFile("p.tvk", PackedBytes({{"b.bin", "x"},
                                  {"12:30.txt", ""},
                                  {"sub/a.txt", "abc"},
                                  {"b.bin", "y"},
                                  {"", "empty name"}}));
  const ProgramResult result = Run({"list", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "b.bin\n12:30.txt\nsub/a.txt\nb.bin\n\n");
  EXPECT_EQ(result.err, "");
}

// Names that would act on a terminal: a screen clear, a window title, a line
// erased by the C1 control CSI, a line break, a stray byte, a tab.
const std::vector<std::pair<std::string, std::string>> kActingNames = {
    {"\x1B[2J", ""}, {"\x1B]0;owned\a", ""}, {"\xC2\x9BK", ""}, {"two\nlines", ""},
    {"bad\xFF", ""}, {"caf\xC3\xA9", ""},    {"a\tb", ""}};
// As stored, in UTF-8: "bad\xFF", which is no UTF-8, as its Windows-1252
// reading "badÿ".
const std::string kActingNamesRaw =
    "\x1B[2J\n\x1B]0;owned\a\n\xC2\x9BK\ntwo\nlines\nbad\xC3\xBF\ncaf\xC3\xA9\na\tb\n";

// Away from a terminal nothing is escaped. A name with a line break therefore takes two lines, and
// the seven names make eight.
TEST_F(Tvk, ListIntoAFileOrAPipeWritesTheNamesAsStoredInUtf8) {
  WriteFile("p.tvk", PackedBytes(kActingNames));
  const ProgramResult result = Run({"list", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kActingNamesRaw);
  EXPECT_EQ(result.err, "");
#ifndef _WIN32
  // The same bytes through a real pipe, whose reader is this process.
  EXPECT_EQ(RunIntoPipe(TVK_PROGRAM, {"list", "p.tvk"}), kActingNamesRaw);
#endif
}

#ifndef _WIN32
// Counterpart of the test above: the same names, but each control character now comes out as \x
// and two hex digits.
TEST_F(Tvk, ListOnATerminalShowsNamesPrintable) {
  WriteFile("p.tvk", PackedBytes(kActingNames));
  const auto [exit_code, shown] = RunOnTerminal(TVK_PROGRAM, {"list", "p.tvk"});
  EXPECT_EQ(exit_code, 0);
  // The C1 control is one character of two UTF-8 bytes, and both are escaped, giving \xC2\x9B
  // before the K. The accented letters are printable and pass unchanged.
  EXPECT_EQ(shown,
            "\\x1B[2J\n\\x1B]0;owned\\x07\n\\xC2\\x9BK\ntwo\\x0Alines\nbad\xC3\xBF\n"
            "caf\xC3\xA9\na\\x09b\n");

  // The failure line too, on the same terminal, after the names before it.
  WriteFile("bad.tvk", std::string("\x02\x08\x0A", 3) + "a\x1B.txt\\0" + "b.bin\\\x1B[2J");
  // The file claims two entries with headers of 8 and 10 bytes. The first is a name, a backslash
  // and the size 0; the second has the four bytes ESC [ 2 J where its size belongs. Both names
  // appear, since a name is printed before its size is read as a number, and then the size fails.
  EXPECT_EQ(RunOnTerminal(TVK_PROGRAM, {"list", "bad.tvk"}),
            std::make_pair(1, std::string("a\\x1B.txt\nb.bin\ntvk: bad.tvk: '\\x1B[2J' is not a "
                                          "valid integer value.\n")));
}
#endif

TEST_F(Tvk, FailureLinesShowPathsAndMessagesPrintable) {
  // Into a file as well as on a terminal.
  WriteFile("bad.tvk", std::string("\x01\x08", 2) + "x\\\x1B[2J\r\x7F");
  // The one header has 8 bytes: 'x', a backslash and six bytes of size text, ESC [ 2 J CR DEL. The
  // message quotes those six with the three control characters escaped.
  ProgramResult result = Run({"list", "bad.tvk"});
  ExpectFailure(result, "tvk: bad.tvk: '\\x1B[2J\\x0D\\x7F' is not a valid integer value.");
  // The name came out before its size was found to be bad.
  EXPECT_EQ(result.out, "x\n");
  // A NUL byte and what follows it.
  WriteFile("zero.tvk", std::string("\x01\x07", 2) + std::string("x\\1x\0ab", 7) + "data");
  // The header is 7 bytes long, so the size text is the five bytes '1', 'x', NUL, 'a', 'b'. The
  // explicit length in the string constructor keeps the NUL in the file; the message must likewise
  // go on past it and not stop at '1x'.
  ExpectFailure(Run({"list", "zero.tvk"}),
                "tvk: zero.tvk: '1x\\x00ab' is not a valid integer value.");
  // Windows takes no control character in a file name.
  ExpectFailure(Run({"list", "new\nline\x1B[1A.tvk"}),
                "tvk: new\\x0Aline\\x1B[1A.tvk: " + kControlNameLine);
  // The name has 7 bytes: two dots, a NUL, ESC and "[2J". The length is passed because a plain
  // literal would end at the NUL and leave just "..".
  WriteFile("dots.tvk", PackedBytes({{std::string("..\0\x1B[2J", 7), ""}}));
#ifndef _WIN32
  // A path handed to a POSIX call ends at its first NUL, so the system would see ".." here. The
  // entry is refused, and the line shows the whole stored name.
  ExpectFailure(Run({"extract", "dots.tvk"}),
                "tvk: ..\\x00\\x1B[2J: The entry '..\\x00\\x1B[2J' names no file that can be "
                "unpacked.");
#else
  // Windows writes what it refuses in a name as "_", and tvk says so.
  result = Run({"extract", "dots.tvk"});
  // The NUL and the escape byte each become one "_", which gives '..__[2J'. Such a renaming is a
  // notice and no failure, so the exit code stays 0.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "tvk: dots.tvk: the entry '..\\x00\\x1B[2J' was unpacked as '..__[2J'.\n");
  EXPECT_EQ(ReadFile("..__[2J"), "");
#endif
#ifndef _WIN32
  // Where "\\" is a byte of a name, it is doubled so that escapes read alike.
  ExpectFailure(Run({"list", "back\\x1B.tvk"}), "tvk: back\\\\x1B.tvk: File not found.");
#endif
}

TEST_F(Tvk, ListOfNoEntriesPrintsNothing) {
  // A single zero byte is a complete packed file with a count of 0. It is built by count because
  // the literal "\0" would make an empty string.
  WriteFile("none.tvk", std::string(1, '\0'));
  const ProgramResult result = Run({"list", "none.tvk"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// Names that are not UTF-8 are read in the code page that --names or
// TARVOK_NAMES chooses, Windows-1252 by default; UTF-8 stays UTF-8.
TEST_F(Tvk, NamesNotInUtf8AreReadInTheChosenCodePage) {
  // "Привет" in Windows-1251, "été" in Windows-1252 and UTF-8 "café".
  WriteFile("p.tvk", PackedBytes({{"\xCF\xF0\xE8\xE2\xE5\xF2", "ru"}, {"caf\xC3\xA9", "utf8"}}));
  // The six bytes of the first entry read as Windows-1251, written in UTF-8.
  const std::string russian = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  // The same six bytes read as Windows-1252: 0xCF, for example, is U+00CF there and takes the two
  // bytes C3 8F in UTF-8.
  const std::string western = "\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2";
  ProgramResult result = Run({"list", "p.tvk"});
  EXPECT_EQ(result.out, western + "\ncaf\xC3\xA9\n");
  // --names stands before the command. The second name is valid UTF-8 and must come out the same
  // whichever code page is chosen.
  result = Run({"--names", "1251", "list", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, russian + "\ncaf\xC3\xA9\n");
  fs::create_directory("out");
  // The code page may be written with or without "cp", and it decides the names of the files on
  // disk as well as those in the list.
  result = Run({"--names", "cp1251", "extract", "-C", "out", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  std::map<std::string, std::string> unpacked;
  for (const auto& entry : fs::directory_iterator("out")) {
    // Taken as UTF-8 explicitly, since on Windows the narrow form of a path depends on the active
    // code page. The bytes are then copied into a plain string to compare with the expected names.
    const std::u8string name = entry.path().filename().u8string();
    unpacked[std::string(name.begin(), name.end())] = ReadFile(entry.path());
  }
  EXPECT_EQ(unpacked, (Files{{russian, "ru"}, {"caf\xC3\xA9", "utf8"}}));

#ifdef _WIN32
  ::_putenv_s("TARVOK_NAMES", "1251");
#else
  ::setenv("TARVOK_NAMES", "1251", 1);
#endif
  // The variable is set in this process, and tvk inherits it. It is removed right after the run,
  // before anything is checked, so that it does not reach later runs.
  result = Run({"list", "p.tvk"});
#ifdef _WIN32
  ::_putenv_s("TARVOK_NAMES", "");
#else
  ::unsetenv("TARVOK_NAMES");
#endif
  EXPECT_EQ(result.out, russian + "\ncaf\xC3\xA9\n");

  // The empty value is refused like any other unknown one and does not mean the default. This
  // failure has exit code 2 but not the line that points to the help.
  for (const char* bad : {"latin1", "4", ""}) {
    result = Run({"--names", bad, "list", "p.tvk"});
    EXPECT_EQ(result.exit_code, 2) << bad;
    EXPECT_EQ(result.err, std::string("tvk: unknown code page '") + bad + "'\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(Tvk, ExtractAllIntoTheCurrentFolderOrIntoDir) {
  WriteFile("p.tvk", PackedBytes({{"a.txt", "abc"}, {"12:30.txt", "noon"}, {"e", ""}}));
  const Files unpacked = {{"a.txt", "abc"}, {kColonEntryOutput, "noon"}, {"e", ""}};

  const fs::path here = scratch_.MakeFolder("here");
  // Without -C the files go into the current folder, so the packed file is now one level up and is
  // named that way in messages.
  fs::current_path(here);
  ProgramResult result = Run({"extract", "../p.tvk"});
  EXPECT_EQ(result.exit_code, 0);
  // Joining both streams checks them at once: apart from the notice, where there is one, neither
  // may hold anything.
  EXPECT_EQ(result.out + result.err,
            kColonRenamed ? std::string("tvk: ../p.tvk: ") + kColonRenamed : "");
  EXPECT_EQ(FolderContents(here), unpacked);

  // Back to the scratch folder, because 'there' and 'p.tvk' in the next run are relative to it.
  fs::current_path(scratch_.path());
  const fs::path there = scratch_.MakeFolder("there");
  result = Run({"extract", "-C", "there", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out + result.err,
            kColonRenamed ? std::string("tvk: p.tvk: ") + kColonRenamed : "");
  EXPECT_EQ(FolderContents(there), unpacked);
}

TEST_F(Tvk, ExtractPositionsInFileOrderEachOnce) {
  WriteFile("p.tvk", PackedBytes({{"dup", "first"}, {"dup", "second"}, {"other", "3"}}));
  const fs::path one = scratch_.MakeFolder("one");
  const fs::path two = scratch_.MakeFolder("two");
  // Position 2 is asked for first, but the files are written in file order: 'first' gets the plain
  // name and 'second' becomes 'dup (2)'. Going by the order of the arguments would swap the
  // contents.
  EXPECT_EQ(Run({"extract", "-C", "one", "p.tvk", "2", "1"}).exit_code, 0);
  EXPECT_EQ(FolderContents(one), (Files{{"dup", "first"}, {"dup (2)", "second"}}));
  // Position 3 is given twice and unpacked once; a second copy would show up as 'other (2)'.
  EXPECT_EQ(Run({"extract", "-C", "two", "p.tvk", "3", "1", "3"}).exit_code, 0);
  EXPECT_EQ(FolderContents(two), (Files{{"dup", "first"}, {"other", "3"}}));

  // The same two rules on standard output: 3, 2, 1, 3 gives entries 1, 2 and 3, one time each,
  // with nothing between them.
  const ProgramResult result = Run({"extract", "-O", "p.tvk", "3", "2", "1", "3"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "firstsecond3");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Run({"extract", "-O", "p.tvk"}).out, "firstsecond3");
}

TEST_F(Tvk, ExtractKeepsEveryEntryOfARunAndSaysWhichWasRenamed) {
  // The entry 's/a.txt' is unpacked without its folder, so it clashes with the first 'a.txt' of
  // the same run.
  WriteFile("p.tvk", PackedBytes({{"a.txt", "first"}, {"s/a.txt", "second"}, {"b", "b"}}));
  const std::string sep = kFolderSeparator;
  // An empty `folder` means a run without -C from inside a folder of its own. In the last case -k
  // does not turn the clash into a failure: it protects files that stood there before the run, not
  // those the run has just written.
  const struct {
    std::vector<std::string> args;
    std::string folder;
    std::string line;
  } cases[] = {
      {{"extract", "p.tvk"},
       "",
       "tvk: a.txt: name taken by an earlier entry; written as a (2).txt\n"},
      {{"extract", "-C", "there", "p.tvk"},
       "there",
       "tvk: there" + sep + "a.txt: name taken by an earlier entry; written as there" + sep +
           "a (2).txt\n"},
      {{"extract", "-k", "-C", "keep", "p.tvk", "2", "1"},
       "keep",
       "tvk: keep" + sep + "a.txt: name taken by an earlier entry; written as keep" + sep +
           "a (2).txt\n"},
  };
  for (const auto& c : cases) {
    const fs::path folder =
        c.folder.empty() ? scratch_.MakeFolder("here") : scratch_.MakeFolder(c.folder);
    std::vector<std::string> args = c.args;
    // The current folder moves, so the packed file needs a new path. This replaces the last
    // argument and so needs ARCHIVE to be the last one in a case without -C.
    if (c.folder.empty()) {
      fs::current_path(folder);
      args.back() = "../p.tvk";
    }
    const ProgramResult result = Run(args);
    // Undone before the checks, as the next case creates and names its folder from the scratch
    // folder.
    fs::current_path(scratch_.path());
    EXPECT_EQ(result.exit_code, 0) << c.line;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.line);
    const Files all = {{"a.txt", "first"}, {"a (2).txt", "second"}, {"b", "b"}};
    const Files chosen = {{"a.txt", "first"}, {"a (2).txt", "second"}};
    // The number of arguments tells the cases apart: 2 and 4 unpack everything, while the last has
    // 7 and chooses positions 2 and 1, which leaves out 'b'.
    EXPECT_EQ(FolderContents(folder), c.args.size() > 4 ? chosen : all) << c.line;
  }
}

// Two names that the file system takes for one file: on Windows the later
// entry takes a free name and says so; elsewhere they are two files.
TEST_F(Tvk, ExtractKeepsEntriesWhoseNamesDifferInCase) {
  WriteFile("p.tvk", PackedBytes({{"Readme.txt", "first"}, {"README.txt", "second"}}));
  const fs::path out = scratch_.MakeFolder("out");
  const ProgramResult result = Run({"extract", "-C", "out", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0);
#ifdef _WIN32
  // The new name keeps the spelling of the later entry, 'README', and puts the number before the
  // extension.
  EXPECT_EQ(result.err,
            "tvk: out\\README.txt: name taken by an earlier entry; written as "
            "out\\README (2).txt\n");
  EXPECT_EQ(FolderContents(out), (Files{{"Readme.txt", "first"}, {"README (2).txt", "second"}}));
#else
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(FolderContents(out), (Files{{"Readme.txt", "first"}, {"README.txt", "second"}}));
#endif
}

TEST_F(Tvk, ExtractReplacesAFileThatStoodBeforeUnlessKeepOldFiles) {
  // The entry that meets an existing file stands in the middle, so the outcome shows where a run
  // stops: 'x' comes before it and 'z' after it.
  WriteFile("p.tvk", PackedBytes({{"x", "x"}, {"a.txt", "new"}, {"z", "z"}}));
  const fs::path replaced = scratch_.MakeFolder("replaced");
  WriteFile(replaced / "a.txt", "old");
  ProgramResult result = Run({"extract", "-C", "replaced", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(FolderContents(replaced), (Files{{"x", "x"}, {"a.txt", "new"}, {"z", "z"}}));

  for (const std::string option : {"-k", "--keep-old-files"}) {
    // The option becomes part of the folder's name, as in 'kept-k', so that the second spelling
    // starts in a fresh folder.
    const fs::path kept = scratch_.MakeFolder("kept" + option);
    WriteFile(kept / "a.txt", "old");
    result = Run({"extract", option, "-C", kept.filename().string(), "p.tvk"});
    ExpectFailure(result, "tvk: " + kept.filename().string() + kFolderSeparator +
                              "a.txt: The file exists and is kept: nothing is unpacked over it.");
    // 'x' was written before the refusal and stays, 'a.txt' keeps its old bytes, and 'z' is
    // missing because the run ended at the failure.
    EXPECT_EQ(FolderContents(kept), (Files{{"x", "x"}, {"a.txt", "old"}})) << option;
  }
}

TEST_F(Tvk, ListWithSizes) {
  WriteFile("p.tvk", PackedBytes({{"b.bin", "x"}, {"12:30.txt", ""}, {"sub/a.txt", "abc"}}));
  const ProgramResult result = Run({"list", "-l", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0);
  // The size comes first, then one space and the name as stored.
  EXPECT_EQ(result.out, "1 b.bin\n0 12:30.txt\n3 sub/a.txt\n");
  EXPECT_EQ(result.err, "");

  // A line comes once the size is known; a size that fails gives none.
  WriteFile("bad.tvk", std::string("\x02\x07\x08", 3) + "a.txt\\3abc" + "b.bin\\1x");
  // The second header has 8 bytes, "b.bin", a backslash and "1x", so its size is no number.
  // Without -l the same file would still list 'b.bin'; here its line needs the size and is left
  // out.
  ExpectFailure(Run({"list", "-l", "bad.tvk"}), "tvk: bad.tvk: '1x' is not a valid integer value.");
  EXPECT_EQ(Run({"list", "-l", "bad.tvk"}).out, "3 a.txt\n");
}

TEST_F(Tvk, ExtractToOutputWritesWhatIsThereThenFails) {
  WriteFile("cut.tvk", std::string("\x02\x07\x07", 3) + "a.txt\\3abc" + "b.bin\\5ab");
  // The second entry claims 5 bytes, but the file ends after 2. The positions are given as 2 and
  // 1, yet the output is in file order: "abc" in full, then the "ab" that could still be read.
  const ProgramResult result = Run({"extract", "-O", "cut.tvk", "2", "1"});
  ExpectFailure(result, "tvk: cut.tvk: Read beyond end of file.");
  EXPECT_EQ(result.out, "abcab");
  // With -O nothing is unpacked into the folder, even when the run fails halfway.
  EXPECT_EQ(FolderContents(scratch_.path()), (Files{{"cut.tvk", ReadFile("cut.tvk")}}));
}

TEST_F(Tvk, FailuresNameThePathAndEndWithTheFullStopRule) {
  WriteFile("a.txt", "abc");
  // A message ending in a letter or digit gets a full stop.
  ExpectFailure(Run({"list", "missing.tvk"}), "tvk: missing.tvk: File not found.");
  // A missing folder on the way gives a different message from a missing file in an existing
  // folder.
  ExpectFailure(Run({"list", "no/folder/p.tvk"}), "tvk: no/folder/p.tvk: Invalid filename.");
  // The line names the FILE that failed and not the archive being made.
  ExpectFailure(Run({"create", "x.tvk", "a.txt", "gone"}), "tvk: gone: File not found.");
  // A folder, in the window's words.
  ExpectFailure(Run({"create", "x.tvk", "a.txt", "."}),
                "tvk: .: Can't pack a folder: a packed file holds files only!");
  // One ending in a quote keeps its end.
  ExpectFailure(Run({"create", "--force", "a.txt", "a.txt"}),
                "tvk: a.txt: The packed file cannot be one of the files packed into it: 'a.txt'");
  // A failure that names no file of its own names the packed file.
  const std::vector<std::string> too_many(257, "a.txt");
  // One name is left off the list of 257, so 256 files are given: one more than the 255 that a
  // count of one byte can hold.
  std::vector<std::string> args = {"create", "x.tvk"};
  args.insert(args.end(), too_many.begin(), too_many.end() - 1);
  ExpectFailure(Run(args),
                "tvk: x.tvk: Too many files for one packed file: 256 given, 255 at most.");
  // An empty name is named too.
  ExpectFailure(Run({"list", ""}), "tvk: '': " + std::string(kEmptyPathFailure) + ".");
  // Only the start of the line is compared, so the test holds whatever reason follows the quoted
  // empty name.
  const ProgramResult unnamed = Run({"create", "", "a.txt"});
  EXPECT_EQ(unnamed.exit_code, 1);
  EXPECT_EQ(unnamed.err.rfind("tvk: '': ", 0), 0u) << unnamed.err;
  // None of the failed runs left an 'x.tvk' behind, not even those that had a good FILE before the
  // bad one, and the attempt to pack 'a.txt' into itself did not touch it.
  EXPECT_EQ(FolderContents(scratch_.path()), (Files{{"a.txt", "abc"}}));
  EXPECT_EQ(Run({"create", "x.tvk", "a.txt", "gone"}).out, "");
}

TEST_F(Tvk, OutputBeforeAFailureStays) {
  WriteFile("bad.tvk", std::string("\x02\x07\x08", 3) + "a.txt\\3abc" + "b.bin\\1x");
  ProgramResult result = Run({"list", "bad.tvk"});
  ExpectFailure(result, "tvk: bad.tvk: '1x' is not a valid integer value.");
  // Both names are out, as the bad size belongs to the second entry and is met after its name was
  // printed.
  EXPECT_EQ(result.out, "a.txt\nb.bin\n");

  const fs::path all = scratch_.MakeFolder("all");
  ExpectFailure(Run({"extract", "-C", "all", "bad.tvk"}),
                "tvk: bad.tvk: '1x' is not a valid integer value.");
  // The file for the second entry already exists when its size turns out to be bad, so an empty
  // 'b.bin' remains.
  EXPECT_EQ(FolderContents(all), (Files{{"a.txt", "abc"}, {"b.bin", ""}}));

  WriteFile("cut.tvk", std::string("\x02\x07\x07", 3) + "a.txt\\3abc" + "b.bin\\5ab");
  const fs::path here = scratch_.MakeFolder("here");
  fs::current_path(here);
  ExpectFailure(Run({"extract", "../cut.tvk", "1", "2", "1"}),
                "tvk: ../cut.tvk: Read beyond end of file.");
  // Here the size is a sound 5 but the data ends early: the 2 bytes that were there stay on disk.
  EXPECT_EQ(FolderContents(here), (Files{{"a.txt", "abc"}, {"b.bin", "ab"}}));
}

// The count is the packed file's first byte: a position past it is refused
// before any file is written or any data goes out, naming the position and
// the count.
TEST_F(Tvk, PositionsPastTheCountAreRefusedBeforeAnythingIsWritten) {
  WriteFile("p.tvk", kExampleBytes);
  WriteFile("one.tvk", PackedBytes({{"a.txt", "new"}}));
  WriteFile("none.tvk", std::string(1, '\0'));
  // An old file under the name that 'one.tvk' would unpack as position 1. If positions were
  // checked one by one while unpacking, "1 2" would replace it with 'new' before failing.
  WriteFile("a.txt", "old");
  scratch_.MakeFolder("d");
  // Taken after everything is set up, so that any difference later comes from the run.
  const Files before = FolderContents(scratch_.path());
  const std::string kPastTwo = "There is no entry at position 3: the packed file holds 2 entries.";
  // The position named is the first bad one as typed: "2 9 3" reports 9, although 3 is past the
  // count too and smaller. The wording also switches between "1 entry" and "0 entries".
  const struct {
    std::vector<std::string> args;
    std::string line;
  } kCases[] = {
      {{"extract", "p.tvk", "1", "3"}, "tvk: p.tvk: " + kPastTwo},
      {{"extract", "p.tvk", "3", "1"}, "tvk: p.tvk: " + kPastTwo},
      // The first past the count, as given.
      {{"extract", "-C", "d", "p.tvk", "2", "9", "3"},
       "tvk: p.tvk: There is no entry at position 9: the packed file holds 2 entries."},
      {{"extract", "-O", "p.tvk", "1", "3"}, "tvk: p.tvk: " + kPastTwo},
      {{"extract", "one.tvk", "1", "2"},
       "tvk: one.tvk: There is no entry at position 2: the packed file holds 1 entry."},
      {{"extract", "none.tvk", "1"},
       "tvk: none.tvk: There is no entry at position 1: the packed file holds 0 entries."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const ProgramResult result = Run(c.args);
    ExpectFailure(result, c.line);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FolderContents(scratch_.path()), before);
    EXPECT_TRUE(FolderContents(scratch_ / "d").empty());
  }
}

TEST_F(Tvk, ExtractRefusesNamesThatNameNoFileOrThePackedFile) {
  WriteFile("self.tvk", PackedBytes({{"ok", "1"}, {"self.tvk", "boom"}}));
  // Unlike a bad position, this is found when the entry's turn comes: 'ok' is already unpacked by
  // then and stays, as checked below.
  ExpectFailure(Run({"extract", "self.tvk"}),
                "tvk: self.tvk: The entry 'self.tvk' would overwrite the packed file itself.");
  // The packed file must still have its own bytes and not the "boom" of the entry.
  EXPECT_EQ(ReadFile("self.tvk"), PackedBytes({{"ok", "1"}, {"self.tvk", "boom"}}));
  EXPECT_EQ(ReadFile("ok"), "1");

  WriteFile("dots.tvk", PackedBytes({{"..", "up"}}));
  ExpectFailure(Run({"extract", "dots.tvk", "1"}),
                "tvk: ..: The entry '..' names no file that can be unpacked.");
}

TEST_F(Tvk, ExtractIntoAFolderThatCannotBeUsed) {
  WriteFile("p.tvk", kExampleBytes);
  WriteFile("file", "");
  const std::string kNoFolder = "No such folder: -C names the folder to unpack into.";
  const std::string kNotAFolder = "Not a folder: -C names the folder to unpack into.";
  ExpectFailure(Run({"extract", "-C", "nowhere", "p.tvk"}), "tvk: nowhere: " + kNoFolder);
  ExpectFailure(Run({"extract", "-C", "no/where", "p.tvk"}), "tvk: no/where: " + kNoFolder);
  ExpectFailure(Run({"extract", "-C", "file", "p.tvk"}), "tvk: file: " + kNotAFolder);
  // The folder is checked even with -O, which writes no file into it. The long spelling takes its
  // value after "=".
  ExpectFailure(Run({"extract", "--directory=file", "-O", "p.tvk"}), "tvk: file: " + kNotAFolder);
  // A folder named "" is none: it is not the current one.
  ExpectFailure(Run({"extract", "-C", "", "p.tvk"}), "tvk: '': Invalid filename.");
  ExpectFailure(Run({"extract", "-C", "", "-O", "p.tvk"}), "tvk: '': Invalid filename.");
  ExpectFailure(Run({"extract", "-C", "nowhere", "-O", "p.tvk"}), "tvk: nowhere: " + kNoFolder);
  // With -C the packed file is named as given, and found from where tvk
  // started.
  scratch_.MakeFolder("empty");
  // 'missing.tvk' is looked for from the starting folder, and its name in the message gets no part
  // of 'empty' in front.
  ExpectFailure(Run({"extract", "-C", "empty", "missing.tvk"}),
                "tvk: missing.tvk: File not found.");
  // An empty name stays empty, and fails as it does without -C.
  const ProgramResult unnamed = Run({"extract", ""});
  EXPECT_EQ(unnamed.exit_code, 1);
  // Expects the very line of the run without -C. The final line break is cut off because
  // ExpectFailure adds one.
  ExpectFailure(Run({"extract", "-C", "empty", ""}), unnamed.err.substr(0, unnamed.err.size() - 1));
  // An output file is named as the user finds it, with its folder.
  fs::create_directories(scratch_ / "taken" / "a.txt");
  // A folder already has the name of the output file, so opening it for writing fails with the
  // system's error for that.
  ExpectFailure(Run({"extract", "-C", "taken", "p.tvk"}),
                std::string("tvk: taken") + kFolderSeparator + "a.txt: " + kFolderAsFileLine);
  // The folder was given with its own "/" at the end, so no separator is added; the expected line
  // is therefore the same on both systems.
  ExpectFailure(Run({"extract", "-C", "taken/", "p.tvk", "1"}),
                "tvk: taken/a.txt: " + kFolderAsFileLine);

#ifndef _WIN32
  // No user to drop to on Windows.
  const fs::path closed = scratch_ / "closed";
  // Permission bits do not hold back root, so these two cases run as the unprivileged user. With
  // no permissions at all the folder cannot even be entered, but the line still names the output
  // file.
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::none);
  ExpectFailure(RunUnprivileged({"extract", "-C", "closed", "p.tvk"}),
                "tvk: closed/a.txt: File access denied.");
  const fs::path locked = scratch_ / "locked";
  fs::create_directory(locked);
  // Others may read and enter this folder but not write to it, so here it is the creation of
  // 'a.txt' that is refused.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  ExpectFailure(RunUnprivileged({"extract", "-C", "locked", "p.tvk"}),
                "tvk: locked/a.txt: File access denied.");
  EXPECT_TRUE(fs::is_empty(locked));
#endif
}

// An existing ARCHIVE is replaced only when it is a whole packed file (or
// empty): a FILE taken for the ARCHIVE by mistake stays as it was.
TEST_F(Tvk, CreateKeepsAnExistingFileThatIsNoPackedFile) {
  WriteFile("photo.jpg", "jpeg");
  // The first byte gives a count of 1 and the next, a space, would be a header length of 32. The
  // text thus begins like a packed file but does not hold together as one.
  const std::string kText = "\x01 a note that starts like a count of one\n";
  // The contents decide and not the name: 'NOTES.TVK' is kept and 'old.dat' is replaced. One byte
  // too few or one too many is enough for the file to be kept.
  const struct {
    std::string name, bytes;
    bool replaced;
  } kCases[] = {
      {"notes.txt", kText, false},
      {"NOTES.TVK", kText, false},
      {"cut.tvk", kExampleBytes.substr(0, kExampleBytes.size() - 1), false},
      {"trailing.tvk", kExampleBytes + "x", false},
      {"old.tvk", kExampleBytes, true},
      {"old.dat", kExampleBytes, true},
      {"empty.tvk", "", true},
  };
  const std::string packed = PackedBytes({{"photo.jpg", "jpeg"}});
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.bytes);
    const ProgramResult result = Run({"create", c.name, "photo.jpg"});
    if (c.replaced) {
      EXPECT_EQ(result.exit_code, 0) << result.err;
      EXPECT_EQ(ReadFile(c.name), packed);
    } else {
      ExpectFailure(result, "tvk: " + c.name +
                                ": It exists and is no packed file, so it is left as it is: "
                                "--force replaces it.");
      // Checked before the run with --force, which then replaces the same file.
      EXPECT_EQ(ReadFile(c.name), c.bytes);
      EXPECT_EQ(Run({"create", "--force", c.name, "photo.jpg"}).exit_code, 0);
      EXPECT_EQ(ReadFile(c.name), packed);
    }
  }
  EXPECT_EQ(ReadFile("photo.jpg"), "jpeg");
  // A new ARCHIVE needs no --force, whatever its name.
  EXPECT_EQ(Run({"create", "new.txt", "photo.jpg"}).exit_code, 0);
  EXPECT_EQ(ReadFile("new.txt"), packed);
}

TEST_F(Tvk, ExtractChoosesEntriesByNameOrByPosition) {
  WriteFile("p.tvk", PackedBytes({{"a.txt", "A1"},
                                  {"3", "three"},
                                  {"sub/b", "bee"},
                                  {"a.txt", "A2"},
                                  {"-dash", "D"},
                                  {"[x]", "X"}}));
  // Positions and names can meet: the entry named '3' is at position 2. So "3" gives "three" by
  // its name, while "03" names nothing and is position 3, "bee". Entries chosen twice, as by
  // "a.txt 1 4", come out once. Without --wildcards '[x]' is taken literally; with it the bracket
  // needs a backslash. '*' also matches across '/', since it picks 'sub/b', and '[!a-z]*' takes
  // '3', '-dash' and '[x]'.
  const struct {
    std::vector<std::string> args;  // after "extract -O"
    std::string out;
  } kCases[] = {
      // Every entry of the name, in file order.
      {{"p.tvk", "a.txt"}, "A1A2"},
      // Digits that name an entry choose it; others are a position.
      {{"p.tvk", "3"}, "three"},
      {{"p.tvk", "2"}, "three"},
      {{"p.tvk", "03"}, "bee"},
      {{"p.tvk", "sub/b", "1"}, "A1bee"},
      {{"p.tvk", "a.txt", "1", "4"}, "A1A2"},
      {{"--", "p.tvk", "-dash"}, "D"},
      {{"p.tvk", "[x]"}, "X"},
      {{"--wildcards", "p.tvk", "*.txt"}, "A1A2"},
      {{"--wildcards", "p.tvk", "sub/*", "?"}, "threebee"},
      {{"--wildcards", "p.tvk", "*"}, "A1threebeeA2DX"},
      {{"--wildcards", "p.tvk", "\\[x]"}, "X"},
      {{"--wildcards", "p.tvk", "[!a-z]*"}, "threeDX"},
      {{"--wildcards", "p.tvk", "3"}, "three"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The cases start after these two words, so a case may begin with '--' or '--wildcards'.
    std::vector<std::string> args = {"extract", "-O"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  // Into files: both entries of a name are kept, the later under a free name.
  const fs::path out = scratch_.MakeFolder("out");
  EXPECT_EQ(Run({"extract", "-C", "out", "p.tvk", "a.txt", "sub/b"}).exit_code, 0);
  // 'sub/b' loses its folder here as well, and 'a (2).txt' is the fourth entry of the packed file.
  EXPECT_EQ(FolderContents(out), (Files{{"a.txt", "A1"}, {"a (2).txt", "A2"}, {"b", "bee"}}));
}

TEST_F(Tvk, ExtractRefusesNamesThatChooseNothingBeforeWritingAnything) {
  WriteFile("p.tvk", kExampleBytes);
  // An argument that is not all digits, such as '+1' or '1x', is taken for a name and not for a
  // position. A good choice before a bad one changes nothing: "1 two" must not leave 'a.txt'
  // behind. Without --wildcards '*.txt' is a literal name, and a pattern that matches nothing has
  // its own wording.
  const struct {
    std::vector<std::string> args;
    std::string line;
  } kCases[] = {
      {{"extract", "p.tvk", "+1"}, "There is no entry named '+1'"},
      {{"extract", "p.tvk", "1x"}, "There is no entry named '1x'"},
      {{"extract", "p.tvk", ""}, "There is no entry named ''"},
      {{"extract", "p.tvk", "1", "two"}, "There is no entry named 'two'"},
      {{"extract", "p.tvk", "*.txt"}, "There is no entry named '*.txt'"},
      {{"extract", "-O", "--wildcards", "p.tvk", "*.zip"}, "No entry matches '*.zip'"},
      {{"extract", "p.tvk", "a.txt", "3"},
       "There is no entry at position 3: the packed file holds 2 entries."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const ProgramResult result = Run(c.args);
    ExpectFailure(result, "tvk: p.tvk: " + c.line);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FolderContents(scratch_.path()), (Files{{"p.tvk", kExampleBytes}}));
  }
}

// A damaged packed file still gives the entries before the damage by name.
TEST_F(Tvk, ExtractByNameFromADamagedPackedFile) {
  WriteFile("cut.tvk", std::string("\x02\x07\x07", 3) + "a.txt\\3abc" + "b.bin\\5ab");
  // 'a.txt' lies wholly before the cut in the data of 'b.bin', so the run succeeds although the
  // packed file as a whole is damaged.
  ProgramResult result = Run({"extract", "-O", "cut.tvk", "a.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "abc");
  // A name past the damage: the damage is what is said.
  result = Run({"extract", "-O", "cut.tvk", "c"});
  // With the rest of the file unreadable, it cannot be said that there is no entry 'c', so the
  // line reports the damage instead.
  ExpectFailure(result, "tvk: cut.tvk: Read beyond end of file.");
  EXPECT_EQ(result.out, "");
}

TEST_F(Tvk, TestReadsEveryEntryAndReportsTheFirstDamage) {
  // Read as a packed file at the end of this test: the letter 'a' is 97, a count that the two
  // bytes after it cannot satisfy.
  WriteFile("a.txt", "abc");
  // An empty `line` means that the file is sound. Cutting the last byte of kExampleBytes takes the
  // size of 'b.bin', but the name can still be given. A lone zero byte is sound with no entries,
  // whereas a file of no bytes lacks even the count.
  const struct {
    std::string name, bytes, line;
  } kCases[] = {
      {"p.tvk", kExampleBytes, ""},
      {"none.tvk", std::string(1, '\0'), ""},
      {"cut.tvk", kExampleBytes.substr(0, kExampleBytes.size() - 1),
       "Entry 2 'b.bin' is damaged: Read beyond end of file."},
      {"size.tvk", std::string("\x01\x07", 2) + "a.txt\\x",
       "Entry 1 'a.txt' is damaged: 'x' is not a valid integer value."},
      {"trailing.tvk", kExampleBytes + "xy",
       "2 bytes follow the last entry (2 'b.bin'), which ends at byte " +
           std::to_string(kExampleBytes.size()) + "."},
      {"empty.tvk", "", "The file is empty: it holds no entry count: Read beyond end of file."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.bytes);
    const ProgramResult result = Run({"test", c.name});
    EXPECT_EQ(result.out, "");
    if (c.line.empty()) {
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(result.err, "");
    } else {
      ExpectFailure(result, "tvk: " + c.name + ": " + c.line);
    }
  }
  // A file that cannot be opened gets the plain message, without the wording for damage.
  ExpectFailure(Run({"test", "missing.tvk"}), "tvk: missing.tvk: File not found.");
  // A file that is no packed file fails somewhere.
  EXPECT_EQ(Run({"test", "a.txt"}).exit_code, 1);
}

#ifndef _WIN32
// A current folder deeper than PATH_MAX, built and removed by descriptors
// since no path reaches it: -C works there as the current folder does, for
// tvk never needs the current folder's path.
TEST_F(Tvk, ExtractIntoAFolderBelowACurrentFolderOfAnyDepth) {
  // 200 characters stay below the usual limit of 255 for a single name; it is the whole path that
  // has to grow too long.
  const std::string name(200, 'd');
  // Holds one open descriptor per level, from the scratch folder at the front to the deepest
  // folder at the back. The removal at the end needs them all.
  std::vector<int> levels = {::open(scratch_.path().c_str(), O_RDONLY | O_DIRECTORY)};
  ASSERT_GE(levels.back(), 0);
  // Each level adds 201 bytes to the path, the name and a separator. With a PATH_MAX of 4096, 20
  // levels make 4020 and the loop goes on; 21 make 4221 and it stops.
  while ((levels.size() - 1) * (name.size() + 1) <= PATH_MAX) {
    ASSERT_EQ(::mkdirat(levels.back(), name.c_str(), 0777), 0);
    levels.push_back(::openat(levels.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(levels.back(), 0);
  }
  const int deep = levels.back();
  const int packed = ::openat(deep, "p.tvk", O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(packed, 0);
  ASSERT_EQ(::write(packed, kExampleBytes.data(), kExampleBytes.size()),
            static_cast<ssize_t>(kExampleBytes.size()));
  ::close(packed);
  ASSERT_EQ(::mkdirat(deep, "o", 0777), 0);
  // Entered by descriptor, since the full path would be too long for chdir. tvk is then started
  // with this as its current folder.
  ASSERT_EQ(::fchdir(deep), 0);
  // Reads a file relative to the deepest folder. The marker "<missing>" keeps a file that could
  // not be opened apart from an empty one, which matters for 'b.bin'.
  const auto read_at = [deep](const char* path) {
    std::string bytes = "<missing>";
    const int fd = ::openat(deep, path, O_RDONLY);
    if (fd < 0) return bytes;
    bytes.clear();
    char block[64];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
      bytes.append(block, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
  };

  for (const auto& args :
       std::vector<std::vector<std::string>>{{"extract", "-C", "o", "p.tvk"},
                                             {"extract", "p.tvk"},
                                             {"extract", "-C", "o", "p.tvk", "1"}}) {
    // The three runs have 4, 2 and 5 arguments, so the number is enough to tell which one failed.
    SCOPED_TRACE(args.size());
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(read_at("o/a.txt"), "abc");
  EXPECT_EQ(read_at("o/b.bin"), "");
  EXPECT_EQ(read_at("a.txt"), "abc");

  ::fchdir(levels.front());
  // The files go first, as a folder must be empty before it can be removed.
  for (const char* file : {"o/a.txt", "o/b.bin", "a.txt", "b.bin", "p.tvk"})
    ::unlinkat(deep, file, 0);
  ::unlinkat(deep, "o", AT_REMOVEDIR);
  // Works from the deepest level upwards, removing each folder through the descriptor of its
  // parent. Index 0 is the scratch folder itself, which is closed but not removed.
  for (std::size_t k = levels.size() - 1; k > 0; --k) {
    ::close(levels[k]);
    EXPECT_EQ(::unlinkat(levels[k - 1], name.c_str(), AT_REMOVEDIR), 0);
  }
  ::close(levels.front());
}

TEST_F(Tvk, ReadOnlyFilesArePackedListedAndUnpacked) {
  // Nobody may write. The steps below run unprivileged because root could open these files for
  // writing anyway, and a needless request for write access would go unnoticed.
  constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  WriteFile("a.txt", "abc");
  WriteFile("b.bin", "");
  fs::permissions("a.txt", kReadOnly);
  fs::permissions("b.bin", kReadOnly);
  ProgramResult result = RunUnprivileged({"create", "p.tvk", "a.txt", "b.bin"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReadFile("p.tvk"), kExampleBytes);

  // Now the packed file is read-only as well, so list and extract must manage with read access
  // alone.
  fs::permissions("p.tvk", kReadOnly);
  result = RunUnprivileged({"list", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "a.txt\nb.bin\n");

  const fs::path out = scratch_.MakeFolder("out");
  result = RunUnprivileged({"extract", "-C", "out", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(FolderContents(out), (Files{{"a.txt", "abc"}, {"b.bin", ""}}));

  WriteFile("private.tvk", kExampleBytes);
  // The counterpart: without read permission the same command has to fail, which also shows that
  // the runs above really were bound by the permission bits.
  fs::permissions("private.tvk", fs::perms::none);
  ExpectFailure(RunUnprivileged({"list", "private.tvk"}), "tvk: private.tvk: File access denied.");
}
#endif

}  // namespace
}  // namespace tarvok::testing
