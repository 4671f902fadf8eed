// tvk in pipelines, run by the shell through real pipes: packed files written
// to standard output and read from standard input, entry sizes, entries to
// standard output, and standard output on a terminal.
#include <fcntl.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/as_user.h"
#include "tests/support/cannot_run.h"
#include "tests/support/damaged_files.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using Files = std::map<std::string, std::string>;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What tvk printed on a terminal, and the rest of its result.
struct TerminalResult {
  int exit_code = -1;
  std::string terminal;
  std::string err;  // the stream that went to a file
};

class TvkPipes : public InScratchFolder {
 protected:
  // Runs a shell command line in which "tvk" is the program under test.
  ProgramResult Shell(const std::string& line) {
    return RunProgram("/bin/sh", {"-c", "tvk() { " + Quoted(TVK_PROGRAM) + " \"$@\"; }; " + line});
  }

  // Runs tvk with one of its streams, standard output or standard error, on
  // a terminal in raw mode, so that the bytes arrive as written; the other
  // stream goes to a file.
  TerminalResult OnTerminal(const std::vector<std::string>& args, int shown = STDOUT_FILENO) {
    return Run(TVK_PROGRAM, args, shown);
  }

  // The same for a shell command line in which "tvk" is the program under test.
  TerminalResult ShellOnTerminal(const std::string& line, int shown) {
    return Run("/bin/sh", {"-c", "tvk() { " + Quoted(TVK_PROGRAM) + " \"$@\"; }; " + line}, shown);
  }

  TerminalResult Run(const char* program, const std::vector<std::string>& args, int shown) {
    TerminalResult result;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "no terminal";
      return result;
    }
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    std::FILE* err = std::tmpfile();
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(slave, shown);
      ::dup2(::fileno(err), shown == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO);
      ::close(master);
      ::close(slave);
      ::execv(program, argv.data());
      ::_exit(127);
    }
    ::close(slave);
    // Read while tvk runs, so that it never waits on a full terminal; once
    // its end is closed, the read fails.
    char block[4096];
    for (;;) {
      const ssize_t got = ::read(master, block, sizeof block);
      if (got > 0)
        result.terminal.append(block, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR)
        break;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(master);
    std::fseek(err, 0, SEEK_SET);
    for (int c; (c = std::fgetc(err)) != EOF;) result.err += static_cast<char>(c);
    std::fclose(err);
    return result;
  }

  void WriteSources() {
    WriteFile("a", "abc");
    // Every byte value, the separator among them, and more than fits in one
    // pipe buffer.
    WriteFile("b", PatternBytes(200 * 1024 + 7, 5));
  }
};

TEST_F(TvkPipes, RoundTrips) {
  WriteSources();
  const std::string b = ReadFile("b");
  ProgramResult result = Shell("tvk create p.tvk a b && tvk create - a b > s.tvk");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(ReadFile("s.tvk"), ReadFile("p.tvk"));

  scratch_.MakeFolder("d");
  result = Shell("tvk create - a b | tvk extract -C d -");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(FolderContents(scratch_ / "d"), (Files{{"a", "abc"}, {"b", b}}));

  result = Shell("tvk create - a b | tvk list -l -");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "3 a\n" + std::to_string(b.size()) + " b\n");
  EXPECT_EQ(result.err, "");

  result = Shell("tvk extract -O p.tvk 2 | cmp - b");
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.out + result.err, "");

  // Positions in any order, each once, in file order; -C with -O makes no file.
  scratch_.MakeFolder("none");
  result = Shell("cat p.tvk | tvk extract -C none -O - 2 1 2");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "abc" + b);
  EXPECT_TRUE(FolderContents(scratch_ / "none").empty());
  result = Shell("cat p.tvk | tvk extract -O -");
  EXPECT_EQ(result.out, "abc" + b);

  scratch_.MakeFolder("e");
  result = Shell("cat p.tvk | tvk extract -C e - 2");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(FolderContents(scratch_ / "e"), (Files{{"b", b}}));
}

