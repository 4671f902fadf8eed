// A power cut right after a packed file has replaced an existing one, on an
// XFS loop image: the file system is shut down with its journal kept
// (`xfs_io -x -c 'shutdown -f'`), as a power cut would leave it, and mounted
// again. XFS, unlike ext4, starts no writeback when a file is renamed over
// another, and dirty data may wait for minutes, so a replacement whose data
// was not flushed before the rename comes back as an empty file. Needs root,
// loop devices and xfsprogs; says why it is skipped where they are missing.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/packed_file.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

// Runs a shell command quietly; whether it succeeded.
bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// An XFS file system on a loop image in a scratch folder, mounted at
// `mount()`; unmounted and removed afterwards.
class PowerCutTest : public InScratchFolder {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a loop image needs root";
    if (!Shell("command -v mkfs.xfs && command -v xfs_io"))
      GTEST_SKIP() << "xfsprogs (mkfs.xfs, xfs_io) is not installed";
    image_ = scratch_ / "xfs.img";
    mount_ = scratch_.MakeFolder("mnt");
    if (!Shell("truncate -s 400M " + Quoted(image_) + " && mkfs.xfs -q " + Quoted(image_)))
      GTEST_SKIP() << "mkfs.xfs could not make an image in " << scratch_.path();
    if (!Mount()) GTEST_SKIP() << "mounting an XFS loop image was refused here";
  }

  void TearDown() override {
    if (mounted_) (void)::umount2(mount_.c_str(), MNT_DETACH);
  }

  bool Mount() {
    mounted_ = Shell("mount -o loop " + Quoted(image_) + " " + Quoted(mount_));
    return mounted_;
  }

  // The cut: the journal is kept, dirty data in memory is lost. Then the file
  // system is mounted again, which replays the journal.
  void CutPowerAndRemount() {
    ASSERT_TRUE(Shell("xfs_io -x -c 'shutdown -f' " + Quoted(mount_)));
    ASSERT_TRUE(Shell("umount " + Quoted(mount_)));
    mounted_ = false;
    ASSERT_TRUE(Mount()) << "the image could not be mounted again";
  }

  fs::path image_;
  fs::path mount_;
  bool mounted_ = false;
};

TEST_F(PowerCutTest, ReplacedPackedFileIsOldOrWholeNewAfterPowerCut) {
  WriteFile(scratch_ / "old.bin", PatternBytes(100 * 1000, 1));
  WriteFile(scratch_ / "new.bin", PatternBytes(6 * 1000 * 1000, 2));
  const std::string old_packed = PackedBytes({{"old.bin", ReadFile(scratch_ / "old.bin")}});
  const std::string new_packed = PackedBytes({{"new.bin", ReadFile(scratch_ / "new.bin")}});
  const std::string target = (mount_ / "p.tvk").string();

  PackList({(scratch_ / "old.bin").string()}, target);
  ASSERT_TRUE(Shell("sync -f " + Quoted(mount_)));
  PackList({(scratch_ / "new.bin").string()}, target);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  CutPowerAndRemount();

  const std::string after = ReadFile(target);
  EXPECT_TRUE(after == new_packed || after == old_packed)
      << "after the power cut the packed file holds " << after.size()
      << " bytes, neither the old packed file (" << old_packed.size() << " bytes) nor the new one ("
      << new_packed.size() << " bytes)";
}

}  // namespace
}  // namespace tarvok::testing
