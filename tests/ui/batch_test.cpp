// The window program's batch commands, Extract here and Pack, on real files.
#include "ui/batch.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <set>
#include <string>
#include <vector>

#include "tests/support/as_user.h"
#include "tests/support/scratch.h"
#include "ui/main.h"

namespace tarvok::ui {
namespace {

using tarvok::testing::FolderContents;
using tarvok::testing::PackedBytes;
using tarvok::testing::ReadFile;
using tarvok::testing::WriteFile;
using Contents = std::map<std::string, std::string>;

TEST(StartOptions, TakesTheOptionsBeforeTheFiles) {
  const struct {
    std::vector<std::string> arguments;
    StartCommand command;
    bool beside;
    std::vector<std::string> files;
  } cases[] = {
      {{}, StartCommand::kWindow, false, {}},
      {{"/a/p.tvk"}, StartCommand::kWindow, false, {"/a/p.tvk"}},
      {{"--beside", "/a/p.tvk"}, StartCommand::kWindow, true, {"/a/p.tvk"}},
      {{"--extract-here", "a.tvk", "b.tvk"}, StartCommand::kExtractHere, false, {"a.tvk", "b.tvk"}},
      {{"--pack", "x", "--pack"}, StartCommand::kPack, false, {"x", "--pack"}},
      {{"--pack", "--", "--beside"}, StartCommand::kPack, false, {"--beside"}},
      {{"--other", "--pack"}, StartCommand::kWindow, false, {"--other", "--pack"}},
  };
  for (const auto& c : cases) {
    const StartOptions options = ParseStartOptions(c.arguments);
    EXPECT_EQ(options.command, c.command) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.beside, c.beside) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.files, c.files);
  }
}

TEST(FreeName, CountsFromTwoPastTheTakenNames) {
  const std::set<std::string> taken = {"p", "p (2)", "q.tvk", "r (2).tvk"};
  const auto is_taken = [&](const std::string& name) { return taken.count(name) > 0; };
  EXPECT_EQ(FreeName("p", "", is_taken), "p (3)");
  EXPECT_EQ(FreeName("q", ".tvk", is_taken), "q (2).tvk");
  EXPECT_EQ(FreeName("r", ".tvk", is_taken), "r.tvk");
}

TEST(BatchNames, StemsOfTheNewFolderAndPackedFile) {
  EXPECT_EQ(ExtractFolderStem("/a/photos.tvk"), "photos");
  EXPECT_EQ(ExtractFolderStem("photos.tar.tvk"), "photos.tar");
  EXPECT_EQ(ExtractFolderStem("/a/notes"), "notes");
  EXPECT_EQ(ExtractFolderStem("/a/.tvk"), ".tvk");
  EXPECT_EQ(PackTargetStem({"/a/notes.txt"}), "notes");
  EXPECT_EQ(PackTargetStem({"/a/archive.tar.gz"}), "archive.tar");
  EXPECT_EQ(PackTargetStem({"/a/.profile"}), ".profile");
  EXPECT_EQ(PackTargetStem({"/a/README"}), "README");
  EXPECT_EQ(PackTargetStem({"/home/me/holiday/a.jpg", "/home/me/holiday/b.jpg"}), "holiday");
}

#ifdef _WIN32
// Windows splits at "\", "/" and ":" (after a drive letter); a root keeps its
// separator, and a name joins a folder with "\" unless the folder ends in one.
TEST(BatchNames, WindowsFoldersAndNames) {
  const struct {
    std::string path, folder, name;
  } cases[] = {
      {"C:\\a\\p.tvk", "C:\\a", "p.tvk"},
      {"C:\\p.tvk", "C:\\", "p.tvk"},
      {"C:p.tvk", "C:", "p.tvk"},
      {"\\p.tvk", "\\", "p.tvk"},
      {"a/b\\c.txt", "a/b", "c.txt"},
      {"p.tvk", ".", "p.tvk"},
      {"\\\\server\\share\\p.tvk", "\\\\server\\share", "p.tvk"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPartOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FinalComponentOf(c.path), c.name) << c.path;
  }
  EXPECT_EQ(ExtractFolderStem("C:\\a\\photos.tvk"), "photos");
  EXPECT_EQ(PackTargetStem({"C:\\me\\holiday\\a.jpg", "C:\\me\\holiday\\b.jpg"}), "holiday");
  EXPECT_EQ(PackTargetStem({"C:\\a.jpg", "C:\\b.jpg"}), "packed");
}
#endif

class BatchTest : public tarvok::testing::InScratchFolder {
 protected:
  std::string Path(const std::string& name) const { return (scratch_ / name).string(); }
  Contents Here() const { return FolderContents(scratch_.path()); }
  // A JobMonitor that cancels once the work has reported progress.
  static JobMonitor CancelAtFirstReport(bool& reported) {
    JobMonitor monitor;
    monitor.report = [&reported](const std::string&, std::uint64_t, std::uint64_t) {
      reported = true;
    };
    monitor.cancelled = [&reported] { return reported; };
    return monitor;
  }
};

