// The messages of the commands, what each refusal holds back and what each
// success writes.
#include <string>
#include <vector>

#include "tests/ui/window_test.h"

namespace tarvok::ui::testing {
namespace {

// Calls the form's command handlers against a fake window, then checks the messages shown, the
// number of save dialogs and the files left in out/. For a table row, the parameterized test
// builds the state named by its Setup, makes sure no message has come up yet, sets the selection
// and calls the row's handlers in order. The tests after the table cover the limit of 255 lines
// and where Create looks for lines without a folder. All of them share the fixture's window, form
// and root_ folder, and bring the form up before giving a command.
enum class Setup { kEmpty, kCollecting, kShowingFive, kShowingEmptyPacked, kShownThenCleared };

struct MessageCase {
  const char* name;
  Setup setup;
  int selected;                   // set before the command; -1 for none
  std::vector<Handler> commands;  // called in turn
  // Compared as a whole and in order, so an extra or repeated message fails the row too.
  std::vector<std::string> messages;
  // Zero in a refusal row shows that the command gave up before asking for a target.
  int save_dialogs;
  // The files in out/ afterwards, the unpacked ones holding "<name> data".
  std::vector<std::string> written;
};

// googletest finds this overload by argument-dependent lookup and prints the row's name in its
// output instead of the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << c.name;
}

// FakeWindowTest is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MessageTest : public FakeWindowTest, public ::testing::WithParamInterface<MessageCase> {};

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
  // Queued for refusals as well: a command that wrongly opened the dialog would get an answer, and
  // the dialog count would show it.
  window.save_answers = {Path("out/new.tvk")};
  // Unpacked files go to the working folder.
  WorkIn("out");

  for (const Handler command : c.commands) (form.*command)();

  EXPECT_EQ(window.messages, c.messages);
  EXPECT_EQ(window.save_runs, c.save_dialogs);
  // The whole folder is compared, so an empty list proves that a refusal left no file behind.
  EXPECT_EQ(FilesIn(root_ / "out"), c.written);
  for (const std::string& name : c.written) {
    // The packed file is checked by name only, as its content is not "<name> data".
    if (name == "new.tvk") continue;
    EXPECT_EQ(ReadFile(root_ / "out" / name), name + " data");
  }
}

const MessageCase kMessages[] = {
    {"CreateWithEmptyList",
     Setup::kEmpty,
     -1,
     {&Tfrm_main::bt_createClick},
     {"Can't create packed file from nothing!"},
     0,
     {}},
    {"CreateWithZeroEntryPackedFileShown",
     Setup::kShowingEmptyPacked,
     -1,
     {&Tfrm_main::bt_createClick},
     {"Can't create packed file from nothing!"},
     0,
     {}},
    {"CreateWritten",
     Setup::kCollecting,
     -1,
     {&Tfrm_main::bt_createClick},
     {"Completed!"},
     1,
     {"new.tvk"}},
    {"CutSelectedWithNoPackedFileShown",
     Setup::kCollecting,
     0,
     {&Tfrm_main::bt_cutClick},
     {"Cant't unpack this!"},
     0,
     {}},
    {"CutSelectedWithNoLineSelected",
     Setup::kShowingFive,
     -1,
     {&Tfrm_main::bt_cutClick},
     {"Cant't unpack this!"},
     0,
     {}},
    {"CutSelectedWritten",
     Setup::kShowingFive,
     2,
     {&Tfrm_main::bt_cutClick},
     {"File extracted!"},
     0,
     {"charlie"}},
    {"DoubleClickWritten",
     Setup::kShowingFive,
     2,
     {&Tfrm_main::ListBox1DblClick},
     {"File extracted!"},
     0,
     {"charlie"}},
    {"CutSelectedLastLine",
     Setup::kShowingFive,
     4,
     {&Tfrm_main::bt_cutClick},
     {"File extracted!"},
     0,
     {"echo"}},
    {"CutAllWithNoPackedFileShown",
     Setup::kCollecting,
     -1,
     {&Tfrm_main::Button1Click},
     {"Can't unpack this!"},
     0,
     {}},
    {"CutAllAfterClear",
     Setup::kShownThenCleared,
     -1,
     {&Tfrm_main::Button1Click},
     {"Can't unpack this!"},
     0,
     {}},
    {"CutAllWritten",
     Setup::kShowingFive,
     -1,
     {&Tfrm_main::Button1Click},
     {"File extracted!"},
     0,
     {"alpha", "bravo", "charlie", "delta", "echo"}},
    {"CutAllOfZeroEntriesThenAgain",
     Setup::kShowingEmptyPacked,
     -1,
     {&Tfrm_main::Button1Click, &Tfrm_main::Button1Click},
     {"File extracted!", "Can't unpack this!"},
     0,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table, MessageTest, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// A list that one packed file cannot hold is refused before the save dialog.
TEST_F(FakeWindowTest, CreateRefusesMoreThan255Lines) {
  form.FormCreate();
  // The same path 256 times, one more than fits; repeats are kept as separate lines, so one small
  // file is enough.
  for (int i = 0; i < 256; ++i) form.OpenChosenFile(Path("one.txt"));
  window.save_answers = {Path("out/many.tvk")};
  form.bt_createClick();
  EXPECT_EQ(window.messages, std::vector<std::string>{kTooManyLinesMessage});
  EXPECT_EQ(window.save_runs, 0);
  EXPECT_TRUE(FilesIn(root_ / "out").empty());
  // The refusal leaves the list as it was: all 256 lines, the caption and the form's own count.
  EXPECT_EQ(window.lines.size(), 256u);
  EXPECT_EQ(window.label, "Count: 256");
  EXPECT_EQ(form.FileCount(), 256);
}

TEST_F(FakeWindowTest, CreatePacks255Lines) {
  form.FormCreate();
  for (int i = 0; i < 255; ++i) form.OpenChosenFile(Path("one.txt"));
  window.save_answers = {Path("out/full.tvk")};
  form.bt_createClick();
  EXPECT_EQ(window.messages, std::vector<std::string>{"Completed!"});
  // Reads the written file back: 255 entries, the largest count accepted, with equal names neither
  // merged nor renamed.
  const RecordingListener listing = ListingOf(Path("out/full.tvk"));
  EXPECT_EQ(listing.finished_count, 255);
  EXPECT_EQ(listing.names, std::vector<std::string>(255, "one.txt"));
}

// Lines that are bare names (the entry names of a shown packed file) are
// taken from the working folder, which Create moves to the target's folder.
TEST_F(FakeWindowTest, CreateResolvesBareNamesAgainstWorkingDirectory) {
  StartShowingFive();
  fs::create_directory(root_ / "elsewhere");
  // These contents differ from the packed entries: "alpha elsewhere" against "alpha data". What
  // comes out below therefore tells which source Create read.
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
TEST_F(FakeWindowTest, CreateWithoutTheNamedFilesFails) {
  StartShowingFive();
  window.save_answers = {Path("out/copy.tvk")};
  try {
    form.bt_createClick();
    // Reached only if nothing was thrown; without it a Create that succeeded would slip past the
    // handler.
    FAIL() << "Create succeeded";
  } catch (const EInOutError& error) {
    EXPECT_STREQ(error.what(), "File not found");
  }
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(FilesIn(root_ / "out").empty());
  // The failed Create must leave the form still showing the five names and their count.
  ExpectState(five_, kFiveNames, "Count: 5", 5);
}

}  // namespace
}  // namespace tarvok::ui::testing
