// The window state after each event, from each mode.
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/window_test.h"

namespace tarvok::ui::testing {
namespace {

enum class Before { kStart, kCollecting, kShown };

// An event: what the window will answer, then one handler of the form. Files
// go by their names in the test's folder; nullptr leaves the window as it is
// and kCancel cancels the dialog.
constexpr char kCancel[] = "(cancel)";
struct Event {
  Handler handler;
  const char* argument = nullptr;  // the program's one argument
  const char* open = nullptr;      // the open dialog's answer
  int selected = -1;               // the line selected, unless -1
  const char* save = nullptr;      // the save dialog's answer
};
const Event kCreationWithoutArgument{.handler = &Tfrm_main::FormCreate};
const Event kCreationWithPackedArgument{.handler = &Tfrm_main::FormCreate, .argument = "five.tvk"};
const Event kOpenOrdinary{.handler = &Tfrm_main::bt_openClick, .open = "three.txt"};
const Event kOpenPacked{.handler = &Tfrm_main::bt_openClick, .open = "other.tvk"};
const Event kCutSelected{.handler = &Tfrm_main::bt_cutClick, .selected = 1};
const Event kCutAll{.handler = &Tfrm_main::Button1Click};
// Beside the files of five.tvk's entries, which a shown five.tvk packs from
// the target's folder.
const Event kCreate{.handler = &Tfrm_main::bt_createClick, .save = "new.tvk"};
const Event kClear{.handler = &Tfrm_main::Button2Click};
const Event kOpenCancelled{.handler = &Tfrm_main::bt_openClick, .open = kCancel};
const Event kCreateCancelled{.handler = &Tfrm_main::bt_createClick, .save = kCancel};

// Which packed file is shown afterwards.
enum class Shown { kNone, kFive, kOther };
// What the list holds afterwards.
enum class List { kEmpty, kUnchanged, kCollectedAndNew, kFiveNames, kOtherNames, kNewAlone };

struct TransitionCase {
  const char* name;
  Before before;
  Event event;
  Shown shown;
  List list;
  int label_number;
  int file_count;
  std::vector<std::string> messages;
};

void PrintTo(const TransitionCase& c, std::ostream* out) {
  *out << c.name;
}

class TransitionTest : public FakeWindowTest, public ::testing::WithParamInterface<TransitionCase> {
 protected:
  void Run(const Event& event) {
    if (event.argument) window.arguments = {Path(event.argument)};
    if (event.open == kCancel)
      window.open_answers = {std::nullopt};
    else if (event.open)
      window.open_answers = {Path(event.open)};
    if (event.selected != -1) window.selected = event.selected;
    if (event.save == kCancel)
      window.save_answers = {std::nullopt};
    else if (event.save)
      window.save_answers = {Path(event.save)};
    (form.*event.handler)();
  }
};

TEST_P(TransitionTest, LeavesTheStateOfTheTable) {
  const TransitionCase& c = GetParam();
  if (c.before == Before::kCollecting) StartCollecting();
  if (c.before == Before::kShown) StartShowingFive();
  window.messages.clear();
  const std::vector<std::string> lines_before = window.lines;

  Run(c.event);

  std::vector<std::string> lines;
  switch (c.list) {
    case List::kEmpty:
      break;
    case List::kUnchanged:
      lines = lines_before;
      break;
    case List::kCollectedAndNew:
      lines = {Path("one.txt"), Path("two.txt"), Path("three.txt")};
      break;
    case List::kFiveNames:
      lines = kFiveNames;
      break;
    case List::kOtherNames:
      lines = kOtherNames;
      break;
    case List::kNewAlone:
      lines = {Path("three.txt")};
      break;
  }
  const std::string shown = c.shown == Shown::kFive    ? five_
                            : c.shown == Shown::kOther ? other_
                                                       : "";
  ExpectState(shown, lines, "Count: " + std::to_string(c.label_number), c.file_count);
  EXPECT_EQ(window.messages, c.messages);
  EXPECT_EQ(form.ExePath(), window.executable);

  if (c.event.save == kCancel) {
    EXPECT_TRUE(FilesIn(root_ / "out").empty());
  } else if (c.event.save) {
    // The packed file holds the lines as they stood, in list order.
    std::vector<std::string> names;
    for (const std::string& line : lines_before) names.push_back(EntryNameOf(line));
    EXPECT_EQ(ListingOf(Path(c.event.save)).names, names);
  }
}

const TransitionCase kTransitions[] = {
    {"CreationWithoutArgument",
     Before::kStart,
     kCreationWithoutArgument,
     Shown::kNone,
     List::kEmpty,
     0,
     0,
     {}},
    {"CreationWithPackedArgument",
     Before::kStart,
     kCreationWithPackedArgument,
     Shown::kFive,
     List::kFiveNames,
     5,
     5,
     {}},
    {"CollectingOpenOrdinary",
     Before::kCollecting,
     kOpenOrdinary,
     Shown::kNone,
     List::kCollectedAndNew,
     3,
     3,
     {}},
    {"CollectingOpenPacked",
     Before::kCollecting,
     kOpenPacked,
     Shown::kOther,
     List::kOtherNames,
     2,
     2,
     {}},
    {"ShownOpenPacked", Before::kShown, kOpenPacked, Shown::kOther, List::kOtherNames, 2, 2, {}},
    {"ShownOpenOrdinary", Before::kShown, kOpenOrdinary, Shown::kNone, List::kNewAlone, 1, 1, {}},
    {"ShownCutSelected",
     Before::kShown,
     kCutSelected,
     Shown::kFive,
     List::kUnchanged,
     5,
     5,
     {"File extracted!"}},
    {"ShownCutAll", Before::kShown, kCutAll, Shown::kNone, List::kEmpty, 0, 0, {"File extracted!"}},
    {"CollectingCutSelected",
     Before::kCollecting,
     kCutSelected,
     Shown::kNone,
     List::kUnchanged,
     2,
     2,
     {"Cant't unpack this!"}},
    {"CollectingCutAll",
     Before::kCollecting,
     kCutAll,
     Shown::kNone,
     List::kUnchanged,
     2,
     2,
     {"Can't unpack this!"}},
    {"CollectingCreate",
     Before::kCollecting,
     kCreate,
     Shown::kNone,
     List::kUnchanged,
     2,
     2,
     {"Completed!"}},
    {"ShownCreate", Before::kShown, kCreate, Shown::kFive, List::kUnchanged, 5, 5, {"Completed!"}},
    {"CollectingClear", Before::kCollecting, kClear, Shown::kNone, List::kEmpty, 0, 0, {}},
    {"ShownClear", Before::kShown, kClear, Shown::kNone, List::kEmpty, 0, 0, {}},
    {"CollectingOpenCancelled",
     Before::kCollecting,
     kOpenCancelled,
     Shown::kNone,
     List::kUnchanged,
     2,
     2,
     {}},
    {"ShownOpenCancelled",
     Before::kShown,
     kOpenCancelled,
     Shown::kFive,
     List::kUnchanged,
     5,
     5,
     {}},
    {"CollectingCreateCancelled",
     Before::kCollecting,
     kCreateCancelled,
     Shown::kNone,
     List::kUnchanged,
     2,
     2,
     {}},
    {"ShownCreateCancelled",
     Before::kShown,
     kCreateCancelled,
     Shown::kFive,
     List::kUnchanged,
     5,
     5,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table, TransitionTest, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

// Cut all shows its message while the entry names are still listed, and
// resets only once the message has been closed.
TEST_F(FakeWindowTest, CutAllResetsAfterItsMessage) {
  StartShowingFive();
  form.Button1Click();
  ASSERT_EQ(window.lines_at_message.size(), 1u);
  EXPECT_EQ(window.lines_at_message[0], kFiveNames);
  ExpectState("", {}, "Count: 0", 0);
}

// A listing leaves no line selected, so Cut selected is refused right after.
TEST_F(FakeWindowTest, ListingLeavesNoSelection) {
  form.FormCreate();
  form.OpenChosenFile(Path("one.txt"));
  window.selected = 0;
  form.OpenChosenFile(five_);
  RemoveFiveSources();
  const auto before = TreeContents();
  form.bt_cutClick();
  EXPECT_EQ(window.messages, std::vector<std::string>{"Cant't unpack this!"});
  EXPECT_EQ(TreeContents(), before);
}

// The same file opened twice is collected twice and packed twice.
TEST_F(FakeWindowTest, SameFileTwiceIsPackedTwice) {
  form.FormCreate();
  form.OpenChosenFile(Path("one.txt"));
  form.OpenChosenFile(Path("one.txt"));
  ExpectState("", {Path("one.txt"), Path("one.txt")}, "Count: 2", 2);
  window.save_answers = {Path("out/twice.tvk")};
  form.bt_createClick();
  EXPECT_EQ(ListingOf(Path("out/twice.tvk")).names,
            (std::vector<std::string>{"one.txt", "one.txt"}));
}

// The engine work runs inside the window's job, with its monitor.
TEST_F(FakeWindowTest, EngineWorkRunsAsJobs) {
  window.arguments = {five_};
  form.FormCreate();
  EXPECT_EQ(window.jobs, 1);
  window.selected = 0;
  WorkIn("out");
  form.bt_cutClick();
  EXPECT_EQ(window.jobs, 2);
  // The entry names are packed from the target's folder, which holds them.
  window.save_answers = {Path("again.tvk")};
  form.bt_createClick();
  EXPECT_EQ(window.jobs, 3);
  WorkIn("out");
  form.Button1Click();
  EXPECT_EQ(window.jobs, 4);
  EXPECT_GT(window.reports, 0);
  // Open of an ordinary file and the refusals run no job.
  form.OpenChosenFile(Path("one.txt"));
  form.bt_cutClick();
  form.Button1Click();
  EXPECT_EQ(window.jobs, 4);
}

// The working folder is the window's own: the start folder, then the folder
// of each file accepted. The process's working directory is asked to follow
// it, and a move that the system refuses changes nothing the commands do.
TEST_F(FakeWindowTest, TheWorkingFolderFollowsAcceptedFilesWhateverTheProcessDoes) {
  window.start_folder = Path("other_src");
  window.working_directory_follows = false;
  form.FormCreate();
  EXPECT_EQ(form.WorkingFolder(), Path("other_src"));
  EXPECT_TRUE(window.followed.empty());

  window.open_answers = {five_};
  form.bt_openClick();
  EXPECT_EQ(form.WorkingFolder(), Path(""));
  window.save_answers = {Path("out/again.tvk")};
  EXPECT_THROW(form.bt_createClick(), EInOutError);
  EXPECT_EQ(form.WorkingFolder(), Path("out/"));
  EXPECT_EQ(window.followed, (std::vector<std::string>{Path(""), Path("out/")}));
  EXPECT_FALSE(form.WorkingDirectoryFollows());

  // The process is still in the test's folder; the entry goes to out/.
  window.selected = 2;
  form.bt_cutClick();
  EXPECT_EQ(window.messages, std::vector<std::string>{"File extracted!"});
  EXPECT_EQ(FilesIn(root_ / "out"), std::vector<std::string>{"charlie"});
  EXPECT_EQ(fs::current_path(), root_);
}

}  // namespace
}  // namespace tarvok::ui::testing
