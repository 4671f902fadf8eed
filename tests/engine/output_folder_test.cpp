// Unpacking into a folder given by its path: files are made there alone, the
// current folder is left as it is, and failures name the file in that folder.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/packed_file.h"
#include "tests/engine/support/platform_errors.h"
#include "tests/engine/support/scratch.h"

namespace tarvok::testing {
namespace {

using Files = std::map<std::string, std::string>;

class OutputFolder : public InScratchFolder {
 protected:
  void SetUp() override {
    WriteFile("p.tvk", PackedBytes({{"a.txt", "abc"}, {"sub/b.bin", "12"}, {"c", ""}}));
  }
};

TEST_F(OutputFolder, EntriesGoIntoTheFolderGiven) {
  const fs::path relative = scratch_.MakeFolder("rel/out");
  const fs::path absolute = scratch_.MakeFolder("abs");
  const fs::path slashed = scratch_.MakeFolder("slashed");
  for (const std::string& folder :
       {std::string("rel/out"), absolute.string(), std::string("slashed/")}) {
    SCOPED_TRACE(folder);
    UnpackAll("p.tvk", {}, folder);
  }
  const Files all = {{"a.txt", "abc"}, {"b.bin", "12"}, {"c", ""}};
  EXPECT_EQ(FolderContents(relative), all);
  EXPECT_EQ(FolderContents(absolute), all);
  EXPECT_EQ(FolderContents(slashed), all);

  const fs::path one = scratch_.MakeFolder("one");
  UnpackEntry("p.tvk", 2, {}, "one");
  EXPECT_EQ(FolderContents(one), (Files{{"b.bin", "12"}}));
  // Nothing was made in the current folder.
  EXPECT_EQ(FolderContents(scratch_.path()), (Files{{"p.tvk", ReadFile("p.tvk")},
                                                    {"rel/", ""},
                                                    {"abs/", ""},
                                                    {"slashed/", ""},
                                                    {"one/", ""}}));
}

TEST_F(OutputFolder, EmptyFolderIsTheCurrentFolder) {
  const fs::path out = scratch_.MakeFolder("out");
  fs::current_path(out);
  UnpackAll("../p.tvk", {}, "");
  UnpackEntry("../p.tvk", 1, {}, "");
  EXPECT_EQ(FolderContents(out), (Files{{"a.txt", "abc"}, {"b.bin", "12"}, {"c", ""}}));
}

TEST_F(OutputFolder, MissingFolderFailsBeforeAnythingIsMade) {
  for (const std::string& folder : {std::string("missing"), std::string("p.tvk")}) {
    SCOPED_TRACE(folder);
    try {
      UnpackAll("p.tvk", {}, folder);
      ADD_FAILURE() << "no failure";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.message(), "Invalid filename");
      EXPECT_EQ(error.path(), folder);
    }
    EXPECT_EQ(FailureOf([&] { UnpackEntry("p.tvk", 1, {}, folder); }), "Invalid filename");
  }
  EXPECT_EQ(FolderContents(scratch_.path()), (Files{{"p.tvk", ReadFile("p.tvk")}}));
}

TEST_F(OutputFolder, FailuresNameTheFileInTheFolder) {
  const fs::path out = scratch_.MakeFolder("out");
  fs::create_directory(out / "b.bin");
  try {
    UnpackAll("p.tvk", {}, "out");
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.message(), kFolderAsFileFailure);
    EXPECT_EQ(fs::path(error.path()), fs::path("out") / "b.bin");
  }
  EXPECT_EQ(FolderContents(out), (Files{{"a.txt", "abc"}, {"b.bin/", ""}}));
}

TEST_F(OutputFolder, PackedFileInTheFolderIsNotOverwritten) {
  const fs::path out = scratch_.MakeFolder("out");
  const std::string packed = PackedBytes({{"ok", "1"}, {"self.tvk", "would truncate"}});
  WriteFile(out / "self.tvk", packed);
  EXPECT_EQ(FailureOf([] { UnpackAll("out/self.tvk", {}, "out"); }),
            "The entry 'self.tvk' would overwrite the packed file itself");
  EXPECT_EQ(ReadFile(out / "self.tvk"), packed);
  EXPECT_EQ(ReadFile(out / "ok"), "1");
}

}  // namespace
}  // namespace tarvok::testing
