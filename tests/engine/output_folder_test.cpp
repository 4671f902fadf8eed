// Unpacking into a folder given by its path: files are made there alone, the
// current folder is left as it is, and failures name the file in that folder.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/packed_file.h"
#include "tests/support/platform_errors.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

// Unpacks one small packed file into folders named in different ways, then compares the full
// contents of the output folder and of what lies around it. SetUp writes p.tvk by a relative name
// into the scratch folder, and its entry "sub/b.bin" is expected as plain "b.bin", since output
// names drop the folder part. Later tests put folders, symbolic links, hard links or the packed
// file itself at an output name beforehand, and check that nothing outside that name changes.
// Tests that need other entries build their own packed bytes.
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
  // A nested relative path, an absolute path and a path with a trailing slash must all lead to the
  // same three files.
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
  // Positions count from 1, so 2 picks "sub/b.bin".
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
  // This writes a.txt a second time, over the file UnpackAll has just made, and the folder must
  // still hold the same three files.
  UnpackEntry("../p.tvk", 1, {}, "");
  EXPECT_EQ(FolderContents(out), (Files{{"a.txt", "abc"}, {"b.bin", "12"}, {"c", ""}}));
}

TEST_F(OutputFolder, MissingFolderFailsBeforeAnythingIsMade) {
  // The second name exists but is a regular file, and it must fail in the same way as a missing
  // folder. The error's path is the folder as given, not an entry's file.
  for (const std::string& folder : {std::string("missing"), std::string("p.tvk")}) {
    SCOPED_TRACE(folder);
    try {
      UnpackAll("p.tvk", {}, folder);
      ADD_FAILURE() << "no failure";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.message(), "Invalid filename");
      EXPECT_EQ(error.path(), folder);
    }
    EXPECT_EQ(FailureOf([&] { UnpackEntry("p.tvk", 1, {}, folder); }), "Invalid filename"s);
  }
  EXPECT_EQ(FolderContents(scratch_.path()), (Files{{"p.tvk", ReadFile("p.tvk")}}));
}

TEST_F(OutputFolder, FailuresNameTheFileInTheFolder) {
  const fs::path out = scratch_.MakeFolder("out");
  // A folder stands where the second entry's file should go. Entries are unpacked in order, so
  // a.txt is already written when this fails, and "c" is never reached.
  fs::create_directory(out / "b.bin");
  try {
    UnpackAll("p.tvk", {}, "out");
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.message(), kFolderAsFileFailure);
    // Comparing as fs::path rather than as text keeps the check independent of which separator the
    // platform puts between folder and name.
    EXPECT_EQ(fs::path(error.path()), fs::path("out") / "b.bin");
  }
  EXPECT_EQ(FolderContents(out), (Files{{"a.txt", "abc"}, {"b.bin/", ""}}));
}

TEST_F(OutputFolder, PackedFileInTheFolderIsNotOverwritten) {
  const fs::path out = scratch_.MakeFolder("out");
  // "ok" precedes the clashing entry to show when the refusal comes: at that entry, not before
  // unpacking starts, so out/ok exists afterwards.
  const std::string packed = PackedBytes({{"ok", "1"}, {"self.tvk", "would truncate"}});
  WriteFile(out / "self.tvk", packed);
  EXPECT_EQ(FailureOf([] { UnpackAll("out/self.tvk", {}, "out"); }),
            "The entry 'self.tvk' would overwrite the packed file itself"s);
  EXPECT_EQ(ReadFile(out / "self.tvk"), packed);
  EXPECT_EQ(ReadFile(out / "ok"), "1");
}

#ifndef _WIN32
// Wine makes no symbolic links.
TEST_F(OutputFolder, LinksAtOutputNamesAreReplacedNotFollowed) {
  WriteFile("victim", "keep");
  fs::create_directory("dir");
  const fs::path out = scratch_.MakeFolder("out");
  fs::current_path(out);
  const auto place_links = [&] {
    // From the second round on, regular files from the round before stand at these names. remove
    // takes away a link itself and not its target, so it clears both kinds before the links are
    // made.
    for (const char* name : {"a.txt", "b.bin", "c"}) fs::remove(out / name);
    // The three links lead to a file, to nothing and to a folder. Their targets are relative to
    // out, so "../victim" is the file in the scratch folder.
    fs::create_symlink("../victim", out / "a.txt");
    fs::create_symlink("../nowhere", out / "b.bin");
    fs::create_symlink("../dir", out / "c");
  };
  const auto check = [&](const Files& expected) {
    EXPECT_EQ(FolderContents(out), expected);
    // symlink_status does not follow links, so a link left in place fails here even if its target
    // is a regular file with the right content.
    for (const auto& [name, content] : expected)
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / name))) << name;
    EXPECT_EQ(ReadFile(scratch_ / "victim"), "keep");
    // Opening the dangling link for writing would have created this file, so its absence shows
    // that the link was not followed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch_ / "nowhere")));
    EXPECT_TRUE(fs::is_empty(scratch_ / "dir"));
  };
  const Files all = {{"a.txt", "abc"}, {"b.bin", "12"}, {"c", ""}};

  place_links();
  UnpackAll("../p.tvk");
  check(all);
  place_links();
  UnpackAll(scratch_ / "p.tvk", {}, out.string());
  check(all);
  // One entry replaces its own link only; the others stay links.
  const char* names[] = {"a.txt", "b.bin", "c"};
  // Position 2 goes through the call that names the folder, while 1 and 3 use the current folder,
  // so both forms are tried with single entries.
  for (std::int32_t position = 1; position <= 3; ++position) {
    SCOPED_TRACE(position);
    place_links();
    if (position == 2)
      UnpackEntry("../p.tvk", position, {}, out.string());
    else
      UnpackEntry("../p.tvk", position);
    for (std::int32_t k = 1; k <= 3; ++k)
      EXPECT_EQ(fs::is_symlink(out / names[k - 1]), k != position) << names[k - 1];
    EXPECT_EQ(ReadFile(out / names[position - 1]), all.at(names[position - 1]));
    EXPECT_EQ(ReadFile(scratch_ / "victim"), "keep");
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch_ / "nowhere")));
    EXPECT_TRUE(fs::is_empty(scratch_ / "dir"));
  }
}

