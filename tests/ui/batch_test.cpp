// The window program's batch commands, Extract here and Pack, on real files.
#include "ui/batch.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/as_user.h"
#include "tests/support/scratch.h"
#include "ui/batch_files.h"
#include "ui/main.h"

namespace tarvok::ui {
namespace {

using tarvok::testing::FolderContents;
using tarvok::testing::PackedBytes;
using tarvok::testing::ReadFile;
using tarvok::testing::WriteFile;
using Contents = std::map<std::string, std::string>;
namespace fs = std::filesystem;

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

TEST(StartOptions, HelpAndVersionAmongTheOptions) {
  const struct {
    std::vector<std::string> arguments;
    bool help, version;
  } cases[] = {
      {{"--help"}, true, false},        {{"-h"}, true, false},
      {{"--version"}, false, true},     {{"--pack", "--help"}, true, false},
      {{"--", "--help"}, false, false}, {{"a.tvk", "--version"}, false, false},
  };
  for (const auto& c : cases) {
    const StartOptions options = ParseStartOptions(c.arguments);
    EXPECT_EQ(options.help, c.help) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.version, c.version) << ::testing::PrintToString(c.arguments);
  }
}

// File managers hand over "file://" addresses (Nemo's %U keeps a newline in
// a name whole only so); the window's start file and the batch commands'
// files are read through the same decoding.
TEST(StartOptions, TakeLocalFileAddressesAsPaths) {
  const struct {
    std::string argument;
    std::string path;
  } cases[] = {
      {"file:///home/u/nl%0Aline.tvk", "/home/u/nl\nline.tvk"},
      {"file:///a/b%20c/it's%25.tvk", "/a/b c/it's%.tvk"},
      {"FILE://localhost/a/%c3%a9.tvk", "/a/\xc3\xa9.tvk"},
      {"file:///a/%E2%80%AE", "/a/\xe2\x80\xae"},
      {"file:///", "/"},
      // Not a local address, or no path: as given.
      {"file://host/a.tvk", "file://host/a.tvk"},
      {"file://", "file://"},
      {"file:/a.tvk", "file:/a.tvk"},
      {"smb://host/a.tvk", "smb://host/a.tvk"},
      {"file:///a/%0", "file:///a/%0"},
      {"file:///a/%zz", "file:///a/%zz"},
      {"file:///a/%00b", "file:///a/%00b"},
      {"file:///a.tvk?x", "file:///a.tvk?x"},
      {"/a/%41.tvk", "/a/%41.tvk"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileArgumentPath(c.argument), c.path) << c.argument;
    for (const char* option : {"--extract-here", "--pack", "--beside"}) {
      const StartOptions options = ParseStartOptions({option, c.argument, c.argument});
      EXPECT_EQ(options.files, (std::vector<std::string>{c.path, c.path})) << option;
    }
    EXPECT_EQ(ParseStartOptions({c.argument}).files, std::vector<std::string>{c.path});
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
    EXPECT_THROW(ExtractHere({Path("p.tvk")}), EBatchFailed);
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
  // The new folder for several entries; the hidden one that a single entry
  // is unpacked in first.
  const std::pair<std::string, std::string> cases[] = {{"/p.tvk", folder + "/p"},
                                                       {"/q.tvk", folder}};
  for (const auto& [name, refused] : cases) {
    EXPECT_EQ(tarvok::testing::RunUnprivileged([&] { ExtractHere({folder + name}); }),
              "The packed file was not unpacked: " + folder + name + ": " + refused +
                  ": File access denied.");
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

// Several files are named after the folder that really holds them,
// whatever "." and ".." the paths are spelled with; the packed file lands in
// that folder.
TEST_F(BatchTest, PackNamesAfterTheRealFolderHoweverThePathsAreSpelled) {
  for (const char* name : {"photos/a.jpg", "photos/b.jpg", "photos/sub/c", "photos/sub/d"})
    WriteFile(Path(name), name);
  struct Case {
    std::string start_in;
    std::vector<std::string> paths;
    std::string made;  // relative to the scratch folder
    Contents entries;
  };
  std::vector<Case> cases = {
      {"photos", {"./a.jpg", "./b.jpg"}, "photos/photos.tvk", {}},
      {"photos/sub", {"../a.jpg", "../b.jpg"}, "photos/photos.tvk", {}},
      {"photos", {"sub/./c", "sub/./d"}, "photos/sub/sub.tvk", {}},
      {"photos", {"sub/../a.jpg", ".//b.jpg"}, "photos/photos.tvk", {}},
      {"photos/sub", {"./../../photos/./a.jpg", "c"}, "photos/photos.tvk", {}},
  };
#ifndef _WIN32
  // ".." after a link leaves the folder the link leads to, as the system
  // takes it: "deep/.." is elsewhere/, not photos/.
  for (const char* name : {"elsewhere/x.jpg", "elsewhere/y.jpg"}) WriteFile(Path(name), name);
  fs::create_directories(scratch_ / "elsewhere/deep");
  fs::create_directory_symlink(scratch_ / "elsewhere/deep", scratch_ / "photos/deep");
  cases.push_back({"photos", {"deep/../x.jpg", "deep/../y.jpg"}, "elsewhere/elsewhere.tvk", {}});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start_in + ": " + ::testing::PrintToString(c.paths));
    fs::current_path(scratch_ / c.start_in);
    std::vector<std::pair<std::string, std::string>> expected;
    for (const std::string& path : c.paths)
      expected.emplace_back(fs::path(path).filename().string(), ReadFile(path));
    const std::string made = PackHere(c.paths);
    EXPECT_EQ(fs::path(made).filename().string(), fs::path(c.made).filename().string());
    ASSERT_TRUE(fs::exists(scratch_ / c.made)) << made;
    EXPECT_TRUE(fs::equivalent(made, scratch_ / c.made)) << made;
    EXPECT_TRUE(ReadFile(scratch_ / c.made) == PackedBytes(expected));
    fs::remove(scratch_ / c.made);
  }
  fs::current_path(scratch_.path());
}

// Extract here's folder drops ".tvk" in whatever case the name has it, so a
// packed file from Windows or a FAT stick gets the folder of its own name.
TEST_F(BatchTest, ExtractHereDropsTvkInAnyCase) {
  const struct {
    const char* packed;
    const char* folder;
  } cases[] = {{"PHOTOS.TVK", "PHOTOS"}, {"Trip.Tvk", "Trip"}, {"notes.tVK", "notes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packed);
    WriteFile(Path(c.packed), kTwo);
    ExtractHere({Path(c.packed)});
    EXPECT_EQ(FolderContents(scratch_ / c.folder),
              (Contents{{"a.txt", "abc"}, {"b.bin", "hello"}}));
    EXPECT_EQ(ExtractFolderStem(c.packed), c.folder);
  }
  EXPECT_EQ(Here().size(), 2 * std::size(cases));
}

// The failures of a batch command as its box lists them.
std::vector<std::string> LinesOf(const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    return BatchFailureLines(std::current_exception());
  }
  return {};
}

// Twelve packed files, some gone or damaged: every other one is unpacked as
// if alone, and one list names each that failed with its cause.
TEST_F(BatchTest, ExtractHereGoesOnPastAFailedPackedFile) {
  std::vector<std::string> given;
  Contents expected;
  for (int k = 1; k <= 12; ++k) {
    const std::string name = "p" + std::to_string(k) + ".tvk";
    given.push_back(Path(name));
    if (k == 3) continue;  // gone
    if (k == 7) {
      WriteFile(Path(name), kTwo.substr(0, kTwo.size() - 1));
    } else {
      const std::string bytes = PackedBytes({{"f" + std::to_string(k), std::to_string(k)}});
      WriteFile(Path(name), bytes);
      expected["f" + std::to_string(k)] = std::to_string(k);
    }
    expected[name] = ReadFile(scratch_ / name);
  }
  EXPECT_EQ(LinesOf([&] { ExtractHere(given); }),
            (std::vector<std::string>{
                "2 of 12 packed files were not unpacked:", Path("p3.tvk") + ": File not found.",
                Path("p7.tvk") + ": Read beyond end of file."}));
  EXPECT_EQ(Here(), expected);
}

// A cause that names another file than the one given says which.
TEST_F(BatchTest, ExtractHereNamesTheFileThatACauseIsAbout) {
  WriteFile(Path("p.tvk"), PackedBytes({{"..", "up"}}));
  EXPECT_EQ(LinesOf([&] { ExtractHere({"p.tvk"}); }),
            (std::vector<std::string>{"The packed file was not unpacked:",
                                      "p.tvk: " + (scratch_ / "p" / "..").string() +
                                          ": The entry '..' names no file that can be unpacked."}));
  EXPECT_EQ(Here(), (Contents{{"p.tvk", PackedBytes({{"..", "up"}})}}));
}

TEST_F(BatchTest, PackLeavesOutWhatCannotBePackedAndPacksTheRest) {
  WriteFile(Path("a.txt"), "a");
  WriteFile(Path("b.txt"), "bb");
  scratch_.MakeFolder("folder");
  std::vector<std::string> given = {Path("a.txt"), Path("folder"), Path("missing")};
#ifndef _WIN32
  // A name the format cannot hold; on Windows "\\" separates folders.
  WriteFile(Path("back\\slash"), "c");
  given.push_back(Path("back\\slash"));
#endif
  given.push_back(Path("b.txt"));
  const std::string folder_name = scratch_.path().filename().string();
  const std::vector<std::string> lines = LinesOf([&] { PackHere(given); });
  ASSERT_EQ(lines.size(), given.size() - 1);
  EXPECT_EQ(lines[0], std::to_string(given.size() - 2) + " of " + std::to_string(given.size()) +
                          " files were not packed; the others are in " +
                          Path(folder_name + ".tvk") + ":");
  EXPECT_EQ(lines[1], Path("folder") + ": Can't pack a folder: a packed file holds files only!");
  EXPECT_EQ(lines[2], Path("missing") + ": File not found.");
#ifndef _WIN32
  EXPECT_EQ(lines[3].rfind(Path("back\\slash") + ": ", 0), 0u) << lines[3];
#endif
  EXPECT_EQ(ReadFile(scratch_ / (folder_name + ".tvk")),
            PackedBytes({{"a.txt", "a"}, {"b.txt", "bb"}}));

  // One file left: the packed file is named after it, as for one alone.
  EXPECT_EQ(LinesOf([&] {
              PackHere({Path("missing"), Path("b.txt")});
            }).at(0),
            "1 of 2 files were not packed; the others are in " + Path("b.tvk") + ":");
  EXPECT_EQ(ReadFile(scratch_ / "b.tvk"), PackedBytes({{"b.txt", "bb"}}));
}

TEST_F(BatchTest, PackRefusesTooManyFilesBeforeWritingAnything) {
  WriteFile(Path("a.txt"), "a");
  const std::vector<std::string> many(256, Path("a.txt"));
  try {
    PackHere(many);
    ADD_FAILURE() << "256 files were packed";
  } catch (const ERefused& refusal) {
    EXPECT_EQ(refusal.message(), kTooManyLinesMessage);
  }
  EXPECT_EQ(Here(), (Contents{{"a.txt", "a"}}));
}

TEST_F(BatchTest, FailedOrCancelledPackLeavesNothing) {
  WriteFile(Path("a.txt"), std::string(100000, 'a'));
  scratch_.MakeFolder("folder");
  EXPECT_EQ(LinesOf([&] {
              PackHere({Path("missing.txt"), Path("folder")});
            }),
            (std::vector<std::string>{
                "2 of 2 files were not packed, so no packed file was made:",
                Path("missing.txt") + ": File not found.",
                Path("folder") + ": Can't pack a folder: a packed file holds files only!"}));
  EXPECT_EQ(Here(), (Contents{{"a.txt", std::string(100000, 'a')}, {"folder/", ""}}));
  bool reported = false;
  EXPECT_THROW(PackHere({Path("a.txt")}, CancelAtFirstReport(reported)), EAbort);
  EXPECT_EQ(Here(), (Contents{{"a.txt", std::string(100000, 'a')}, {"folder/", ""}}));
}

// While a command works, the folder holds what it held and one hidden
// staging folder: no name of the result is taken before the result is
// complete, so that nothing half made has a name however the process ends.
TEST_F(BatchTest, NoNameOfTheResultIsTakenBeforeItIsComplete) {
  WriteFile(Path("one.tvk"), kOne);
  WriteFile(Path("two.tvk"), kTwo);
  WriteFile(Path("notes.txt"), std::string(200000, 'n'));
  const Contents before = Here();
  // How often the command reported with its staging folder there.
  const auto watch = [&](int& seen) {
    JobMonitor monitor;
    monitor.report = [&, this](const std::string&, std::uint64_t, std::uint64_t) {
      Contents now = Here();
      int staging = 0;
      for (auto it = now.begin(); it != now.end();) {
        if (it->first.rfind(batch_files::kStagingPrefix, 0) == 0 && it->first.back() == '/') {
          ++staging;
          it = now.erase(it);
        } else {
          ++it;
        }
      }
      EXPECT_LE(staging, 1) << "one staging folder at most while the command works";
      seen += staging;
      EXPECT_EQ(now, before) << "a name taken before the command was done";
    };
    return monitor;
  };
  const struct {
    const char* label;
    std::function<void(const JobMonitor&)> command;
    const char* made;
  } cases[] = {
      {"extract one entry", [&](const JobMonitor& m) { ExtractHere({Path("one.tvk")}, m); },
       "a.txt"},
      {"extract two entries", [&](const JobMonitor& m) { ExtractHere({Path("two.tvk")}, m); },
       "two/"},
      {"pack", [&](const JobMonitor& m) { PackHere({Path("notes.txt")}, m); }, "notes.tvk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    int seen = 0;
    c.command(watch(seen));
    EXPECT_GT(seen, 0) << "the command reported no progress while it staged";
    Contents expected = before;
    expected[c.made] = Here()[c.made];
    EXPECT_EQ(Here(), expected) << "the result, and no staging folder, once done";
    tarvok::testing::fs::remove_all(scratch_ / c.made);
  }
}

// A folder moved to a free name never replaces what has the name, an empty
// folder included (which a plain rename would replace).
TEST_F(BatchTest, MovingToAFreeNameReplacesNothing) {
  scratch_.MakeFolder("made");
  WriteFile(Path("made/a.txt"), "abc");
  scratch_.MakeFolder("empty");
  WriteFile(Path("file"), "mine");
  EXPECT_FALSE(batch_files::MoveToFreeName(Path("made"), Path("empty")));
  EXPECT_FALSE(batch_files::MoveToFreeName(Path("made"), Path("file")));
  EXPECT_FALSE(batch_files::MoveToFreeName(Path("made/a.txt"), Path("file")));
  EXPECT_EQ(Here(), (Contents{{"made/", ""}, {"empty/", ""}, {"file", "mine"}}));
  EXPECT_TRUE(batch_files::MoveToFreeName(Path("made"), Path("free")));
  EXPECT_EQ(FolderContents(scratch_ / "free"), (Contents{{"a.txt", "abc"}}));
}

// The sweep at start: a staging folder whose record no running program holds
// goes, with its record; nothing else does.
TEST_F(BatchTest, SweepRemovesOnlyUnheldStagingFolders) {
  const tarvok::testing::fs::path records = scratch_.MakeFolder("records");
  const tarvok::testing::fs::path site = scratch_.MakeFolder("site");
  const auto staging = [&](const std::string& name) {
    WriteFile(site / name / "part.bin", "part");
    return (site / name).string();
  };
  const auto record = [&](const std::string& name, const std::string& names) {
    WriteFile(records / (std::string(batch_files::kRecordPrefix) + name), names);
  };
  const std::string left = staging(".tarvok-left01");
  record("left", left);
  const std::string held_folder = staging(".tarvok-held01");
  batch_files::HeldRecord held = batch_files::MakeRecord(records.string(), held_folder);
  // Named by a record, but not a staging folder.
  staging("mine");
  record("mine", (site / "mine").string());
  // A staging folder's look, but no record names it.
  staging(".tarvok-other1");
  // A record whose folder was never made.
  record("never", (site / ".tarvok-never1").string());

  batch_files::RemoveStaleStaging(records.string());

  EXPECT_EQ(tarvok::testing::FilesIn(site),
            (std::vector<std::string>{".tarvok-held01", ".tarvok-other1", "mine"}));
  EXPECT_EQ(FolderContents(site / ".tarvok-held01"), (Contents{{"part.bin", "part"}}));
  EXPECT_EQ(tarvok::testing::FilesIn(records).size(), 1u) << "only the held record stays";
  batch_files::DropRecord(held);
  EXPECT_TRUE(tarvok::testing::FilesIn(records).empty());
}

#ifdef _WIN32
// On Windows a leading dot hides nothing: the staging folder and the
// temporary packed file in it carry the hidden attribute while the command
// works, and the result does not.
TEST_F(BatchTest, WorkUnderWayIsHiddenOnWindows) {
  WriteFile(Path("notes.txt"), std::string(3 << 20, 'n'));
  const auto hidden = [](const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  };
  // Wine, unless told to show them (ShowDotFiles), reports every file whose
  // name starts with a dot as hidden.
  WriteFile(Path(".probe"), "");
  if (hidden(Path(".probe"))) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true")
      FAIL() << "this system hides names that start with a dot: set Wine's ShowDotFiles";
    GTEST_SKIP() << "this system hides names that start with a dot (Wine without ShowDotFiles)";
  }
  tarvok::testing::fs::remove(Path(".probe"));
  int seen = 0;
  JobMonitor monitor;
  monitor.report = [&, this](const std::string&, std::uint64_t, std::uint64_t) {
    for (const auto& staging : tarvok::testing::fs::directory_iterator(scratch_.path())) {
      if (staging.path().filename().string().rfind(batch_files::kStagingPrefix, 0) != 0) continue;
      EXPECT_TRUE(hidden(staging.path().string())) << staging.path();
      for (const auto& part : tarvok::testing::fs::directory_iterator(staging.path())) {
        ++seen;
        EXPECT_TRUE(hidden(part.path().string())) << part.path();
      }
    }
  };
  const std::string packed = PackHere({Path("notes.txt")}, monitor);
  EXPECT_GT(seen, 0) << "no temporary file was seen while the command worked";
  EXPECT_FALSE(hidden(packed));
}
#endif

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