// An entry of more than a copy block, at an offset that no page boundary
// meets, through every kind of source and sink the copy tells apart: a file
// into a file, a file given as standard input, a pipe, standard output as a
// file, one opened to append, and a pipe. Each way gives the same bytes.
TEST_F(TvkPipes, LargeEntriesThroughEveryKindOfSourceAndSink) {
  WriteFile("a", "abc");
  WriteFile("big", PatternBytes(3 * 1024 * 1024 + 7, 11));
  const std::string big = ReadFile("big");
  ProgramResult result = Shell(
      "tvk create p.tvk a big && tvk create - a big > s.tvk && tvk create - a big | cat > c.tvk");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReadFile("s.tvk"), ReadFile("p.tvk"));
  EXPECT_EQ(ReadFile("c.tvk"), ReadFile("p.tvk"));
  EXPECT_EQ(ReadFile("p.tvk").substr(ReadFile("p.tvk").size() - big.size()), big);

  const Files both{{"a", "abc"}, {"big", big}};
  const std::vector<std::pair<std::string, Files>> cases = {
      {"tvk extract -C d p.tvk", both},
      {"tvk extract -C d - < p.tvk", both},
      {"cat p.tvk | tvk extract -C d -", both},
      {"tvk extract -O p.tvk 2 > d/big", {{"big", big}}},
      {"printf xy > d/big && tvk extract -O p.tvk 2 >> d/big", {{"big", "xy" + big}}},
      {"tvk extract -O p.tvk 2 | cat > d/big", {{"big", big}}},
      {"cat p.tvk | tvk extract -O - 2 > d/big", {{"big", big}}},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    scratch_.MakeFolder("d");
    result = Shell(line);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(FolderContents(scratch_ / "d"), expected);
    fs::remove_all(scratch_ / "d");
  }
}

