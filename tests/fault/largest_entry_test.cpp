// A source just under the format's limit, 2^31 - 1 bytes, packed and
// unpacked. The source is sparse; the packed and the unpacked file are real,
// 2 GiB each, and removed as soon as they are checked. A long test: the
// sanitizer run leaves it out.
#include "engine/packed_file.h"
#include "tests/fault/fault_fixture.h"
#include "tests/fault/fault_posix.h"

namespace tarvok::fault {
namespace {

constexpr std::uint64_t kLargest = 2147483647;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// Far below the entry's size: no routine may hold an entry in memory.
constexpr long kPeakKibLimit = 64 * 1024;

// Bytes at known places of the source; everything else is a hole of zeros.
const std::vector<std::pair<std::uint64_t, std::string>> kMarks = {
    {0, "first bytes"}, {kGiB, "one gibibyte in"}, {kLargest - 10, "last bytes"}};
const std::vector<std::uint64_t> kZeros = {100, kGiB / 2, kGiB + 4096, kLargest - 4096};

class LargestEntryTest : public FaultTest {
 protected:
  // The sampled bytes of the entry's data, which begins at `start` in `path`.
  void ExpectData(const std::string& path, std::uint64_t start) {
    for (const auto& [offset, text] : kMarks)
      EXPECT_EQ(ReadAt(path, start + offset, text.size()), text) << "at " << offset;
    for (const std::uint64_t offset : kZeros)
      EXPECT_EQ(ReadAt(path, start + offset, 16), std::string(16, '\0')) << "at " << offset;
  }
};

TEST_F(LargestEntryTest, PacksAndUnpacksWithSmallMemory) {
  const std::uint64_t needed = 2 * kLargest + 256 * 1024 * 1024;
  if (fs::space(dir_).available < needed)
    GTEST_SKIP() << "needs " << needed / kGiB + 1 << " GiB free in " << dir_;
  MakeFolder("src");
  MakeFolder("out");
  MakeSparse(Path("src/largest.bin"), kLargest);
  for (const auto& [offset, text] : kMarks) WriteAt(Path("src/largest.bin"), offset, text);

  const ChildEnding packing =
      RunInChild([&] { PackList({Path("src/largest.bin")}, Path("largest.tvk")); });
  ASSERT_TRUE(packing.finished) << packing.kind << ": " << packing.message;
  EXPECT_LT(packing.peak_rss_kib, kPeakKibLimit);
  const std::string header = "largest.bin\\2147483647";
  const std::uint64_t start = 2 + header.size();
  EXPECT_EQ(fs::file_size(Path("largest.tvk")), start + kLargest);
  EXPECT_EQ(ReadAt(Path("largest.tvk"), 0, start), "\x01\x16" + header);
  ExpectData(Path("largest.tvk"), start);

  const ChildEnding unpacking = RunInChild([&] {
    fs::current_path(Path("out"));
    UnpackAll(Path("largest.tvk"));
  });
  fs::remove(Path("largest.tvk"));
  ASSERT_TRUE(unpacking.finished) << unpacking.kind << ": " << unpacking.message;
  EXPECT_LT(unpacking.peak_rss_kib, kPeakKibLimit);
  EXPECT_EQ(Names("out"), std::set<std::string>{"largest.bin"});
  EXPECT_EQ(fs::file_size(Path("out/largest.bin")), kLargest);
  ExpectData(Path("out/largest.bin"), 0);
  fs::remove(Path("out/largest.bin"));
}

}  // namespace
}  // namespace tarvok::fault
