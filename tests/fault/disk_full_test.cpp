// A disk that fills while packing or unpacking: a 1 MiB tmpfs mounted for the
// test (which needs the right to mount, as root in CI has). Before each case
// a filler file takes all of its room but what the case leaves, in whole
// pages of 4 KiB, the unit the disk counts in. The sources and the packed
// file lie on another disk.
//
// A write that meets the end of the room stores what fits and comes back
// short: "Disk full". A write that begins where the room ends stores nothing,
// and the system reports ENOSPC: "I/O error 28".
#include <map>

#include "engine/packed_file.h"
#include "tests/fault/fault_fixture.h"
#include "tests/fault/fault_posix.h"
#include "tests/support/cannot_run.h"

namespace tarvok::fault {
namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::uint64_t kPage = 4096;

using Files = std::map<std::string, std::string>;

class DiskFullTest : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    small_ = MakeFolder("small");
    const std::string reason = MountSmallDisk(small_, "1m");
    if (!reason.empty()) TARVOK_CANNOT_RUN("cannot mount a tmpfs here: " << reason);
    mounted_ = true;
    MakeFolder("src");
    first_ = PatternBytes(100 * kKiB, 1);  // 25 pages exactly
    big_ = PatternBytes(3 * 1024 * kKiB, 2);
    Write("src/first.txt", first_);
    Write("src/big.bin", big_);
    Write("src/last.txt", "the end");
  }

  void TearDown() override {
    fs::current_path(old_cwd_);
    if (mounted_) Unmount(small_);
    FaultTest::TearDown();
  }

  std::vector<std::string> Sources() const {
    return {Path("src/first.txt"), Path("src/big.bin"), Path("src/last.txt")};
  }

  // Remakes the filler so that exactly `pages` of room are left.
  void LeaveRoom(std::uint64_t pages) {
    fs::remove(Path("small/filler"));
    const std::uint64_t available = fs::space(small_).available;
    ASSERT_GE(available, pages * kPage);
    Write("small/filler", std::string(available - pages * kPage, 'f'));
    ASSERT_EQ(fs::space(small_).available, pages * kPage);
  }

  // The small disk holds `expected` beside the filler; a content that differs
  // is reported by its size, not printed.
  void ExpectContents(const Files& expected) const {
    std::set<std::string> names = Names("small");
    names.erase("filler");
    std::set<std::string> expected_names;
    for (const auto& [name, bytes] : expected) expected_names.insert(name);
    EXPECT_EQ(names, expected_names);
    for (const auto& [name, bytes] : expected) {
      if (!names.count(name)) continue;
      const std::string stored = Read("small/" + name);
      EXPECT_EQ(stored.size(), bytes.size()) << name;
      EXPECT_TRUE(stored == bytes) << name << " holds other bytes";
    }
  }

  std::string small_;
  bool mounted_ = false;
  std::string first_, big_;
};

struct Room {
  const char* label;
  std::uint64_t pages;  // left for the target
  const char* message;

  friend void PrintTo(const Room& room, std::ostream* out) { *out << room.label; }
};

class FullDiskPackTest : public DiskFullTest, public ::testing::WithParamInterface<Room> {};

TEST_P(FullDiskPackTest, LeavesNoTemporaryFileAndTheTargetAsItWas) {
  const Room& room = GetParam();
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing target" : "new target");
    if (existing) {
      fs::remove(Path("small/filler"));
      Write("small/out.tvk", "the previous packed file");
    }
    LeaveRoom(room.pages);
    try {
      PackList(Sources(), Path("small/out.tvk"));
      ADD_FAILURE() << "packing onto a full disk succeeded";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.message(), room.message);
      // The target as given, not the file that was to replace it.
      EXPECT_EQ(e.path(), Path("small/out.tvk"));
    }
    ExpectContents(existing ? Files{{"out.tvk", "the previous packed file"}} : Files{});
  }
}

INSTANTIATE_TEST_SUITE_P(Rooms, FullDiskPackTest,
                         ::testing::Values(Room{"RunsOut", 100, "Disk full"},
                                           Room{"None", 0, "I/O error 28"}),
                         [](const auto& info) { return std::string(info.param.label); });

struct UnpackRoom {
  const char* label;
  bool all;             // UnpackAll, else UnpackEntry of big.bin
  std::uint64_t pages;  // left for the output files
  const char* message;
  std::uint64_t stored;  // bytes of big.bin that fit

  friend void PrintTo(const UnpackRoom& room, std::ostream* out) { *out << room.label; }
};

class FullDiskUnpackTest : public DiskFullTest, public ::testing::WithParamInterface<UnpackRoom> {
 protected:
  void SetUp() override {
    DiskFullTest::SetUp();
    if (IsSkipped()) return;
    PackList(Sources(), Path("src/three.tvk"));
    fs::current_path(small_);
  }
};

// Unpacking all keeps the entries before; of big.bin, what fitted stays.
TEST_P(FullDiskUnpackTest, KeepsWhatWasStored) {
  const UnpackRoom& room = GetParam();
  LeaveRoom(room.pages);
  try {
    if (room.all) {
      UnpackAll(Path("src/three.tvk"));
    } else {
      UnpackEntry(Path("src/three.tvk"), 2);
    }
    ADD_FAILURE() << "unpacking onto a full disk succeeded";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.message(), room.message);
    EXPECT_EQ(e.path(), "big.bin");
  }
  Files expected{{"big.bin", big_.substr(0, room.stored)}};
  if (room.all) expected["first.txt"] = first_;
  ExpectContents(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, FullDiskUnpackTest,
    ::testing::Values(UnpackRoom{"AllRunsOut", true, 25 + 101, "Disk full", 101 * kPage},
                      // first.txt fills the room exactly.
                      UnpackRoom{"AllNone", true, 25, "I/O error 28", 0},
                      UnpackRoom{"EntryRunsOut", false, 101, "Disk full", 101 * kPage},
                      UnpackRoom{"EntryNone", false, 0, "I/O error 28", 0}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tarvok::fault