const std::string kOne = PackedBytes({{"a.txt", "abc"}});
const std::string kTwo = PackedBytes({{"a.txt", "abc"}, {"b.bin", "hello"}});

TEST_F(BatchTest, OneEntryWithAFreeNameLandsBesideThePackedFile) {
  WriteFile(Path("p.tvk"), kOne);
  ExtractHere({Path("p.tvk")});
  EXPECT_EQ(Here(), (Contents{{"p.tvk", kOne}, {"a.txt", "abc"}}));
}

TEST_F(BatchTest, OneEntryWhoseNameIsTakenGetsAFolder) {
  WriteFile(Path("p.tvk"), kOne);
  WriteFile(Path("a.txt"), "mine");
  ExtractHere({Path("p.tvk")});
  EXPECT_EQ(Here(), (Contents{{"p.tvk", kOne}, {"a.txt", "mine"}, {"p/", ""}}));
  EXPECT_EQ(FolderContents(scratch_ / "p"), (Contents{{"a.txt", "abc"}}));
}

TEST_F(BatchTest, SeveralEntriesGoIntoTheFirstFreeFolder) {
  WriteFile(Path("p.tvk"), kTwo);
  WriteFile(Path("p"), "a file named p");
  scratch_.MakeFolder("p (2)");
  ExtractHere({Path("p.tvk")});
  EXPECT_EQ(FolderContents(scratch_ / "p (3)"), (Contents{{"a.txt", "abc"}, {"b.bin", "hello"}}));
  EXPECT_EQ(ReadFile(scratch_ / "p"), "a file named p");
  EXPECT_TRUE(FolderContents(scratch_ / "p (2)").empty());
}

TEST_F(BatchTest, EachPackedFileInTurn) {
  WriteFile(Path("one.tvk"), kOne);
  WriteFile(Path("two.tvk"), kTwo);
  // Relative paths count from the current folder.
  ExtractHere({"one.tvk", Path("two.tvk")});
  EXPECT_EQ(Here(),
            (Contents{{"one.tvk", kOne}, {"two.tvk", kTwo}, {"a.txt", "abc"}, {"two/", ""}}));
}

// A failure or a cancel part-way leaves nothing it made behind.
TEST_F(BatchTest, FailedOrCancelledExtractionLeavesNothing) {
  const std::string cut_one = PackedBytes({{"a.txt", "abc"}}).substr(0, 10);
  const std::string cut_two = kTwo.substr(0, kTwo.size() - 2);
  for (const std::string& bytes : {cut_one, cut_two}) {
    WriteFile(Path("p.tvk"), bytes);
    EXPECT_THROW(ExtractHere({Path("p.tvk")}), EInOutError);
    EXPECT_EQ(Here(), (Contents{{"p.tvk", bytes}}));
  }
  for (const std::string& bytes : {kOne, kTwo}) {
    WriteFile(Path("p.tvk"), bytes);
    bool reported = false;
    EXPECT_THROW(ExtractHere({Path("p.tvk")}, CancelAtFirstReport(reported)), EAbort);
    EXPECT_EQ(Here(), (Contents{{"p.tvk", bytes}}));
  }
}

TEST_F(BatchTest, ExtractionIntoAFolderTheUserMayNotWrite) {
#ifdef _WIN32
  GTEST_SKIP() << "no user to drop to from a test on Windows, nor a folder mode to lock";
#else
  const std::string folder = scratch_.MakeFolder("locked").string();
  WriteFile(folder + "/p.tvk", kTwo);
  WriteFile(folder + "/q.tvk", kOne);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  for (const char* name : {"/p.tvk", "/q.tvk"}) {
    EXPECT_EQ(tarvok::testing::RunUnprivileged([&] { ExtractHere({folder + name}); }),
              "File access denied");
  }
  ::chmod(folder.c_str(), 0777);
  EXPECT_EQ(FolderContents(folder), (Contents{{"p.tvk", kTwo}, {"q.tvk", kOne}}));
#endif
}

TEST_F(BatchTest, PackNamesTheNewPackedFileAfterItsFiles) {
  WriteFile(Path("notes.txt"), "n");
  WriteFile(Path("b.bin"), "bb");
  EXPECT_EQ(PackHere({Path("notes.txt")}), Path("notes.tvk"));
  EXPECT_EQ(PackHere({Path("notes.txt")}), Path("notes (2).tvk"));
  EXPECT_EQ(ReadFile(scratch_ / "notes (2).tvk"), PackedBytes({{"notes.txt", "n"}}));
  const std::string folder_name = scratch_.path().filename().string();
  EXPECT_EQ(PackHere({Path("b.bin"), "notes.txt"}), Path(folder_name + ".tvk"));
  EXPECT_EQ(ReadFile(scratch_ / (folder_name + ".tvk")),
            PackedBytes({{"b.bin", "bb"}, {"notes.txt", "n"}}));
}

