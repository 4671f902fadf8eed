// Power cuts on XFS and ext4 loop images: the file system is shut down
// (`xfs_io -x -c 'shutdown'`), losing what it held in memory, its journal's
// last part included, as a power cut would, and mounted again. Dirty data may
// wait in memory for minutes here, and neither XFS nor ext4 (with delayed
// allocation) writes a new file's data before its name is in the journal, so
// whatever was not flushed comes back as an empty file or not at all.
//
// What a command reports done must come back whole: a replaced packed file
// holds the old or the whole new one, a new packed file and every unpacked
// file hold all their bytes, also after the packed file was deleted (the
// usual step after Extract here). Needs root, loop devices, xfsprogs and
// e2fsprogs; says why it is skipped where they are missing, and fails instead
// under CI (CI=true).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/packed_file.h"
#include "tests/support/scratch.h"
#include "ui/batch.h"

namespace tarvok::testing {
namespace {

// Runs a shell command quietly; whether it succeeded.
bool Shell(const std::string& command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

struct FileSystem {
  const char* name;
  const char* tool;  // the program that makes it
  const char* make;  // the command that makes it on the image that follows
};

// A file system on a loop image in a scratch folder, mounted at `mount_`;
// unmounted and removed afterwards.
class PowerCut : public InScratchFolder, public ::testing::WithParamInterface<FileSystem> {
 protected:
  void SetUp() override {
    const std::string reason = Prepare();
    if (reason.empty()) return;
    if (UnderCi()) FAIL() << "cannot run under CI: " << reason;
    GTEST_SKIP() << reason;
  }

  // Why the test cannot run here, or nothing once the file system is mounted.
  std::string Prepare() {
    const FileSystem& kind = GetParam();
    if (::geteuid() != 0) return "mounting a loop image needs root";
    if (!Shell(std::string("command -v xfs_io && command -v ") + kind.tool))
      return std::string("xfs_io or ") + kind.tool + " is not installed";
    image_ = scratch_ / "fs.img";
    mount_ = scratch_.MakeFolder("mnt");
    if (!Shell("truncate -s 400M " + Quoted(image_) + " && " + kind.make + " " + Quoted(image_)))
      return std::string(kind.tool) + " could not make an image in " + scratch_.path().string();
    if (!Mount()) return std::string("mounting a loop image of ") + kind.name + " was refused here";
    return {};
  }

  void TearDown() override {
    if (mounted_) (void)::umount2(mount_.c_str(), MNT_DETACH);
  }

  bool Mount() {
    mounted_ = Shell("mount -o loop " + Quoted(image_) + " " + Quoted(mount_));
    return mounted_;
  }

  // The cut, right after the command: what is not on the disk yet, data or
  // journal, is lost. Then the file system is mounted again, which replays
  // the journal. (A wait before the cut would let a `sync` run by anything else
  // on the machine save data that the command did not flush.)
  void CutPowerAndRemount() {
    ASSERT_TRUE(Shell("xfs_io -x -c 'shutdown' " + Quoted(mount_)));
    ASSERT_TRUE(Shell("umount " + Quoted(mount_)));
    mounted_ = false;
    ASSERT_TRUE(Mount()) << "the image could not be mounted again";
  }

  // Two sources in the scratch folder (not on the image), a large one and a
  // small one, and the packed file of them, made on the image and flushed.
  std::string MakeFlushedPackedFile() {
    WriteFile(scratch_ / "big.bin", PatternBytes(6 * 1000 * 1000, 3));
    WriteFile(scratch_ / "small.txt", PatternBytes(5000, 4));
    const std::string packed = (mount_ / "p.tvk").string();
    PackList({(scratch_ / "big.bin").string(), (scratch_ / "small.txt").string()}, packed);
    EXPECT_TRUE(Shell("sync -f " + Quoted(mount_)));
    return packed;
  }

  // The unpacked files in `folder` are the sources, byte for byte.
  void ExpectUnpacked(const fs::path& folder, bool both = true) {
    EXPECT_TRUE(Holds(folder / "big.bin", ReadFile(scratch_ / "big.bin")));
    if (both) {
      EXPECT_TRUE(Holds(folder / "small.txt", ReadFile(scratch_ / "small.txt")));
    }
  }

  // Whether the file at `path` holds `expected`; says what it holds if not.
  static ::testing::AssertionResult Holds(const fs::path& path, const std::string& expected) {
    if (!fs::exists(path)) return ::testing::AssertionFailure() << path << " is missing";
    const std::string held = ReadFile(path);
    if (held == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " holds " << held.size() << " bytes, not the "
                                         << expected.size() << " bytes written";
  }

  fs::path image_;
  fs::path mount_;
  bool mounted_ = false;
};

TEST_P(PowerCut, ReplacedPackedFileIsOldOrWholeNew) {
  WriteFile(scratch_ / "old.bin", PatternBytes(100 * 1000, 1));
  WriteFile(scratch_ / "new.bin", PatternBytes(6 * 1000 * 1000, 2));
  const std::string old_packed = PackedBytes({{"old.bin", ReadFile(scratch_ / "old.bin")}});
  const std::string new_packed = PackedBytes({{"new.bin", ReadFile(scratch_ / "new.bin")}});
  const std::string target = (mount_ / "p.tvk").string();

  PackList({(scratch_ / "old.bin").string()}, target);
  ASSERT_TRUE(Shell("sync -f " + Quoted(mount_)));
  PackList({(scratch_ / "new.bin").string()}, target);
  CutPowerAndRemount();

  const std::string after = ReadFile(target);
  EXPECT_TRUE(after == new_packed || after == old_packed)
      << "after the power cut the packed file holds " << after.size()
      << " bytes, neither the old packed file (" << old_packed.size() << " bytes) nor the new one ("
      << new_packed.size() << " bytes)";
}

TEST_P(PowerCut, NewPackedFileIsWhole) {
  WriteFile(scratch_ / "new.bin", PatternBytes(6 * 1000 * 1000, 2));
  const std::string target = (mount_ / "p.tvk").string();
  PackList({(scratch_ / "new.bin").string()}, target);
  CutPowerAndRemount();
  EXPECT_TRUE(Holds(target, PackedBytes({{"new.bin", ReadFile(scratch_ / "new.bin")}})));
}

// Cut all, Unpack all to... and `tvk extract` unpack all; Cut selected and
// `tvk extract` with positions unpack chosen entries. Each is followed by
// deleting the packed file.
TEST_P(PowerCut, UnpackedFilesAreWholeAfterThePackedFileIsDeleted) {
  const std::string packed = MakeFlushedPackedFile();
  const fs::path all = mount_ / "all";
  const fs::path chosen = mount_ / "chosen";
  fs::create_directories(all);
  fs::create_directories(chosen);
  ASSERT_TRUE(Shell("sync -f " + Quoted(mount_)));
  UnpackAll(packed, {}, all.string());
  UnpackEntries(packed, {1}, {}, chosen.string());
  fs::remove(packed);
  CutPowerAndRemount();
  ExpectUnpacked(all);
  ExpectUnpacked(chosen, /*both=*/false);
  EXPECT_FALSE(fs::exists(chosen / "small.txt"));
}

// Extract here makes its folder (several entries) or its file (one entry) by
// itself; both are reported done only once on the disk.
TEST_P(PowerCut, ExtractHereIsWholeAfterThePackedFileIsDeleted) {
  const std::string packed = MakeFlushedPackedFile();
  WriteFile(scratch_ / "one.bin", PatternBytes(3 * 1000 * 1000, 5));
  const std::string one = (mount_ / "one.tvk").string();
  PackList({(scratch_ / "one.bin").string()}, one);
  ASSERT_TRUE(Shell("sync -f " + Quoted(mount_)));
  ui::ExtractHere({packed, one});
  fs::remove(packed);
  fs::remove(one);
  CutPowerAndRemount();
  ExpectUnpacked(mount_ / "p");
  EXPECT_TRUE(Holds(mount_ / "one.bin", ReadFile(scratch_ / "one.bin")));
}

// Pack names its packed file itself; once it has returned, the packed file is
// on the disk whole and may replace its sources.
TEST_P(PowerCut, PackIsWholeAfterItsSourcesAreDeleted) {
  WriteFile(mount_ / "notes.txt", PatternBytes(4 * 1000 * 1000, 6));
  ASSERT_TRUE(Shell("sync -f " + Quoted(mount_)));
  const std::string notes = ReadFile(mount_ / "notes.txt");
  const std::string target = ui::PackHere({(mount_ / "notes.txt").string()});
  fs::remove(mount_ / "notes.txt");
  CutPowerAndRemount();
  EXPECT_TRUE(Holds(target, PackedBytes({{"notes.txt", notes}})));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PowerCut,
                         ::testing::Values(FileSystem{"XFS", "mkfs.xfs", "mkfs.xfs -q -f"},
                                           FileSystem{"ext4", "mkfs.ext4", "mkfs.ext4 -q -F"}),
                         [](const ::testing::TestParamInfo<FileSystem>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarvok::testing
