// The lines tvk writes on standard error: the failure line for any exception,
// and the progress line.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/failure_line.h"
#include "cli/progress_line.h"
#include "cli/system_error_text.h"
#include "engine/errors.h"
#include "engine/system_words.h"

namespace tvk {
namespace {

using namespace std::string_literals;

template <typename Failure>
std::string LineFor(Failure failure) {
  return FailureLine(std::make_exception_ptr(failure));
}

TEST(FailureLine, OneLineForEveryKindOfFailure) {
  EXPECT_EQ(LineFor(tarvok::EInOutError("File not found", 2, "p.tvk")),
            "tvk: p.tvk: File not found.\n");
  EXPECT_EQ(LineFor(tarvok::ERefused("The entry '..' names no file that can be unpacked")),
            "tvk: The entry '..' names no file that can be unpacked.\n");
  EXPECT_EQ(LineFor(tarvok::EOutOfMemory()), "tvk: Out of memory.\n");
  EXPECT_EQ(LineFor(tarvok::EAbort()), "");
  // Failures from outside the engine end in one line too.
  EXPECT_EQ(LineFor(std::bad_alloc()), "tvk: Out of memory.\n");
  EXPECT_EQ(LineFor(std::runtime_error("something broke")), "tvk: something broke.\n");
  EXPECT_EQ(LineFor(42), "tvk: Unknown failure.\n");
  EXPECT_EQ(LineFor("a C string"), "tvk: Unknown failure.\n");
}

// The file a failure is about: its own, or else the packed file that the
// command works on; an empty name is shown, as ''.
TEST(FailureLine, NamesTheFileTheFailureIsAbout) {
  const std::optional<std::string> about = "p.tvk";
  const auto line = [&](auto failure) {
    return FailureLine(std::make_exception_ptr(failure), about);
  };
  EXPECT_EQ(line(tarvok::EInOutError("File not found", 2, "a.txt")),
            "tvk: a.txt: File not found.\n");
  EXPECT_EQ(line(tarvok::EInOutError("File not found", 2, "")), "tvk: '': File not found.\n");
  EXPECT_EQ(LineFor(tarvok::EInOutError("File not found", 2, "")), "tvk: '': File not found.\n");
  EXPECT_EQ(line(tarvok::EConvertError("'1x' is not a valid integer value")),
            "tvk: p.tvk: '1x' is not a valid integer value.\n");
  EXPECT_EQ(line(tarvok::ERefused("Too many files")), "tvk: p.tvk: Too many files.\n");
  EXPECT_EQ(line(tarvok::ERefused("File too large", "big.bin")), "tvk: big.bin: File too large.\n");
  EXPECT_EQ(line(std::bad_alloc()), "tvk: p.tvk: Out of memory.\n");
  EXPECT_EQ(line(tarvok::EAbort()), "");
  EXPECT_EQ(FailureLine(std::make_exception_ptr(tarvok::EConvertError("'' is not")), std::string()),
            "tvk: '': '' is not.\n");
}

// "I/O error N" says what N is in the system's words; a full disk reads as
// a write cut short does. Other messages stay as they are.
TEST(FailureLine, ExplainsSystemErrorCodes) {
  for (const int code : {5, 13, 21, 22}) {
    const std::string description = tarvok::io::SystemWords(code);
    SCOPED_TRACE(code);
    EXPECT_FALSE(description.empty());
    const std::string message = "I/O error " + std::to_string(code);
    EXPECT_EQ(LineFor(tarvok::EInOutError(message, code, "f")),
              "tvk: f: " + message + " (" + description + ").\n");
  }
#ifndef _WIN32
  EXPECT_EQ(LineFor(tarvok::EInOutError("I/O error 21", 21, "od/a.txt")),
            "tvk: od/a.txt: I/O error 21 (Is a directory).\n");
  const int kDiskFullCodes[] = {ENOSPC, EDQUOT};
#else
  const int kDiskFullCodes[] = {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL};
#endif
  for (const int code : kDiskFullCodes)
    EXPECT_EQ(LineFor(tarvok::EInOutError("I/O error " + std::to_string(code), code, "-")),
              "tvk: -: Disk full.\n");
  EXPECT_EQ(LineFor(tarvok::EInOutError("Disk full", 0, "a.txt")), "tvk: a.txt: Disk full.\n");
  // Only the engine's own "I/O error N" with its code.
  EXPECT_EQ(LineFor(tarvok::EInOutError("File access denied", 13, "f")),
            "tvk: f: File access denied.\n");
  EXPECT_EQ(LineFor(tarvok::EInOutError("I/O error 21", 0, "f")), "tvk: f: I/O error 21.\n");
  EXPECT_EQ(LineFor(std::runtime_error("I/O error 21")), "tvk: I/O error 21.\n");
}

// A failure with a cause nested in it tells both, as the windows do, and
// names the file that the failure or else its cause is about.
TEST(FailureLine, TellsTheCauseOfAFailure) {
  const auto line = [](auto outer, auto cause) {
    try {
      try {
        throw cause;
      } catch (...) {
        std::throw_with_nested(outer);
      }
    } catch (...) {
      return FailureLine(std::current_exception(), "p.tvk"s);
    }
    return std::string();
  };
  EXPECT_EQ(line(tarvok::ERefused("Can't pack", "b.txt"), tarvok::EInOutError("Disk full", 0, "a")),
            "tvk: b.txt: Can't pack: Disk full.\n");
  EXPECT_EQ(line(tarvok::Exception("Can't pack"), tarvok::EInOutError("File not found", 2, "a")),
            "tvk: a: Can't pack: File not found.\n");
  EXPECT_EQ(line(tarvok::Exception("Can't list"), tarvok::EConvertError("'\x1B\0'"s)),
            "tvk: p.tvk: Can't list: '\\x1B\\x00'\n");
  EXPECT_EQ(line(tarvok::Exception("Can't pack"), tarvok::EAbort()), "");
}

TEST(FailureLine, ShowsTheWholeMessageAndPathPrintable) {
  EXPECT_EQ(LineFor(tarvok::EConvertError("'\x1B[2J' is not a valid integer value")),
            "tvk: '\\x1B[2J' is not a valid integer value.\n");
  // Past a NUL byte; the full stop follows the message's own last byte.
  EXPECT_EQ(LineFor(tarvok::EConvertError("'1x\0ab' is not a valid integer value"s)),
            "tvk: '1x\\x00ab' is not a valid integer value.\n");
  EXPECT_EQ(LineFor(tarvok::EConvertError("'\x01'")), "tvk: '\\x01'\n");
  EXPECT_EQ(LineFor(tarvok::EInOutError("Read beyond end of file", 0, "new\nline\xFF.tvk")),
            "tvk: new\\x0Aline\\xFF.tvk: Read beyond end of file.\n");
  EXPECT_EQ(LineFor(std::runtime_error("bell\a")), "tvk: bell\\x07\n");
}

TEST(ProgressText, DrawsOverTheLastLineWithTheNamePrintable) {
  EXPECT_EQ(ProgressText("big.bin", 1048576, 4194304), "\r\033[K 25%  1.0 / 4.0 MiB  big.bin");
  EXPECT_EQ(ProgressText("caf\xC3\xA9", 1048576, 0), "\r\033[K1.0 MiB  caf\xC3\xA9");
  EXPECT_EQ(ProgressText("\x1B]0;owned\a\r", 3, 6),
            "\r\033[K 50%  0.0 / 0.0 MiB  \\x1B]0;owned\\x07\\x0D");
}

// A progress line drawn into a file, by a clock the test sets.
class ProgressLineTest : public testing::Test {
 protected:
  ~ProgressLineTest() override { std::fclose(stream_); }

