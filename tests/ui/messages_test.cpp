// The messages of the commands, what each refusal holds back and what each
// success writes.
#include <string>
#include <vector>

#include "tests/ui/window_test.h"

namespace tarvok::ui::testing {
namespace {

enum class Setup { kEmpty, kCollecting, kShowingFive, kShowingEmptyPacked, kShownThenCleared };
enum class Command { kCreate, kCutSelected, kDoubleClick, kCutAll, kCutAllTwice };

struct MessageCase {
  const char* name;
  Setup setup;
  int selected;  // set before the command; -1 for none
  Command command;
  std::vector<std::string> messages;
  int save_dialogs;
  // The files in out/ afterwards, the unpacked ones holding "<name> data".
  std::vector<std::string> written;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << c.name;
}

class MessageTest : public FormTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTest, ShowsTheMessageOfTheTable) {
  const MessageCase& c = GetParam();
  switch (c.setup) {
    case Setup::kEmpty:
      form.FormCreate();
      break;
    case Setup::kCollecting:
      StartCollecting();
      break;
    case Setup::kShowingFive:
      StartShowingFive();
      break;
    case Setup::kShowingEmptyPacked:
      form.FormCreate();
      form.OpenChosenFile(empty_);
      break;
    case Setup::kShownThenCleared:
      StartShowingFive();
      form.Button2Click();
      break;
  }
  ASSERT_TRUE(window.messages.empty());
  window.selected = c.selected;
  window.save_answers = {Path("out/new.tvk")};
  // Unpacked files go to the working folder.
  WorkIn("out");

  switch (c.command) {
    case Command::kCreate:
      form.bt_createClick();
      break;
    case Command::kCutSelected:
      form.bt_cutClick();
      break;
    case Command::kDoubleClick:
      form.ListBox1DblClick();
      break;
    case Command::kCutAll:
      form.Button1Click();
      break;
    case Command::kCutAllTwice:
      form.Button1Click();
      form.Button1Click();
      break;
  }

  EXPECT_EQ(window.messages, c.messages);
  EXPECT_EQ(window.save_runs, c.save_dialogs);
  EXPECT_EQ(FilesIn(root_ / "out"), c.written);
  for (const std::string& name : c.written) {
    if (name == "new.tvk") continue;
    EXPECT_EQ(ReadFile(root_ / "out" / name), name + " data");
  }
}

const MessageCase kMessages[] = {
    {"CreateWithEmptyList",
     Setup::kEmpty,
     -1,
     Command::kCreate,
     {"Can't create packed file from nothing!"},
     0,
     {}},
    {"CreateWithZeroEntryPackedFileShown",
     Setup::kShowingEmptyPacked,
     -1,
     Command::kCreate,
     {"Can't create packed file from nothing!"},
     0,
     {}},
    {"CreateWritten", Setup::kCollecting, -1, Command::kCreate, {"Completed!"}, 1, {"new.tvk"}},
    {"CutSelectedWithNoPackedFileShown",
     Setup::kCollecting,
     0,
     Command::kCutSelected,
     {"Cant't unpack this!"},
     0,
     {}},
    {"CutSelectedWithNoLineSelected",
     Setup::kShowingFive,
     -1,
     Command::kCutSelected,
     {"Cant't unpack this!"},
     0,
     {}},
    {"CutSelectedWritten",
     Setup::kShowingFive,
     2,
     Command::kCutSelected,
     {"File extracted!"},
     0,
     {"charlie"}},
    {"DoubleClickWritten",
     Setup::kShowingFive,
     2,
     Command::kDoubleClick,
     {"File extracted!"},
     0,
     {"charlie"}},
    {"CutSelectedLastLine",
     Setup::kShowingFive,
     4,
     Command::kCutSelected,
     {"File extracted!"},
     0,
     {"echo"}},
    {"CutAllWithNoPackedFileShown",
     Setup::kCollecting,
     -1,
     Command::kCutAll,
     {"Can't unpack this!"},
     0,
     {}},
    {"CutAllAfterClear",
     Setup::kShownThenCleared,
     -1,
     Command::kCutAll,
     {"Can't unpack this!"},
     0,
     {}},
    {"CutAllWritten",
     Setup::kShowingFive,
     -1,
     Command::kCutAll,
     {"File extracted!"},
     0,
     {"alpha", "bravo", "charlie", "delta", "echo"}},
    {"CutAllOfZeroEntriesThenAgain",
     Setup::kShowingEmptyPacked,
     -1,
     Command::kCutAllTwice,
     {"File extracted!", "Can't unpack this!"},
     0,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table, MessageTest, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// A list that one packed file cannot hold is refused before the save dialog.
TEST_F(FormTest, CreateRefusesMoreThan255Lines) {
  form.FormCreate();
  for (int i = 0; i < 256; ++i) form.OpenChosenFile(Path("one.txt"));
  window.save_answers = {Path("out/many.tvk")};
  form.bt_createClick();
  EXPECT_EQ(window.messages, std::vector<std::string>{kTooManyLinesMessage});
  EXPECT_EQ(window.save_runs, 0);
  EXPECT_TRUE(FilesIn(root_ / "out").empty());
  EXPECT_EQ(window.lines.size(), 256u);
  EXPECT_EQ(window.label, "Count: 256");
  EXPECT_EQ(form.FileCount(), 256);
}

TEST_F(FormTest, CreatePacks255Lines) {
  form.FormCreate();
  for (int i = 0; i < 255; ++i) form.OpenChosenFile(Path("one.txt"));
  window.save_answers = {Path("out/full.tvk")};
  form.bt_createClick();
  EXPECT_EQ(window.messages, std::vector<std::string>{"Completed!"});
  const RecordingListener listing = ListingOf(Path("out/full.tvk"));
  EXPECT_EQ(listing.finished_count, 255);
  EXPECT_EQ(listing.names, std::vector<std::string>(255, "one.txt"));
}

// Lines that are bare names (the entry names of a shown packed file) are
// taken from the working folder, which Create moves to the target's folder.
TEST_F(FormTest, CreateResolvesBareNamesAgainstWorkingDirectory) {
  StartShowingFive();
  fs::create_directory(root_ / "elsewhere");
  for (const std::string& name : kFiveNames) WriteFile("elsewhere/" + name, name + " elsewhere");
  window.save_answers = {Path("elsewhere/copy.tvk")};
  form.bt_createClick();
  EXPECT_EQ(window.messages, std::vector<std::string>{"Completed!"});
  EXPECT_EQ(form.WorkingFolder(), Path("elsewhere/"));

  UnpackAll(Path("elsewhere/copy.tvk"), {}, Path("out"));
  for (const std::string& name : kFiveNames)
    EXPECT_EQ(ReadFile(root_ / "out" / name), name + " elsewhere");
}

// The same with no such files there: the engine's failure, no message.
TEST_F(FormTest, CreateWithoutTheNamedFilesFails) {
  StartShowingFive();
  window.save_answers = {Path("out/copy.tvk")};
  try {
    form.bt_createClick();
    FAIL() << "Create succeeded";
  } catch (const EInOutError& error) {
    EXPECT_STREQ(error.what(), "File not found");
  }
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(FilesIn(root_ / "out").empty());
  ExpectState(five_, kFiveNames, "Count: 5", 5);
}

}  // namespace
}  // namespace tarvok::ui::testing
