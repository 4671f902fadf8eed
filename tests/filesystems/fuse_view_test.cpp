// The packed file seen through a FUSE view of its folder (bindfs), which
// shows the same files under other device and inode numbers, so that the
// check for an entry named like the packed file itself may not see it. Whatever
// path leads to it, the packed file is never cut or written while it is read:
// an entry replaces its name only with a complete new file, and every later
// entry is still read intact; or the entry is refused, as without FUSE.
// Packing refuses a target that is one of its sources through the view too.
// Mounting needs root and /dev/fuse (package bindfs, with fuse3).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// A case that cannot run here says why; under CI it fails instead.
#define SKIP_OUTSIDE_CI(reason) \
  do {                          \
    if (UnderCi()) {            \
      FAIL() << reason;         \
    } else {                    \
      GTEST_SKIP() << reason;   \
    }                           \
  } while (false)

const std::string kPacked =
    PackedBytes({{"a.txt", "abc"}, {"p.tvk", "new"}, {"z.txt", PatternBytes(200000, 7)}});

class FuseView : public InScratchFolder {
 protected:
  void SetUp() override {
    real_ = scratch_.MakeFolder("real");
    view_ = scratch_.MakeFolder("view");
    if (!fs::exists("/usr/bin/bindfs")) SKIP_OUTSIDE_CI("bindfs is not installed");
    if (!fs::exists("/dev/fuse")) SKIP_OUTSIDE_CI("no /dev/fuse here");
    const ProgramResult mounted = RunProgram("/usr/bin/bindfs", {real_.string(), view_.string()});
    if (mounted.exit_code != 0) SKIP_OUTSIDE_CI("bindfs cannot mount here: " << mounted.err);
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

// A target that is one of the sources, one side named through the view and
// the other on the disk, is refused before it is touched; a file of the same
// size and modification time that is another file is packed into.
TEST_F(FuseView, PackingRefusesASourceAsTargetThroughTheView) {
  struct Case {
    const char* label;
    std::string target;  // by its folder, "real" or "view"
    std::vector<std::string> sources;
    bool refused;
  };
  const Case cases[] = {
      {"target in the view", "view/a.txt", {"real/a.txt", "real/b.txt"}, true},
      {"sources in the view", "real/a.txt", {"view/b.txt", "view/a.txt"}, true},
      {"spelled with dots in the view", "view/./a.txt", {"real/b.txt", "real/../real/a.txt"}, true},
      {"a twin of the same size and time", "view/twin.txt", {"real/a.txt", "real/b.txt"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Written afresh just before packing, as a script may: the view keeps a
    // file's old size and time for a while, which must not hide it.
    WriteFile(real_ / "a.txt", "alpha");
    WriteFile(real_ / "b.txt", "bravo");
    WriteFile(real_ / "twin.txt", "ALPHA");
    const fs::file_time_type when = fs::last_write_time(real_ / "a.txt");
    fs::last_write_time(real_ / "twin.txt", when);
    std::vector<std::string> sources;
    for (const std::string& source : c.sources) sources.push_back((scratch_ / source).string());
    const std::optional<std::string> failure =
        FailureOf([&] { PackList(sources, (scratch_ / c.target).string()); });
    EXPECT_EQ(ReadFile(real_ / "a.txt"), "alpha");
    EXPECT_EQ(ReadFile(real_ / "b.txt"), "bravo");
    if (c.refused) {
      ASSERT_TRUE(failure) << "packed into one of its sources";
      EXPECT_EQ(failure->rfind("The packed file cannot be one of the files packed into it: ", 0),
                0u)
          << *failure;
      EXPECT_EQ(ReadFile(real_ / "twin.txt"), "ALPHA");
    } else {
      EXPECT_EQ(failure, std::nullopt);
      EXPECT_TRUE(ReadFile(real_ / "twin.txt") ==
                  PackedBytes({{"a.txt", "alpha"}, {"b.txt", "bravo"}}))
          << "twin.txt was not packed into";
    }
  }
}

// tvk as a user types it, the target named through the view.
TEST_F(FuseView, TvkCreateRefusesASourceAsTargetThroughTheView) {
  WriteFile(real_ / "a.txt", "alpha");
  WriteFile(real_ / "b.txt", "bravo");
  fs::current_path(scratch_.path());
  // An existing file that is no packed file is kept anyway; with --force,
  // which would replace such a file, the source is still told apart.
  const ProgramResult kept =
      RunProgram(TVK_PROGRAM, {"create", "view/a.txt", "real/a.txt", "real/b.txt"});
  EXPECT_EQ(kept.exit_code, 1);
  EXPECT_EQ(ReadFile(real_ / "a.txt"), "alpha");
  const ProgramResult run =
      RunProgram(TVK_PROGRAM, {"create", "--force", "view/a.txt", "real/a.txt", "real/b.txt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "tvk: view/a.txt: The packed file cannot be one of the files packed into it: "
            "'real/a.txt'\n");
  EXPECT_EQ(ReadFile(real_ / "a.txt"), "alpha");
}

}  // namespace
}  // namespace tarvok::testing
