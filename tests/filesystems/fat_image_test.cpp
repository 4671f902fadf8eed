// Unpacking onto a FAT file system, as on a USB stick: no hard links, no
// file without a name, names that differ in case are one file, and inode
// numbers that FUSE gives each spelling on its own. The kernel here has no
// vfat module, so the image is mounted through FUSE (fusefat; mkfs.vfat from
// dosfstools). Needs root and /dev/fuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/as_user.h"
#include "tests/support/scratch.h"
#include "ui/batch.h"

namespace tarvok::testing {
namespace {

using Files = std::map<std::string, std::string>;

// A case that cannot run here is skipped, saying why; under CI it fails.
#define CANNOT_RUN_HERE(why)                                         \
  do {                                                               \
    const char* ci = std::getenv("CI");                              \
    if (ci != nullptr && std::string(ci) == "true") FAIL() << (why); \
    GTEST_SKIP() << (why);                                           \
  } while (false)

// The names of the report from Windows, less those FAT refuses (":").
const std::vector<std::pair<std::string, std::string>> kMeetingNames = {
    {"Readme.txt", "1"}, {"README.txt", "2"}, {"notes", "3"},
    {"notes.", "4"},     {"notes ", "5"},     {"NOTES", "6"}};

class FatImage : public InScratchFolder {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) CANNOT_RUN_HERE("mounting a FAT image through FUSE needs root");
    if (!fs::exists("/usr/sbin/mkfs.vfat"))
      CANNOT_RUN_HERE("dosfstools (mkfs.vfat) is not installed");
    if (!fs::exists("/usr/bin/fusefat")) CANNOT_RUN_HERE("fusefat is not installed");
    if (!fs::exists("/dev/fuse")) CANNOT_RUN_HERE("no /dev/fuse here");
    const std::string image = (scratch_ / "fat.img").string();
    std::ofstream(image).close();
    fs::resize_file(image, 32 << 20);
    const ProgramResult made = RunProgram("/usr/sbin/mkfs.vfat", {image});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    stick_ = scratch_.MakeFolder("stick");
    const ProgramResult mounted =
        RunProgram("/usr/bin/fusefat", {"-o", "rw+", image, stick_.string()});
    if (mounted.exit_code != 0) CANNOT_RUN_HERE("fusefat cannot mount here: " + mounted.err);
    mounted_ = true;
  }
  void TearDown() override {
    fs::current_path(scratch_.path());
    if (mounted_) (void)RunProgram("/bin/umount", {stick_.string()});
  }

  // The files in a folder on the stick, read back through the mount.
  Files On(const std::string& folder) const { return FolderContents(stick_ / folder); }

  fs::path stick_;
  bool mounted_ = false;
};

// Each entry has a file of its own, with the same names whatever the view.
TEST_F(FatImage, EntriesWhoseNamesAreOneFileOnFatKeepAFileEach) {
  const Files expected = {{"Readme.txt", "1"}, {"README (2).txt", "2"}, {"notes", "3"},
                          {"notes.", "4"},     {"notes ", "5"},         {"NOTES (2)", "6"}};
  WriteFile(stick_ / "meet.tvk", PackedBytes(kMeetingNames));

  // tvk extract, which replaces files that were there before.
  fs::create_directory(stick_ / "tvk");
  fs::current_path(stick_);
  const ProgramResult result = RunProgram(TVK_PROGRAM, {"extract", "-C", "tvk", "meet.tvk"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(On("tvk"), expected);

  // Extract here, into a new folder beside the packed file.
  ui::ExtractHere({(stick_ / "meet.tvk").string()});
  EXPECT_EQ(On("meet"), expected);
}

// What another program makes at an output name while the entry is written
// stays as that program left it: the name is claimed, never checked and then
// renamed over.
TEST_F(FatImage, AFileMadeMeanwhileAtTheNameIsNeverReplaced) {
  const std::string data(3 << 20, 'e');
  WriteFile(stick_ / "one.tvk", PackedBytes({{"a.txt", data}}));
  WriteFile(stick_ / "two.tvk", PackedBytes({{"a.txt", data}, {"b.txt", "b"}}));
  // Once the entry's data is being written (beside the packed file, into a
  // hidden folder first).
  const auto other_program_makes = [this](const fs::path& path, bool once_staged) {
    JobMonitor monitor;
    monitor.report = [this, path, once_staged](const std::string&, std::uint64_t, std::uint64_t) {
      bool staged = false;
      for (const auto& entry : fs::directory_iterator(stick_))
        staged = staged || entry.path().filename().string().starts_with(".tarvok-");
      if ((staged || !once_staged) && !fs::exists(path)) WriteFile(path, "the other program's");
    };
    return monitor;
  };

  // One entry, beside the packed file: it goes into a folder instead.
  ui::ExtractHere({(stick_ / "one.tvk").string()}, other_program_makes(stick_ / "a.txt", true));
  EXPECT_EQ(ReadFile(stick_ / "a.txt"), "the other program's");
  EXPECT_EQ(On("one"), (Files{{"a.txt", data}}));

  // In the folder Extract here made: the entry takes a free name.
  fs::create_directory(stick_ / "out");
  UnpackAll((stick_ / "two.tvk").string(), other_program_makes(stick_ / "out" / "a.txt", false),
            (stick_ / "out").string(), ExistingOutput::kKeepBoth);
  EXPECT_EQ(On("out"),
            (Files{{"a.txt", "the other program's"}, {"a (2).txt", data}, {"b.txt", "b"}}));
}

}  // namespace
}  // namespace tarvok::testing