  ProgressLine::Screen Screen(bool terminal) {
    return {stream_, terminal, [this] { return now_; }};
  }

  void At(int milliseconds, const ProgressLine& line, std::uint64_t done) {
    now_ = start_ + std::chrono::milliseconds(milliseconds);
    line.monitor().report("big.bin", done, 4194304);
  }

  std::string Drawn() {
    std::fflush(stream_);
    std::string text;
    std::rewind(stream_);
    for (int c; (c = std::fgetc(stream_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

  std::FILE* stream_ = std::tmpfile();
  const ProgressLine::Clock::time_point start_{std::chrono::hours(5)};
  ProgressLine::Clock::time_point now_ = start_;
};

TEST_F(ProgressLineTest, DrawnOnATerminalAfterASecondAtMostTenTimesASecondThenCleared) {
  {
    const ProgressLine line(Screen(true));
    ASSERT_TRUE(line.monitor().report);
    At(999, line, 1048576);
    EXPECT_EQ(Drawn(), "");
    At(1000, line, 2097152);
    At(1099, line, 2621440);
    At(1100, line, 3145728);
    EXPECT_EQ(Drawn(), ProgressText("big.bin", 2097152, 4194304) +
                           ProgressText("big.bin", 3145728, 4194304));
  }
  EXPECT_EQ(Drawn(), ProgressText("big.bin", 2097152, 4194304) +
                         ProgressText("big.bin", 3145728, 4194304) + "\r\033[K");
}

TEST_F(ProgressLineTest, WorkDoneWithinASecondLeavesNothing) {
  {
    const ProgressLine line(Screen(true));
    At(0, line, 1);
    At(500, line, 2);
    At(999, line, 3);
  }
  EXPECT_EQ(Drawn(), "");
}

TEST_F(ProgressLineTest, NeverDrawnWhereThereIsNoTerminal) {
  {
    const ProgressLine line(Screen(false));
    // The engine gets no report to call, however long the work runs.
    EXPECT_FALSE(line.monitor().report);
    now_ = start_ + std::chrono::hours(1);
  }
  EXPECT_EQ(Drawn(), "");
}

}  // namespace
}  // namespace tvk
