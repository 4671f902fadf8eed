// Entries that would name no file of their own, or the packed file itself, are
// refused before any file is made for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/platform_errors.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using Files = std::map<std::string, std::string>;

class UnpackRefusal : public InScratchFolder {};

TEST_F(UnpackRefusal, OutputNamesThatNameNoFile) {
  using namespace std::string_literals;
  std::vector<std::string> entries = {""s, "."s, ".."s, "dir/"s, "a/.."s, "a/b/."s};
#ifndef _WIN32
  // A NUL byte would end the name where the system reads it. Windows, which
  // refuses it with every control byte, writes it as "_" instead
  // (tests/engine/stored_names_test.cpp).
  entries.insert(entries.end(), {"a\0b"s, "..\0"s});
#endif
  for (const std::string& entry : entries) {
    SCOPED_TRACE("entry '" + entry + "'");
    ScratchFolder scratch;
    const std::string packed = PackedBytes({{"first", "1"}, {entry, "data"}, {"last", "3"}});
    WriteFile("bad.tvk", packed);
    const std::string refusal = "The entry '" + entry + "' names no file that can be unpacked";

    RecordingListener listener;
    ListPackedFile("bad.tvk", listener);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"count 3", "name first", "name " + entry,
                                                         "name last", "finished 3"}));

    const fs::path all = scratch.MakeFolder("all");
    fs::current_path(all);
    EXPECT_EQ(FailureOf([] { UnpackAll("../bad.tvk"); }), refusal);
    EXPECT_EQ(FolderContents(all), (Files{{"first", "1"}}));

    const fs::path one = scratch.MakeFolder("one");
    fs::current_path(one);
    EXPECT_EQ(FailureOf([] { UnpackEntry("../bad.tvk", 2); }), refusal);
    EXPECT_TRUE(FolderContents(one).empty());
    UnpackEntry("../bad.tvk", 3);
    EXPECT_EQ(FolderContents(one), (Files{{"last", "3"}}));
    EXPECT_EQ(ReadFile("../bad.tvk"), packed);
  }
}

TEST_F(UnpackRefusal, OutputFileThatIsThePackedFileItself) {
  // The packed file under its own name, through a folder part and a hard
  // link in the current folder. A symbolic link to it is replaced instead
  // (OutputFolder.LinkToThePackedFileIsReplaced).
  WriteFile("self.tvk", "");
  fs::create_hard_link("self.tvk", "hard");
  const std::vector<std::string> entries = {"self.tvk", "some/folder/self.tvk", "hard"};
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    const std::string packed = PackedBytes({{"ok.txt", "fine"}, {entry, "would truncate"}});
    WriteFile("self.tvk", packed);
    fs::remove("ok.txt");
    const std::string refusal = "The entry '" + entry + "' would overwrite the packed file itself";

    EXPECT_EQ(FailureOf([] { UnpackAll("self.tvk"); }), refusal);
    EXPECT_EQ(ReadFile("self.tvk"), packed);
    EXPECT_EQ(ReadFile("ok.txt"), "fine");

    EXPECT_EQ(FailureOf([] { UnpackEntry("self.tvk", 2); }), refusal);
    EXPECT_EQ(ReadFile("self.tvk"), packed);
  }
  // The packed file, ok.txt and the hard link.
  EXPECT_EQ(FolderContents(scratch_.path()).size(), 3u);
}

TEST_F(UnpackRefusal, OutputNameTakenByAFolder) {
  // The folder at the name of the first entry, and of a later one: the
  // entries before it are unpacked, and the folder stays as it is.
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> entries;
    std::int32_t taken;
    Files unpacked_before;
  };
  const Case cases[] = {
      {"first", {{"taken", "x"}, {"b", ""}}, 1, {}},
      {"later", {{"a.txt", "abc"}, {"taken", "x"}, {"c", ""}}, 2, {{"a.txt", "abc"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder scratch;
    const std::string packed = PackedBytes(c.entries);
    WriteFile("p.tvk", packed);
    const fs::path out = scratch.MakeFolder("out");
    fs::create_directory(out / "taken");
    fs::current_path(out);
    Files expected = c.unpacked_before;
    expected["taken/"] = "";
    EXPECT_EQ(FailureOf(OnlyInOutErrors([] { UnpackAll("../p.tvk"); })),
              std::string(kFolderAsFileFailure));
    EXPECT_EQ(FolderContents(out), expected);
    fs::current_path(scratch.MakeFolder("one"));
    fs::create_directory("taken");
    EXPECT_EQ(FailureOf(OnlyInOutErrors([&] { UnpackEntry("../p.tvk", c.taken); })),
              std::string(kFolderAsFileFailure));
    EXPECT_EQ(FolderContents("."), (Files{{"taken/", ""}}));
    EXPECT_TRUE(fs::is_empty(out / "taken"));
    EXPECT_TRUE(fs::is_empty("taken"));
    EXPECT_EQ(ReadFile("../p.tvk"), packed);
  }
}

TEST_F(UnpackRefusal, ExistingFilesAreReplaced) {
  WriteFile("p.tvk", PackedBytes({{"a.txt", "abc"}, {"b.bin", ""}}));
  const fs::path out = scratch_.MakeFolder("out");
  WriteFile(out / "a.txt", "a much longer old content");
  WriteFile(out / "b.bin", "old");
  fs::current_path(out);
  UnpackEntry("../p.tvk", 2);
  EXPECT_EQ(FolderContents(out), (Files{{"a.txt", "a much longer old content"}, {"b.bin", ""}}));
  UnpackAll("../p.tvk");
  EXPECT_EQ(FolderContents(out), (Files{{"a.txt", "abc"}, {"b.bin", ""}}));
}

}  // namespace
}  // namespace tarvok::testing
