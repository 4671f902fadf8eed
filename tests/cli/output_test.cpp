// The lines tvk writes on standard error: the failure line for any exception,
// and the progress line.
#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "cli/failure_line.h"
#include "cli/progress_line.h"
#include "engine/errors.h"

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

}  // namespace
}  // namespace tvk
