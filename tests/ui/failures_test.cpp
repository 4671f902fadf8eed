// What a failing command leaves in the window state. Failures are not caught
// by the commands: they leave the handler for the application's error box.
#include <map>
#include <string>
#include <vector>

#include "tests/ui/window_test.h"

namespace tarvok::ui::testing {
namespace {

// A packed file that cannot be listed to its end.
enum class Broken {
  kMissing,      // no such file
  kZeroBytes,    // not even the count byte
  kAfterCount,   // the count byte and part of the header lengths
  kInSecondName  // the count, the first entry whole, then the cut
};

struct ListingFailure {
  const char* name;
  Broken broken;
  const char* message;
  bool count_read;
  std::vector<std::string> names;
};

void PrintTo(const ListingFailure& c, std::ostream* out) {
  *out << c.name;
}

class FailedListingTest : public FakeWindowTest,
                          public ::testing::WithParamInterface<std::tuple<ListingFailure, bool>> {
 protected:
  std::string MakeBroken(Broken broken) {
    switch (broken) {
      case Broken::kMissing:
        return Path("missing.tvk");
      case Broken::kZeroBytes:
        WriteFile("zero.tvk", "");
        return Path("zero.tvk");
      case Broken::kAfterCount:
        WriteFile("front.tvk", ReadFile(five_).substr(0, 3));
        return Path("front.tvk");
      case Broken::kInSecondName:
        return MakeCutFive("cut.tvk", "bravo");
    }
    return {};
  }
};

TEST_P(FailedListingTest, KeepsWhatTheListingHadDone) {
  const auto& [c, at_creation] = GetParam();
  const std::string broken = MakeBroken(c.broken);
  std::string label_before;
  int count_before = 0;
  if (at_creation) {
    window.arguments = {broken};
    label_before = "Count: 0";
  } else {
    StartCollecting();
    label_before = "Count: 2";
    count_before = 2;
  }

  try {
    if (at_creation)
      form.FormCreate();
    else
      form.OpenChosenFile(broken);
    FAIL() << "the listing succeeded";
  } catch (const EInOutError& error) {
    EXPECT_STREQ(error.what(), c.message);
  }

  ExpectState(broken, c.names, c.count_read ? "Count: 5" : label_before, count_before);
  EXPECT_EQ(form.ExePath(), window.executable);
  EXPECT_TRUE(window.messages.empty());

  // Opening an ordinary file then starts a new collection from one line.
  form.OpenChosenFile(Path("three.txt"));
  ExpectState("", {Path("three.txt")}, "Count: 1", 1);
}

const ListingFailure kListingFailures[] = {
    {"Missing", Broken::kMissing, "File not found", false, {}},
    {"ZeroBytes", Broken::kZeroBytes, "Read beyond end of file", false, {}},
    {"AfterCount", Broken::kAfterCount, "Read beyond end of file", true, {}},
    {"InSecondName", Broken::kInSecondName, "Read beyond end of file", true, {"alpha"}},
};

INSTANTIATE_TEST_SUITE_P(Table, FailedListingTest,
                         ::testing::Combine(::testing::ValuesIn(kListingFailures),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "AtCreation" : "AtOpen");
                         });

// After a listing that failed, Cut selected and Cut all work on its path.
TEST_F(FakeWindowTest, CommandsWorkOnThePathOfAFailedListing) {
  StartCollecting();
  const std::string cut = MakeCutFive("cut.tvk", "bravo");
  EXPECT_THROW(form.OpenChosenFile(cut), EInOutError);
  WorkIn("out");

  window.selected = 0;
  form.bt_cutClick();
  EXPECT_EQ(window.messages, std::vector<std::string>{"File extracted!"});
  EXPECT_EQ(ReadFile(root_ / "out" / "alpha"), "alpha data");

  // Cut all fails at the cut: no message, no reset.
  EXPECT_THROW(form.Button1Click(), EInOutError);
  EXPECT_EQ(window.messages.size(), 1u);
  ExpectState(cut, {"alpha"}, "Count: 5", 2);
}

// A command whose engine work fails shows no message of its own and leaves
// the window state as it stood; what it had written stays.
enum class Damage {
  kFiveCutInCharlie,  // five.tvk ends two bytes into the name "charlie"
  kFiveRemoved,       // five.tvk is gone
  kTwoRemoved         // the collected two.txt is gone
};

struct FailedCommand {
  const char* name;
  bool shown;  // five.tvk shown, or one.txt and two.txt collected
  int selected;
  Damage damage;
  Handler command;
  const char* error;
  // The files in the working directory "out" afterwards, with their content.
  std::map<std::string, std::string> written;
};

void PrintTo(const FailedCommand& c, std::ostream* out) {
  *out << c.name;
}

class FailedCommandTest : public FakeWindowTest,
                          public ::testing::WithParamInterface<FailedCommand> {};

TEST_P(FailedCommandTest, KeepsTheState) {
  const FailedCommand& c = GetParam();
  if (c.shown)
    StartShowingFive();
  else
    StartCollecting();
  window.selected = c.selected;
  switch (c.damage) {
    case Damage::kFiveCutInCharlie: {
      const std::string cut = MakeCutFive("cut.tvk", "charlie");
      // Removed first: MinGW's copy_file does not overwrite.
      fs::remove(five_);
      fs::copy_file(cut, five_);
      break;
    }
    case Damage::kFiveRemoved:
      fs::remove(five_);
      break;
    case Damage::kTwoRemoved:
      fs::remove(Path("two.txt"));
      break;
  }
  WorkIn("out");
  const std::string packed_before = form.PackedFilePath();
  const std::vector<std::string> lines_before = window.lines;
  const std::string label_before = window.label;
  const int count_before = form.FileCount();

  window.save_answers = {Path("out/new.tvk")};
  try {
    (form.*c.command)();
    FAIL() << "the command succeeded";
  } catch (const EInOutError& error) {
    EXPECT_STREQ(error.what(), c.error);
  }
  EXPECT_TRUE(window.messages.empty());
  ExpectState(packed_before, lines_before, label_before, count_before);
  EXPECT_EQ(window.selected, c.selected);
  EXPECT_EQ(tarvok::testing::FolderContents(root_ / "out"), c.written);
}

const FailedCommand kFailedCommands[] = {
    {"CutAll",
     true,
     -1,
     Damage::kFiveCutInCharlie,
     &Tfrm_main::Button1Click,
     "Read beyond end of file",
     {{"alpha", "alpha data"}, {"bravo", "bravo data"}}},
    {"CutSelected", true, 3, Damage::kFiveRemoved, &Tfrm_main::bt_cutClick, "File not found", {}},
    {"Create", false, 1, Damage::kTwoRemoved, &Tfrm_main::bt_createClick, "File not found", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, FailedCommandTest, ::testing::ValuesIn(kFailedCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// A job cancelled through the window's monitor ends the command with EAbort,
// which the window passes over silently.
TEST_F(FakeWindowTest, CancelledJobsEndTheCommand) {
  StartShowingFive();
  window.cancel_jobs = true;

  // The entry names are packed from the target's folder, which holds them.
  window.save_answers = {Path("new.tvk")};
  EXPECT_THROW(form.bt_createClick(), EAbort);
  EXPECT_FALSE(fs::exists(root_ / "new.tvk"));

  WorkIn("out");
  EXPECT_THROW(form.Button1Click(), EAbort);
  ExpectState(five_, kFiveNames, "Count: 5", 5);

  EXPECT_THROW(form.OpenChosenFile(other_), EAbort);
  EXPECT_EQ(form.PackedFilePath(), other_);
  EXPECT_EQ(form.FileCount(), 5);
  EXPECT_TRUE(window.messages.empty());
}

}  // namespace
}  // namespace tarvok::ui::testing