TEST_F(BatchTest, PackRefusesBeforeWritingAnything) {
  WriteFile(Path("a.txt"), "a");
  scratch_.MakeFolder("folder");
  try {
    PackHere({Path("a.txt"), Path("folder")});
    ADD_FAILURE() << "a folder was packed";
  } catch (const ERefused& refusal) {
    EXPECT_EQ(refusal.message(), kFolderRefusedMessage + Path("folder"));
  }
  const std::vector<std::string> many(256, Path("a.txt"));
  try {
    PackHere(many);
    ADD_FAILURE() << "256 files were packed";
  } catch (const ERefused& refusal) {
    EXPECT_EQ(refusal.message(), kTooManyLinesMessage);
  }
  EXPECT_EQ(Here(), (Contents{{"a.txt", "a"}, {"folder/", ""}}));
}

TEST_F(BatchTest, FailedOrCancelledPackLeavesNothing) {
  WriteFile(Path("a.txt"), std::string(100000, 'a'));
  EXPECT_THROW(PackHere({Path("a.txt"), Path("missing.txt")}), EInOutError);
  EXPECT_EQ(Here(), (Contents{{"a.txt", std::string(100000, 'a')}}));
  bool reported = false;
  EXPECT_THROW(PackHere({Path("a.txt")}, CancelAtFirstReport(reported)), EAbort);
  EXPECT_EQ(Here(), (Contents{{"a.txt", std::string(100000, 'a')}}));
}

// Where names meet, Extract here keeps both.
TEST_F(BatchTest, ExtractHereKeepsTwoFilesOfOneNameFromTwoFolders) {
  WriteFile(Path("src/a.txt"), "first");
  WriteFile(Path("src/s/a.txt"), "second");
  PackList({Path("src/a.txt"), Path("src/s/a.txt")}, Path("p.tvk"));
  ExtractHere({Path("p.tvk")});
  EXPECT_EQ(FolderContents(scratch_ / "p"),
            (Contents{{"a.txt", "first"}, {"a (2).txt", "second"}}));
}

#ifndef _WIN32
// (Windows' ANSI calls cap a whole path at 260 bytes, below these names.)
// The folder's free name stays within the file system's limit: a packed
// file with a 255-byte name is extracted again and again, each time into a
// folder of its own.
TEST_F(BatchTest, ExtractHereAgainAndAgainOfAPackedFileWithALongName) {
  const std::string stem(251, 'x');
  WriteFile(Path(stem + ".tvk"), kTwo);
  for (int run = 1; run <= 11; ++run) ExtractHere({Path(stem + ".tvk")});
  std::set<std::string> expected = {stem + ".tvk", stem + "/"};
  for (int n = 2; n <= 9; ++n) expected.insert(stem + " (" + std::to_string(n) + ")/");
  expected.insert(stem.substr(1) + " (10)/");
  expected.insert(stem.substr(1) + " (11)/");
  std::set<std::string> made;
  for (const auto& [name, content] : Here()) made.insert(name);
  EXPECT_EQ(made, expected);
  EXPECT_EQ(FolderContents(scratch_ / (stem.substr(1) + " (11)")),
            (Contents{{"a.txt", "abc"}, {"b.bin", "hello"}}));
}
#endif

TEST_F(BatchTest, CancelStopsTheSearchForAFreeFolderName) {
  WriteFile(Path("p.tvk"), kTwo);
  scratch_.MakeFolder("p");
  for (int n = 2; n <= 300; ++n) scratch_.MakeFolder("p (" + std::to_string(n) + ")");
  const Contents before = Here();
  int asked = 0;
  JobMonitor monitor;
  monitor.cancelled = [&] { return ++asked > 150; };
  EXPECT_THROW(ExtractHere({Path("p.tvk")}, monitor), EAbort);
  EXPECT_GT(asked, 150);
  EXPECT_EQ(Here(), before);
}

// Names from Linux that Windows takes for one file (case, a trailing dot or
// blank) or cuts at ":": every entry keeps a file of its own, wherever.
TEST_F(BatchTest, ExtractHereKeepsEveryEntryWhoseNamesMeetOnTheSystem) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"Readme.txt", "1"}, {"README.txt", "2"}, {"10:30.txt", "3"}, {"12:30.txt", "4"},
      {"notes", "5"},      {"notes.", "6"},     {"notes ", "7"}};
  WriteFile(Path("seven.tvk"), PackedBytes(entries));
  ExtractHere({Path("seven.tvk")});
  std::multiset<std::string> contents;
  for (const auto& [name, content] : FolderContents(scratch_ / "seven")) contents.insert(content);
  EXPECT_EQ(contents, (std::multiset<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
}

}  // namespace
}  // namespace tarvok::ui
