// A disk that fills while packing or unpacking: a 1 MiB tmpfs mounted for the
// test (which needs the right to mount, as root in CI has).
#include "engine/packed_file.h"
#include "tests/fault/fault_fixture.h"
#include "tests/fault/fault_posix.h"

namespace tarvok::fault {
namespace {

constexpr std::size_t kKiB = 1024;

class DiskFullTest : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    small_ = MakeFolder("small");
    const std::string reason = MountSmallDisk(small_, "1m");
    if (!reason.empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << reason;
    mounted_ = true;
    MakeFolder("src");
    first_ = PatternBytes(100 * kKiB, 1);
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

  std::string small_;
  bool mounted_ = false;
  std::string first_, big_;
};

TEST_F(DiskFullTest, PackingLeavesNoTemporaryFileAndTheTargetAsItWas) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing target" : "new target");
    if (existing) Write("small/out.tvk", "the previous packed file");
    try {
      PackList(Sources(), Path("small/out.tvk"));
      ADD_FAILURE() << "packing onto a full disk succeeded";
    } catch (const EInOutError& e) {
      EXPECT_TRUE(IsDiskFull(e.what())) << e.what();
      // The target as given, not the file that was to replace it.
      EXPECT_EQ(e.path(), Path("small/out.tvk"));
    }
    if (existing) {
      EXPECT_EQ(Names("small"), std::set<std::string>{"out.tvk"});
      EXPECT_EQ(Read("small/out.tvk"), "the previous packed file");
    } else {
      EXPECT_TRUE(Names("small").empty());
    }
  }
}

class FullDiskUnpackTest : public DiskFullTest {
 protected:
  void SetUp() override {
    DiskFullTest::SetUp();
    if (IsSkipped()) return;
    PackList(Sources(), Path("src/three.tvk"));
    fs::current_path(small_);
  }

  // What the platform stored of big.bin: a beginning of its data.
  void ExpectBeginningOfBig() {
    const std::string stored = Read("small/big.bin");
    EXPECT_LT(stored.size(), big_.size());
    EXPECT_EQ(stored, big_.substr(0, stored.size()));
  }
};

TEST_F(FullDiskUnpackTest, UnpackAllKeepsTheEntriesBefore) {
  try {
    UnpackAll(Path("src/three.tvk"));
    ADD_FAILURE() << "unpacking onto a full disk succeeded";
  } catch (const EInOutError& e) {
    EXPECT_TRUE(IsDiskFull(e.what())) << e.what();
  }
  EXPECT_EQ(Names("small"), (std::set<std::string>{"big.bin", "first.txt"}));
  EXPECT_EQ(Read("small/first.txt"), first_);
  ExpectBeginningOfBig();
}

TEST_F(FullDiskUnpackTest, UnpackEntryKeepsWhatWasWritten) {
  try {
    UnpackEntry(Path("src/three.tvk"), 2);
    ADD_FAILURE() << "unpacking onto a full disk succeeded";
  } catch (const EInOutError& e) {
    EXPECT_TRUE(IsDiskFull(e.what())) << e.what();
  }
  EXPECT_EQ(Names("small"), std::set<std::string>{"big.bin"});
  ExpectBeginningOfBig();
}

}  // namespace
}  // namespace tarvok::fault
