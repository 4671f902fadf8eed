// The packed file seen through a FUSE view of its folder (bindfs), which
// shows the same files under other device and inode numbers, so that the
// check for an entry named like the packed file itself may not see it. Whatever
// path leads to it, the packed file is never cut or written while it is read:
// an entry replaces its name only with a complete new file, and every later
// entry is still read intact; or the entry is refused, as without FUSE.
// Mounting needs root and /dev/fuse (package bindfs, with fuse3).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/as_user.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

const std::string kPacked =
    PackedBytes({{"a.txt", "abc"}, {"p.tvk", "new"}, {"z.txt", PatternBytes(200000, 7)}});

class FuseView : public InScratchFolder {
 protected:
  void SetUp() override {
    real_ = scratch_.MakeFolder("real");
    view_ = scratch_.MakeFolder("view");
    if (!fs::exists("/usr/bin/bindfs")) GTEST_SKIP() << "bindfs is not installed";
    if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse here";
    const ProgramResult mounted = RunProgram("/usr/bin/bindfs", {real_.string(), view_.string()});
    if (mounted.exit_code != 0) GTEST_SKIP() << "bindfs cannot mount here: " << mounted.err;
    mounted_ = true;
  }
  void TearDown() override {
    fs::current_path(scratch_.path());
    if (mounted_) (void)RunProgram("/bin/umount", {view_.string()});
  }

  fs::path real_, view_;
  bool mounted_ = false;
};

TEST_F(FuseView, PackedFileIsNeverCutWhileItIsRead) {
  struct Case {
    const char* label;
    std::string packed;  // by its folder, "real" or "view"
    std::string output;
    std::vector<std::int32_t> positions;  // empty for UnpackAll
  };
  const Case cases[] = {
      {"all, both in the view", "view", "view", {}},
      {"all, read beside the view", "real", "view", {}},
      {"all, written beside the view", "view", "real", {}},
      {"chosen, both in the view", "view", "view", {2, 3}},
      {"chosen, read beside the view", "real", "view", {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const char* name : {"a.txt", "z.txt"}) fs::remove(real_ / name);
    WriteFile(real_ / "p.tvk", kPacked);
    const std::string packed = (scratch_ / c.packed / "p.tvk").string();
    const std::string output = (scratch_ / c.output).string();
    const std::optional<std::string> failure = FailureOf([&] {
      if (c.positions.empty())
        UnpackAll(packed, {}, output);
      else
        UnpackEntries(packed, c.positions, {}, output);
    });
    const std::string left = ReadFile(real_ / "p.tvk");
    if (failure) {
      // Refused before anything was made for the entry.
      EXPECT_EQ(*failure, "The entry 'p.tvk' would overwrite the packed file itself");
      EXPECT_TRUE(left == kPacked) << "the packed file now holds " << left.size() << " bytes";
      continue;
    }
    // Replaced by the entry, whole, and the entry after it read intact.
    EXPECT_TRUE(left == "new") << "the packed file now holds " << left.size() << " bytes";
    EXPECT_TRUE(ReadFile(real_ / "z.txt") == PatternBytes(200000, 7)) << "z.txt differs";
    if (c.positions.empty()) {
      EXPECT_EQ(ReadFile(real_ / "a.txt"), "abc");
    }
  }
}

// Data of more than a copy block, at offsets that no page boundary meets,
// packed into the view and unpacked from it into the view, arrives whole:
// the view's files take the copies between files that the disk's take.
TEST_F(FuseView, LargeEntriesCopyWholeIntoAndOutOfTheView) {
  const std::string big = PatternBytes(3 * 1024 * 1024 + 7, 9);
  WriteFile(real_ / "src/a.txt", "abc");
  WriteFile(real_ / "src/big", big);
  const std::string packed = (view_ / "q.tvk").string();
  PackList({(real_ / "src/a.txt").string(), (real_ / "src/big").string()}, packed);
  EXPECT_TRUE(ReadFile(real_ / "q.tvk") == PackedBytes({{"a.txt", "abc"}, {"big", big}}))
      << "the packed file differs";
  fs::create_directories(real_ / "out");
  UnpackAll(packed, {}, (view_ / "out").string());
  EXPECT_EQ(ReadFile(real_ / "out/a.txt"), "abc");
  EXPECT_TRUE(ReadFile(real_ / "out/big") == big) << "big differs";
}

}  // namespace
}  // namespace tarvok::testing