// A packed file named by a path that is a FIFO or a character device is read
// as a stream, as "-" is: the same output, failures naming the path.
TEST_F(TvkPipes, FifosAndDevicesAreReadAsStreams) {
  WriteSources();
  ASSERT_EQ(Shell("tvk create p.tvk a b").exit_code, 0);
  WriteFile("cut.tvk", ReadFile("p.tvk").substr(0, 20));
  const std::string b = ReadFile("b");
  const std::string sizes = "3 a\n" + std::to_string(b.size()) + " b\n";
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  const struct {
    const char* line;  // run by bash
    int exit_code;
    std::string out;
    std::string err;
    Files unpacked;  // into d/
  } kCases[] = {
      {"tvk list -l <(cat p.tvk)", 0, sizes, "", {}},
      {"cat p.tvk | tvk list -l /dev/stdin", 0, sizes, "", {}},
      {"cat p.tvk | tvk list /dev/fd/0", 0, "a\nb\n", "", {}},
      {"tvk extract -O <(cat p.tvk) 2 1", 0, "abc" + b, "", {}},
      {"cat p.tvk | tvk extract -C d /dev/stdin", 0, "", "", {{"a", "abc"}, {"b", b}}},
      {"tvk extract -C d <(cat p.tvk) 2", 0, "", "", {{"b", b}}},
      // A FIFO without a writer yet is waited for.
      {"{ sleep 1; cat p.tvk > fifo; } & tvk list -l fifo", 0, sizes, "", {}},
      {"cat cut.tvk | tvk list /dev/stdin",
       1,
       "a\nb\n",
       "tvk: /dev/stdin: Read beyond end of file.\n",
       {}},
      {"tvk list /dev/null", 1, "", "tvk: /dev/null: Read beyond end of file.\n", {}},
      {"cat p.tvk | tvk extract -C d /dev/stdin 1 3",
       1,
       "",
       "tvk: /dev/stdin: There is no entry at position 3: the packed file holds 2 entries.\n",
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const fs::path d = scratch_.MakeFolder("d");
    const ProgramResult result =
        RunProgram("/bin/bash", {"-c", "tvk() { " + Quoted(TVK_PROGRAM) + " \"$@\"; }; " + c.line});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(FolderContents(d), c.unpacked);
    fs::remove_all(d);
  }
}

// Standard output that cannot be written fails the command with one line,
// also for the help and the version. A standard stream closed at start is
// none: what is meant for it fails, and goes into no file that tvk opens.
TEST_F(TvkPipes, FailuresOfStandardStreams) {
  WriteFile("p.tvk", PackedBytes({{"a.txt", "abc"}, {"b.bin", "12"}}));
  WriteFile("rw.tvk", ReadFile("p.tvk"));
  const std::string kFull = "tvk: -: Disk full.\n";
  const std::string kClosed = "tvk: -: I/O error 9 (Bad file descriptor).\n";
  const struct {
    const char* line;
    std::string err;
  } kCases[] = {
      {"tvk --help > /dev/full", kFull},
      {"tvk -h > /dev/full", kFull},
      {"tvk --version > /dev/full", kFull},
      {"tvk list p.tvk > /dev/full", kFull},
      {"tvk extract -O p.tvk 1 > /dev/full", kFull},
      {"tvk create - p.tvk > /dev/full", kFull},
      {"tvk --version >&-", kClosed},
      {"tvk list p.tvk >&-", kClosed},
      {"tvk extract -O p.tvk >&-", kClosed},
      {"tvk extract -O - 1 <>rw.tvk >&-", kClosed},
      {"tvk list - <&-", kClosed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const ProgramResult result = Shell(std::string(c.line) + " 2>e.txt");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile("e.txt"), c.err);
  }
  EXPECT_EQ(ReadFile("rw.tvk"), ReadFile("p.tvk"));
  // Standard error closed: the failure still ends the command.
  scratch_.MakeFolder("d");
  EXPECT_EQ(Shell("tvk extract -C d p.tvk 3 2>&-").exit_code, 1);
  EXPECT_EQ(FolderContents(scratch_ / "d"), Files{});
  EXPECT_EQ(ReadFile("p.tvk"), ReadFile("rw.tvk"));
}

// A write to standard output that the system refuses fails in the words the
// engine has for that refusal, naming standard output "-" as the engine names
// streams: here a memory file sealed against writing refuses with EPERM.
TEST_F(TvkPipes, AStandardOutputThatRefusesWritesFailsInTheEnginesWords) {
  WriteFile("p.tvk", PackedBytes({{"a.txt", "abc"}, {"b.bin", "12"}}));
  const int sealed = ::memfd_create("sealed output", MFD_ALLOW_SEALING);
  if (sealed < 0) TARVOK_CANNOT_RUN("no memory file here: " << std::strerror(errno));
  ASSERT_EQ(::fcntl(sealed, F_ADD_SEALS, F_SEAL_WRITE), 0) << std::strerror(errno);
  const std::string to_sealed = " >&" + std::to_string(sealed) + " 2>e.txt";
  for (const std::string line : {"tvk list p.tvk", "tvk list -l p.tvk", "tvk --version"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Shell(line + to_sealed).exit_code, 1);
    EXPECT_EQ(ReadFile("e.txt"), "tvk: -: File access denied.\n");
  }
  ::close(sealed);
}

TEST_F(TvkPipes, CreateToAPipeFailsWithoutATemporaryFile) {
  WriteSources();
  const ProgramResult result = Shell("tvk create - a gone | wc -c");
  EXPECT_EQ(result.out, "0\n");
  EXPECT_EQ(result.err, "tvk: gone: File not found.\n");
  EXPECT_EQ(FolderContents(scratch_.path()).size(), 2u);
  EXPECT_EQ(Shell("tvk create - a gone > /dev/null").exit_code, 1);
}

// The damaged packed files of the engine's tests give through a pipe what
// they give from disk: the same output, lines on standard error (naming "-"
// instead of the path), exit codes and files.
TEST_F(TvkPipes, DamagedFilesThroughAPipe) {
  for (const Damage& damage : DamagedFiles()) {
    // Each form with the entry whose position it names, if it names one.
    std::vector<std::pair<std::string, const Damage::EntryOutcome*>> forms = {
        {"list", nullptr}, {"list -l", nullptr}, {"extract", nullptr}, {"extract -O", nullptr}};
    for (const Damage::EntryOutcome& entry : damage.entries) {
      const std::string position = std::to_string(entry.position);
      forms.push_back({"extract ARCHIVE " + position, &entry});
      forms.push_back({"extract -O ARCHIVE " + position, &entry});
    }
    for (const auto& [form, entry] : forms) {
      SCOPED_TRACE(damage.name + ": tvk " + form);
      const fs::path folder = scratch_.MakeFolder("case");
      WriteFile(folder / "damaged.tvk", damage.packed);
      const fs::path disk = scratch_.MakeFolder("case/disk");
      const fs::path pipe = scratch_.MakeFolder("case/pipe");
      const std::string command =
          form.find("ARCHIVE") == std::string::npos ? form + " ARCHIVE" : form;
      fs::current_path(disk);
      const ProgramResult from_disk =
          Shell("tvk " + Replaced(command, "ARCHIVE", "../damaged.tvk"));
      fs::current_path(pipe);
      const ProgramResult from_pipe =
          Shell("cat ../damaged.tvk | tvk " + Replaced(command, "ARCHIVE", "-"));
      fs::current_path(scratch_.path());
      EXPECT_EQ(from_pipe.exit_code, from_disk.exit_code);
      EXPECT_EQ(from_pipe.out, from_disk.out);
      EXPECT_EQ(from_pipe.err, Replaced(from_disk.err, "../damaged.tvk: ", "-: "));
      EXPECT_EQ(FolderContents(pipe), FolderContents(disk));
      // And what the engine's tests expect of the routines beneath.
      const std::optional<std::string>& failure = form.rfind("list", 0) == 0 ? damage.list_failure
                                                  : entry                    ? entry->failure
                                                                             : damage.all_failure;
      // Without positions -O serves every entry as it would a chosen one.
      if (form != "extract -O") {
        EXPECT_EQ(from_pipe.exit_code, failure ? 1 : 0);
      }
      if (form == "extract") {
        EXPECT_EQ(FolderContents(pipe), damage.all_files);
      }
      const bool to_output = form.rfind("extract -O", 0) == 0;
      if (entry && !to_output) {
        EXPECT_EQ(FolderContents(pipe), entry->files);
      }
      if (entry && to_output) {
        EXPECT_EQ(from_pipe.out, entry->files.empty() ? "" : entry->files.begin()->second);
      }
      fs::remove_all(folder);
    }
  }
}

TEST_F(TvkPipes, CreateRefusesATerminal) {
  WriteSources();
  const TerminalResult result = OnTerminal({"create", "-", "a", "b"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.terminal, "");
  EXPECT_EQ(result.err,
            "tvk: -: Standard output is a terminal: redirect it to a file or a pipe for the "
            "packed file.\n");
}

TEST_F(TvkPipes, NamesAreEscapedOnATerminal) {
  WriteFile("p.tvk", PackedBytes({{"red\x1B[31m", "abc"}, {"two\nlines", ""}}));
  TerminalResult result = OnTerminal({"list", "-l", "p.tvk"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.terminal, "3 red\\x1B[31m\n0 two\\x0Alines\n");
  result = OnTerminal({"list", "p.tvk"});
  EXPECT_EQ(result.terminal, "red\\x1B[31m\ntwo\\x0Alines\n");
  // Into a pipe, the names go as stored.
  EXPECT_EQ(Shell("tvk list -l p.tvk | cat").out, "3 red\x1B[31m\n0 two\nlines\n");
  // Entry data goes to a terminal as it stands.
  result = OnTerminal({"extract", "-O", "p.tvk"});
  EXPECT_EQ(result.terminal, "abc");
}

// The packed file arrives in two parts with a pause between, so that the
// copying of its entry outlasts the second for which no progress is drawn.
constexpr const char* kSlowPipe =
    "{ head -c 100000 p.tvk; sleep 1.3; tail -c +100001 p.tvk; } | tvk extract -C d -";

class SlowPipe : public TvkPipes {
 protected:
  // One entry large enough to be copied in several blocks, and the folder
  // it is unpacked into; returns the entry's data.
  std::string WriteSlowPipeSource() {
    std::string big = PatternBytes(3 * 1024 * 1024, 7);
    WriteFile("p.tvk", PackedBytes({{"big.bin", big}}));
    scratch_.MakeFolder("d");
    return big;
  }
};

TEST_F(SlowPipe, ProgressIsDrawnOnATerminalAndClearedAtTheEnd) {
  const std::string big = WriteSlowPipeSource();
  const TerminalResult result = ShellOnTerminal(kSlowPipe, STDERR_FILENO);
  ASSERT_EQ(result.exit_code, 0) << result.terminal;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile("d/big.bin"), big);
  // Every drawing starts over the last one; the last clears the line.
  EXPECT_EQ(result.terminal.rfind("\r\033[K", 0), 0u) << result.terminal;
  EXPECT_NE(result.terminal.find(" MiB  big.bin"), std::string::npos) << result.terminal;
  ASSERT_GE(result.terminal.size(), 4u);
  EXPECT_EQ(result.terminal.substr(result.terminal.size() - 4), "\r\033[K");
}

TEST_F(SlowPipe, ProgressNeverGoesIntoAFileOrAPipe) {
  const std::string big = WriteSlowPipeSource();
  const ProgramResult result = Shell(std::string(kSlowPipe) + " 2>e.txt");
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(ReadFile("e.txt"), "");
  EXPECT_EQ(ReadFile("d/big.bin"), big);
  fs::remove("d/big.bin");
  // Standard error into a pipe.
  const ProgramResult piped = Shell(std::string(kSlowPipe) + " 2>&1 | cat");
  ASSERT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(ReadFile("d/big.bin"), big);
}

// A stream is read once: its entries are chosen by position only, and tvk
// test reads it through to its end as it reads a file.
TEST_F(TvkPipes, StreamsTakePositionsAndAreTestedWhole) {
  WriteSources();
  ProgramResult result = Shell("tvk create - a b | tvk extract -O - 1");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "abc");
  result = Shell("tvk create - a b | tvk extract -O - a");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "tvk: -: Entries are chosen by name in a packed file on a disk only; from a stream, "
            "by position: 'a'\n");

  result = Shell("tvk create - a b | tvk test -");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  const std::string packed_size =
      std::to_string(PackedBytes({{"a", "abc"}, {"b", ReadFile("b")}}).size());
  result = Shell("{ tvk create - a b; printf xyz; } | tvk test -");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "tvk: -: 3 bytes follow the last entry (2 'b'), which ends at byte " +
                            packed_size + ".\n");
  result = Shell("tvk create - a b | head -c 100 | tvk test -");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "tvk: -: Entry 2 'b' is damaged: Read beyond end of file.\n");
}

}  // namespace
}  // namespace tarvok::testing
