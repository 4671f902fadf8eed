// Checking a packed file whole: the first damage by entry position and name,
// and bytes after the last entry, from a file (data read or sought past) and
// from a pipe alike.
#include "engine/verify.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/file_io.h"
#include "tests/engine/support/pipe.h"
#include "tests/support/damaged_files.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;

// The failure's message with its causes, or nothing.
template <typename Work>
std::optional<std::string> CheckFailure(Work&& work) {
  try {
    work();
  } catch (const ERefused& refusal) {
    return MessageWithCauses(refusal);
  }
  return std::nullopt;
}

const std::string kWhole = PackedBytes({{"a.txt", "abc"}, {"b.bin", ""}, {"sub/c", "hello"}});

TEST(CheckPackedFile, FindsTheFirstDamageAndBytesAfterTheLastEntry) {
  const struct {
    const char* what;
    std::string bytes;
    std::optional<std::string> failure;
  } kCases[] = {
      {"whole", kWhole, std::nullopt},
      {"no entries", "\0"s, std::nullopt},
      {"empty", "", "The file is empty: it holds no entry count: Read beyond end of file"},
      {"cut in the header lengths", "\x03\x07"s,
       "The table of header lengths is damaged: Read beyond end of file"},
      {"cut before a separator", kWhole.substr(0, 4 + 10 + 3),
       "Entry 2 is damaged: Read beyond end of file"},
      {"cut in the size text", "\x01\x08"s + "a.txt\\1",
       "Entry 1 'a.txt' is damaged: Read beyond end of file"},
      {"size text not a number", "\x02\x07\x07"s + "a.txt\\0" + "b.bin\\x",
       "Entry 2 'b.bin' is damaged: 'x' is not a valid integer value"},
      // A header length that leaves no room for the size text.
      {"empty size text", "\x01\x06"s + "a.txt\\",
       "Entry 1 'a.txt' is damaged: '' is not a valid integer value"},
      {"negative size", "\x01\x08"s + "a.txt\\-1",
       "Entry 1 'a.txt' is damaged: Its size is negative: -1"},
      {"cut in the last data", kWhole.substr(0, kWhole.size() - 1),
       "Entry 3 'sub/c' is damaged: Read beyond end of file"},
      {"a byte after the last entry", kWhole + "x",
       "1 byte follows the last entry (3 'sub/c'), which ends at byte " +
           std::to_string(kWhole.size())},
      {"bytes after no entries", "\0abc"s,
       "3 bytes follow the entry count of 0, which ends at byte 1"},
      // Text that happens to start with a small count is no packed file.
      {"a text file", "\x01hello, world\n"s, "Entry 1 is damaged: Read beyond end of file"},
  };
  ScratchFolder scratch;
  const std::string path = (scratch / "p.tvk").string();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    for (const DataCheck data : {DataCheck::kRead, DataCheck::kSeek}) {
      EXPECT_EQ(CheckFailure([&] { CheckPackedFile(path, {}, data); }), c.failure);
    }
    WithPipedBytes(c.bytes, [&](io::File& stream) {
      EXPECT_EQ(CheckFailure([&] { CheckPackedFile(stream); }), c.failure);
    });
  }
}

TEST(CheckPackedFile, AWholeFileGivesItsCountAndSize) {
  ScratchFolder scratch;
  const std::string path = (scratch / "p.tvk").string();
  WriteFile(path, kWhole);
  const CheckedPackedFile checked = CheckPackedFile(path);
  EXPECT_EQ(checked.count, 3);
  EXPECT_EQ(checked.size, kWhole.size());
}

// Data is read through, block after block, also past the first block.
TEST(CheckPackedFile, ReadsLargeDataThrough) {
  ScratchFolder scratch;
  const std::string path = (scratch / "p.tvk").string();
  const std::string big = PatternBytes(3 * 1024 * 1024 + 17, 1);
  const std::string bytes = PackedBytes({{"big", big}, {"small", "x"}});
  WriteFile(path, bytes);
  EXPECT_EQ(CheckPackedFile(path).size, bytes.size());
  WriteFile(path, bytes.substr(0, bytes.size() - 2));
  EXPECT_EQ(CheckFailure([&] { CheckPackedFile(path); }),
            "Entry 2 'small' is damaged: Read beyond end of file");
  WriteFile(path, bytes + std::string(5, '\0'));
  WithPipedBytes(bytes + std::string(5, '\0'), [&](io::File& stream) {
    EXPECT_EQ(CheckFailure([&] { CheckPackedFile(stream); }),
              "5 bytes follow the last entry (2 'small'), which ends at byte " +
                  std::to_string(bytes.size()));
  });
}

// Every damaged file that a listing fails on fails the check too; one that
// lists fails only for what follows its last entry.
TEST(CheckPackedFile, FailsWhereverTheListingFails) {
  ScratchFolder scratch;
  const std::string path = (scratch / "p.tvk").string();
  for (const Damage& damage : DamagedFiles()) {
    SCOPED_TRACE(damage.name);
    WriteFile(path, damage.packed);
    const std::optional<std::string> failure = CheckFailure([&] { CheckPackedFile(path); });
    if (damage.list_failure) {
      EXPECT_TRUE(failure.has_value());
    } else if (failure) {
      EXPECT_NE(failure->find(" follow"), std::string::npos) << *failure;
    }
  }
}

TEST(CheckPackedFile, AMissingFileIsNotFound) {
  ScratchFolder scratch;
  try {
    CheckPackedFile((scratch / "missing.tvk").string());
    ADD_FAILURE() << "a missing file passed";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.message(), "File not found");
  }
}

}  // namespace
}  // namespace tarvok::testing