TEST_F(OutputFolder, LinkToThePackedFileIsReplaced) {
  // Writing through the link "soft" would overwrite the packed file while it is being read. The
  // link has a name of its own, so it is replaced, unlike an entry whose output name is the packed
  // file, which is refused.
  const std::string packed = PackedBytes({{"ok", "1"}, {"soft", "new content"}});
  WriteFile("self.tvk", packed);
  fs::create_symlink("self.tvk", "soft");
  UnpackAll("self.tvk");
  EXPECT_EQ(ReadFile("self.tvk"), packed);
  EXPECT_FALSE(fs::is_symlink("soft"));
  EXPECT_EQ(ReadFile("soft"), "new content");
}

// A hard link at an output name is replaced by the entry's file: the file it
// shares its content with, outside the output folder, stays as it was, also
// where unpacking fails and leaves the entry's file as far as it got.
TEST_F(OutputFolder, HardLinksAtOutputNamesAreReplacedNotWrittenThrough) {
  // The last entry has ten data bytes. The cut cases drop the final four, so six remain to be
  // read, and unpacking that entry alone leaves "012345", whereas unpacking everything does not
  // leave those six bytes.
  const std::string cut = PackedBytes({{"a.txt", "abc"}, {"notes.txt", "0123456789"}});
  struct Case {
    const char* label;
    std::string packed;
    std::int32_t position;  // 0 for every entry
    // No value means that unpacking must succeed.
    std::optional<std::string> failure;
    std::string left;  // at out/notes.txt afterwards
  };
  const Case cases[] = {
      {"all", PackedBytes({{"a.txt", "abc"}, {"notes.txt", "new"}}), 0, {}, "new"},
      {"one", PackedBytes({{"a.txt", "abc"}, {"notes.txt", "new"}}), 2, {}, "new"},
      {"bad size text", Bytes({1, 11}) + "notes.txt\\x", 1, "'x' is not a valid integer value"s,
       ""},
      {"cut, all", cut.substr(0, cut.size() - 4), 0, "Read beyond end of file"s, ""},
      {"cut, one", cut.substr(0, cut.size() - 4), 2, "Read beyond end of file"s, "012345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh scratch folder, which becomes the current folder, so the relative
    // "p.tvk" and "out" below belong to it and not to the fixture's folder.
    ScratchFolder scratch;
    const fs::path outside = scratch.MakeFolder("outside");
    const fs::path out = scratch.MakeFolder("out");
    WriteFile(outside / "config", "the configuration");
    // Both hard links name one file and so share its permission bits. Owner-only access differs
    // from the usual default for new files, so the later check can tell kept bits from default
    // ones.
    fs::permissions(outside / "config", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_hard_link(outside / "config", out / "notes.txt");
    WriteFile("p.tvk", c.packed);
    EXPECT_EQ(FailureOf([&] {
                if (c.position == 0)
                  UnpackAll("p.tvk", {}, "out");
                else
                  UnpackEntry("p.tvk", c.position, {}, "out");
              }),
              c.failure);
    EXPECT_EQ(ReadFile(outside / "config"), "the configuration");
    // The count was 2 after linking. Falling to 1 proves that out/notes.txt is now a separate
    // file, even in the cases that fail.
    EXPECT_EQ(fs::hard_link_count(outside / "config"), 1u);
    EXPECT_EQ(ReadFile(out / "notes.txt"), c.left);
    // The file in its place keeps the permission bits it had.
    EXPECT_EQ(fs::status(out / "notes.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FolderContents(outside).size(), 1u);
  }
}

TEST_F(OutputFolder, ReplacedFilesKeepTheirPermissionBitsButNotSetId) {
  const fs::path out = scratch_.MakeFolder("out");
  // These bits are 0750, and the file starts as 06750 with both set-id bits. Unpacking must bring
  // back exactly 0750, including the execute bits, which a newly created file would not normally
  // have.
  const fs::perms kept = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
  WriteFile(out / "a.txt", "old");
  fs::permissions(out / "a.txt", kept | fs::perms::set_uid | fs::perms::set_gid);
  WriteFile(out / "b.bin", "old");
  fs::permissions(out / "b.bin", fs::perms::owner_read | fs::perms::owner_write);
  UnpackAll("p.tvk", {}, "out");
  EXPECT_EQ(fs::status(out / "a.txt").permissions(), kept);
  EXPECT_EQ(fs::status(out / "b.bin").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(FolderContents(out), (Files{{"a.txt", "abc"}, {"b.bin", "12"}, {"c", ""}}));
}
#endif

}  // namespace
}  // namespace tarvok::testing
