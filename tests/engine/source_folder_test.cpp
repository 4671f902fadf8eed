// Packing lines that are relative paths from a folder given by its path: the
// sources are found there, whatever the current folder, and failures name
// them as the lines give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "engine/path_rules.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

// Packs lines against a source folder passed as the last argument of PackList and unpacks the
// result to see which files were taken. SetUp puts an a.txt with different contents in src and in
// the current folder, so the unpacked text tells which one was read. A table test then checks
// path_rules::InFolder, which joins a folder and a path as text.
class SourceFolder : public InScratchFolder {
 protected:
  void SetUp() override {
    scratch_.MakeFolder("src/sub");
    WriteFile("src/a.txt", "from src");
    WriteFile("src/sub/b.txt", "from sub");
    // The same names in the current folder, which must not be taken.
    WriteFile("a.txt", "from the current folder");
    scratch_.MakeFolder("out");
  }
  static std::string Path(const std::string& name) { return (fs::current_path() / name).string(); }
};

TEST_F(SourceFolder, RelativeLinesAreTakenInTheFolder) {
  // Only the lines are taken in src. The target "out/p.tvk" still counts from the current folder,
  // as does the folder given to UnpackAll.
  PackList({"a.txt", "sub/b.txt"}, "out/p.tvk", {}, Path("src"));
  UnpackAll("out/p.tvk", {}, "out");
  EXPECT_EQ(ReadFile("out/a.txt"), "from src");
  EXPECT_EQ(ReadFile("out/b.txt"), "from sub");
}

TEST_F(SourceFolder, AbsoluteLinesStandAsTheyAre) {
  PackList({Path("a.txt")}, "out/p.tvk", {}, Path("src"));
  UnpackAll("out/p.tvk", {}, "out");
  EXPECT_EQ(ReadFile("out/a.txt"), "from the current folder");
}

TEST_F(SourceFolder, NoFolderIsTheCurrentFolder) {
  PackList({"a.txt"}, "out/p.tvk", {}, "");
  UnpackAll("out/p.tvk", {}, "out");
  EXPECT_EQ(ReadFile("out/a.txt"), "from the current folder");
}

TEST_F(SourceFolder, FailuresNameTheLineAsGiven) {
  try {
    // The line "a.txt" taken in src and the target "src/a.txt" are the same file although their
    // texts differ, so comparing the texts alone would miss it. The message must quote the line,
    // not the joined path.
    PackList({"a.txt"}, "src/a.txt", {}, Path("src"));
    FAIL() << "the target was one of the sources";
  } catch (const ERefused& refusal) {
    EXPECT_EQ(refusal.message(),
              "The packed file cannot be one of the files packed into it: 'a.txt'");
  }
  // The refusal has to come before the target is opened for writing, or the source would be lost.
  EXPECT_EQ(ReadFile("src/a.txt"), "from src");
  EXPECT_THROW(PackList({"missing.txt"}, "out/q.tvk", {}, Path("src")), EInOutError);
  EXPECT_FALSE(fs::exists("out/q.tvk"));
}

struct InFolderCase {
  const char* folder;
  const char* path;
  const char* expected;
};

// How the system would find `path` with `folder` as the working directory.
#ifdef _WIN32
const InFolderCase kInFolderCases[] = {
    {"C:\\work", "a.txt", "C:\\work\\a.txt"},
    {"C:\\work\\", "sub\\a.txt", "C:\\work\\sub\\a.txt"},
    {"C:\\", "a.txt", "C:\\a.txt"},
    {"C:\\work", "D:\\x\\a.txt", "D:\\x\\a.txt"},
    {"C:\\work", "d:/x/a.txt", "d:/x/a.txt"},
    {"C:\\work", "\\\\server\\share\\a.txt", "\\\\server\\share\\a.txt"},
    {"C:\\work", "\\top\\a.txt", "C:\\top\\a.txt"},
    {"C:\\work", "/top/a.txt", "C:/top/a.txt"},
    {"C:\\work", "c:a.txt", "C:\\work\\a.txt"},
    {"C:\\work", "D:a.txt", "D:a.txt"},
    {"\\\\server\\share", "a.txt", "\\\\server\\share\\a.txt"},
    {"C:\\work", "", ""},
    {"", "a.txt", "a.txt"},
};
#else
// A slash is added only where the folder does not end in one. ".." is kept and not resolved, and
// "C:\a.txt" is an ordinary relative name here. An empty path stays empty and does not turn into
// the folder itself.
const InFolderCase kInFolderCases[] = {
    {"/work", "a.txt", "/work/a.txt"},
    {"/work/", "sub/a.txt", "/work/sub/a.txt"},
    {"/", "a.txt", "/a.txt"},
    {"/work", "/else/a.txt", "/else/a.txt"},
    {"/work", "../a.txt", "/work/../a.txt"},
    {"/work", "C:\\a.txt", "/work/C:\\a.txt"},
    {"work", "a.txt", "work/a.txt"},
    {"/work", "", ""},
    {"", "a.txt", "a.txt"},
};
#endif

TEST(InFolder, JoinsOnlyWhatIsRelative) {
  for (const InFolderCase& c : kInFolderCases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.path);
    EXPECT_EQ(path_rules::InFolder(c.folder, c.path), c.expected);
  }
}

}  // namespace
}  // namespace tarvok::testing
