// The commands of an entry's context menu: "Open" (a copy in a fresh
// folder), "Unpack to..." and "Unpack all to..." (into a given folder).
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/window_test.h"

namespace tarvok::ui::testing {
namespace {

class EntryCommandTest : public FakeWindowTest {
 protected:
  void SetUp() override {
    FakeWindowTest::SetUp();
    scratch_.MakeFolder("elsewhere");
  }
  // Makes the folder "copy" the copy's folder, counting its uses.
  std::function<std::string()> CopyFolder() {
    return [this] {
      ++folders_made;
      scratch_.MakeFolder("copy");
      return Path("copy");
    };
  }
  // Five.tvk shown, its sources gone, the working folder "elsewhere".
  void ShowFiveFromElsewhere() {
    StartShowingFive();
    RemoveFiveSources();
    WorkIn("elsewhere");
  }
  // The working folder is still "elsewhere", and the process's working
  // directory was asked to go nowhere else.
  void ExpectStillElsewhere() const {
    EXPECT_EQ(form.WorkingFolder(), Path("elsewhere/"));
    EXPECT_EQ(window.followed, std::vector<std::string>{Path("elsewhere/")});
  }
  int folders_made = 0;
};

TEST_F(EntryCommandTest, UnpackToWritesTheEntryIntoTheFolderAlone) {
  ShowFiveFromElsewhere();
  const int jobs = window.jobs;
  form.UnpackEntryTo(3, Path("out"));
  EXPECT_EQ(window.jobs, jobs + 1);
  EXPECT_EQ(FilesIn(root_ / "out"), std::vector<std::string>{"delta"});
  EXPECT_EQ(ReadFile(root_ / "out/delta"), "delta data");
  EXPECT_TRUE(FilesIn(root_ / "elsewhere").empty());
  ExpectStillElsewhere();
  EXPECT_EQ(window.messages, std::vector<std::string>{"File extracted!"});
  // The packed file stays shown.
  ExpectState(five_, kFiveNames, "Count: 5", 5);
}

TEST_F(EntryCommandTest, UnpackAllToWritesEveryEntryIntoTheFolderAlone) {
  ShowFiveFromElsewhere();
  form.UnpackAllTo(Path("out"));
  EXPECT_EQ(FilesIn(root_ / "out"), kFiveNames);
  for (const std::string& name : kFiveNames)
    EXPECT_EQ(ReadFile(root_ / "out" / name), name + " data");
  EXPECT_TRUE(FilesIn(root_ / "elsewhere").empty());
  ExpectStillElsewhere();
  EXPECT_EQ(window.messages, std::vector<std::string>{"File extracted!"});
  ExpectState(five_, kFiveNames, "Count: 5", 5);
}

TEST_F(EntryCommandTest, OpenUnpacksTheEntryAloneIntoAFreshFolder) {
  ShowFiveFromElsewhere();
  EXPECT_EQ(form.OpenEntryCopy(1, CopyFolder()), Path("copy") + "/bravo");
  EXPECT_EQ(folders_made, 1);
  EXPECT_EQ(FilesIn(root_ / "copy"), std::vector<std::string>{"bravo"});
  EXPECT_EQ(ReadFile(root_ / "copy/bravo"), "bravo data");
  EXPECT_TRUE(FilesIn(root_ / "elsewhere").empty());
  EXPECT_TRUE(window.messages.empty());
  ExpectState(five_, kFiveNames, "Count: 5", 5);
}

TEST_F(EntryCommandTest, OpenGivesTheEntrysOutputName) {
  // One entry "sub/name.txt" holding "abc".
  WriteFile("folders.tvk",
            "\x01\x0e"
            "sub/name.txt\\3abc");
  form.FormCreate();
  form.OpenChosenFile(Path("folders.tvk"));
  EXPECT_EQ(form.OpenEntryCopy(0, CopyFolder()), Path("copy") + "/name.txt");
  EXPECT_EQ(ReadFile(root_ / "copy/name.txt"), "abc");
}

// Where a line is no entry of a shown packed file, or no folder is given,
// every command does nothing at all.
TEST_F(EntryCommandTest, CommandsOnNoEntryDoNothing) {
  enum class Start { kEmpty, kCollecting, kShowingFive };
  const struct {
    const char* state;
    Start start;
    int row;
    const char* folder;
  } cases[] = {
      {"empty window", Start::kEmpty, 0, "out"},
      {"collected line", Start::kCollecting, 0, "out"},
      {"above the entries", Start::kShowingFive, -1, "out"},
      {"below the entries", Start::kShowingFive, 5, "out"},
      {"no folder", Start::kShowingFive, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    form.FormCreate();
    window.ClearLines();
    if (c.start == Start::kCollecting) StartCollecting();
    if (c.start == Start::kShowingFive) StartShowingFive();
    RemoveFiveSources();
    const auto before = TreeContents();
    const int jobs = window.jobs;
    const std::size_t messages = window.messages.size();
    const std::string folder = *c.folder ? Path(c.folder) : "";
    // "Open" makes its own folder; a folder name is no refusal for it.
    if (*c.folder) {
      EXPECT_FALSE(form.IsEntryLine(c.row));
      EXPECT_EQ(form.OpenEntryCopy(c.row, CopyFolder()), "");
      EXPECT_EQ(folders_made, 0);
    }
    form.UnpackEntryTo(c.row, folder);
    // Every entry goes with any line, but only of a shown packed file.
    if (c.start != Start::kShowingFive || !*c.folder) form.UnpackAllTo(folder);
    EXPECT_EQ(window.jobs, jobs);
    EXPECT_EQ(window.messages.size(), messages);
    EXPECT_EQ(TreeContents(), before);
    for (const std::string& name : kFiveNames) WriteFile(name, name + " data");
  }
}

TEST_F(EntryCommandTest, ADamagedEntryFailsAndNothingIsSaid) {
  form.FormCreate();
  // The data of "bravo" ends after two bytes; the listing fails after its name.
  EXPECT_THROW(form.OpenChosenFile(MakeCutFive("cut.tvk", "bravo data")), EInOutError);
  ASSERT_EQ(window.lines, (std::vector<std::string>{"alpha", "bravo"}));
  for (const auto& command : std::vector<std::function<void()>>{
           [&] { form.UnpackEntryTo(1, Path("out")); },
           [&] { form.UnpackAllTo(Path("out")); },
           [&] { form.OpenEntryCopy(1, CopyFolder()); },
       }) {
    try {
      command();
      ADD_FAILURE() << "the unpacking of a cut entry succeeded";
    } catch (const EInOutError& failure) {
      EXPECT_STREQ(failure.what(), "Read beyond end of file");
    }
  }
  EXPECT_TRUE(window.messages.empty());
}

}  // namespace
}  // namespace tarvok::ui::testing
