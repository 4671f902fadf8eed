// The question an unpacking asks before it replaces a file of the user's:
// when it comes and what it names, what each answer leaves on disk, and the
// job that waits for it meanwhile, stopped by a cancel or a close.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/path_rules.h"
#include "tests/ui/window_test.h"
#include "ui/job.h"

namespace tarvok::ui::testing {
namespace {

// ------------------------------------------------------- the job's wait --

// The work waits for the reply given on the GUI thread, from a later turn of
// its events, and goes on with what the reply left.
TEST(JobReplyTest, TheWorkWaitsForTheReplyGivenLater) {
  FakeWindow window;
  auto answer = std::make_shared<int>(0);
  int seen = -1;
  bool waited = false;
  {
    Job* running = nullptr;
    Job job(window, [&](Job& j) {
      j.AwaitReply([&](std::function<void()> reply) {
        // Answered in a later turn of the GUI thread's events.
        window.PostToGuiThread([&, reply] {
          waited = running->awaiting_reply();
          *answer = 7;
          reply();
        });
      });
      seen = *answer;
    });
    running = &job;
    window.WaitForJob(job);
    EXPECT_FALSE(job.awaiting_reply());
    EXPECT_NO_THROW(job.Finish());
  }
  EXPECT_TRUE(waited);
  EXPECT_EQ(seen, 7);
}

// A cancel ends the wait with EAbort; a reply after it changes nothing.
TEST(JobReplyTest, ACancelEndsTheWaitAndALateReplyDoesNothing) {
  FakeWindow window;
  std::function<void()> pending;
  bool went_on = false;
  {
    Job job(window, [&](Job& j) {
      j.AwaitReply([&](std::function<void()> reply) {
        pending = std::move(reply);
        // As a progress dialog's Cancel, once the question is up.
        j.Cancel();
      });
      went_on = true;
    });
    window.WaitForJob(job);
    EXPECT_THROW(job.Finish(), EAbort);
    ASSERT_TRUE(pending);
    pending();
    EXPECT_FALSE(job.awaiting_reply());
  }
  EXPECT_FALSE(went_on);
}

// --------------------------------------------------------- the commands --

class ReplaceQuestionTest : public FakeWindowTest {
 protected:
  // five.tvk shown, its sources gone, the working folder out/ holding the
  // user's own files of these names.
  void ShowFiveOver(const std::vector<std::string>& own) {
    StartShowingFive();
    RemoveFiveSources();
    WorkIn("out");
    for (const std::string& name : own) WriteFile("out/" + name, "mine");
  }
  // The user's files and the entries' in out/, by name.
  std::map<std::string, std::string> Out() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : FilesIn(root_ / "out"))
      files[name] = ReadFile(root_ / "out" / name);
    return files;
  }
  std::vector<std::string> Asked() const {
    std::vector<std::string> names;
    for (const ReplaceQuestion& question : window.questions)
      names.push_back(path_rules::FinalComponent(question.file));
    return names;
  }
};

// The question names the entry and the file that stands at its name, in the
// folder written to, and comes before anything is written there: the entries
// before it are complete, the user's file is as it was.
TEST_F(ReplaceQuestionTest, TheQuestionComesBeforeTheFileIsTouched) {
  ShowFiveOver({"charlie"});
  std::map<std::string, std::string> while_asked;
  window.on_question = [&] { while_asked = Out(); };
  window.replace_answers = {ReplaceAnswer{ReplaceChoice::kReplace}};
  form.Button1Click();
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(window.questions[0].entry, "charlie");
  EXPECT_EQ(path_rules::FinalComponent(window.questions[0].file), "charlie");
  EXPECT_TRUE(fs::equivalent(path_rules::FolderPart(window.questions[0].file), root_ / "out"));
  EXPECT_EQ(while_asked,
            (std::map<std::string, std::string>{
                {"alpha", "alpha data"}, {"bravo", "bravo data"}, {"charlie", "mine"}}));
  EXPECT_EQ(ReadFile(root_ / "out/charlie"), "charlie data");
  EXPECT_EQ(window.messages, std::vector<std::string>{"File extracted!"});
}

// Every command that unpacks into a folder asks, with each answer.
TEST_F(ReplaceQuestionTest, EveryUnpackingCommandAsksAndFollowsTheAnswer) {
  const struct {
    const char* command;
    ReplaceChoice choice;
    std::map<std::string, std::string> out;
  } cases[] = {
      {"Cut selected", ReplaceChoice::kReplace, {{"bravo", "bravo data"}}},
      {"Cut selected", ReplaceChoice::kKeepBoth, {{"bravo", "mine"}, {"bravo (2)", "bravo data"}}},
      {"Cut selected", ReplaceChoice::kSkip, {{"bravo", "mine"}}},
      {"Unpack to", ReplaceChoice::kReplace, {{"bravo", "bravo data"}}},
      {"Unpack to", ReplaceChoice::kKeepBoth, {{"bravo", "mine"}, {"bravo (2)", "bravo data"}}},
      {"Unpack to", ReplaceChoice::kSkip, {{"bravo", "mine"}}},
      {"Unpack all to",
       ReplaceChoice::kSkip,
       {{"alpha", "alpha data"},
        {"bravo", "mine"},
        {"charlie", "charlie data"},
        {"delta", "delta data"},
        {"echo", "echo data"}}},
  };
  ShowFiveOver({});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(static_cast<int>(c.choice)));
    fs::remove_all(root_ / "out");
    scratch_.MakeFolder("out");
    WriteFile("out/bravo", "mine");
    window.questions.clear();
    window.messages.clear();
    window.replace_answers = {ReplaceAnswer{c.choice}};
    const std::string command = c.command;
    if (command == "Cut selected") {
      window.selected = 1;
      form.bt_cutClick();
    } else if (command == "Unpack to") {
      form.UnpackEntryTo(1, Path("out"));
    } else {
      form.UnpackAllTo(Path("out"));
    }
    EXPECT_EQ(Asked(), std::vector<std::string>{"bravo"});
    EXPECT_EQ(Out(), c.out);
    // A file kept beside the user's is named in the message.
    EXPECT_EQ(window.messages,
              std::vector<std::string>{c.choice == ReplaceChoice::kKeepBoth
                                           ? "File extracted! Unpacked under other names: bravo "
                                             "as bravo (2)"
                                           : "File extracted!"});
    ExpectState(five_, kFiveNames, "Count: 5", 5);
  }
}

// For all the rest: asked once, at the first name taken; a free name is
// never asked about.
TEST_F(ReplaceQuestionTest, ForAllTheRestIsAskedOnceAndFreeNamesNever) {
  ShowFiveOver({"bravo", "delta"});
  window.replace_answers = {ReplaceAnswer{ReplaceChoice::kKeepBoth, true}};
  form.Button1Click();
  EXPECT_EQ(Asked(), std::vector<std::string>{"bravo"});
  EXPECT_EQ(Out(), (std::map<std::string, std::string>{{"alpha", "alpha data"},
                                                       {"bravo", "mine"},
                                                       {"bravo (2)", "bravo data"},
                                                       {"charlie", "charlie data"},
                                                       {"delta", "mine"},
                                                       {"delta (2)", "delta data"},
                                                       {"echo", "echo data"}}));
}

// Keep both takes the first free name, the number before the extension.
TEST_F(ReplaceQuestionTest, KeepBothTakesTheFirstFreeNameBeforeTheExtension) {
  const struct {
    const char* name;
    std::vector<std::string> taken;
    const char* kept_as;
  } cases[] = {
      {"report.txt", {}, "report (2).txt"},
      {"report.txt", {"report (2).txt", "report (3).txt"}, "report (4).txt"},
      {"archive.tar.gz", {}, "archive.tar (2).gz"},
      {".profile", {}, ".profile (2)"},
      {"README", {}, "README (2)"},
  };
  scratch_.MakeFolder("src");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "out");
    scratch_.MakeFolder("out");
    WriteFile(std::string("src/") + c.name, "new");
    const std::string packed = MakePacked("one.tvk", {Path(std::string("src/") + c.name)});
    WriteFile(std::string("out/") + c.name, "mine");
    for (const std::string& taken : c.taken) WriteFile("out/" + taken, "taken");
    window.replace_answers = {ReplaceAnswer{ReplaceChoice::kKeepBoth}};
    form.OpenChosenFile(packed);
    form.UnpackAllTo(Path("out"));
    EXPECT_EQ(ReadFile(root_ / "out" / c.name), "mine");
    EXPECT_EQ(ReadFile(root_ / "out" / c.kept_as), "new");
    EXPECT_EQ(FilesIn(root_ / "out").size(), c.taken.size() + 2);
  }
}

// A folder at the entry's name: asked about too; Keep both writes beside it,
// Replace fails as the system refuses, and the folder stays.
TEST_F(ReplaceQuestionTest, AFolderAtTheNameIsAskedAbout) {
  ShowFiveOver({});
  scratch_.MakeFolder("out/alpha");
  window.replace_answers = {ReplaceAnswer{ReplaceChoice::kReplace}};
  form.RunCommand([&] { window.RunStep([&] { form.UnpackEntryTo(0, Path("out")); }); });
  EXPECT_EQ(Asked(), std::vector<std::string>{"alpha"});
  EXPECT_EQ(window.errors.size(), 1u);
  EXPECT_TRUE(fs::is_directory(root_ / "out/alpha"));
  window.replace_answers = {ReplaceAnswer{ReplaceChoice::kKeepBoth}};
  form.UnpackEntryTo(0, Path("out"));
  EXPECT_TRUE(fs::is_directory(root_ / "out/alpha"));
  EXPECT_EQ(ReadFile(root_ / "out/alpha (2)"), "alpha data");
}

// Cancel at the question, Cancel of the progress dialog while it is up, and
// a close of the window while it is up all stop the unpacking there: the
// question goes, the entries complete stay, the rest is not written, the
// user's file is untouched, nothing is said, and the packed file stays shown.
TEST_F(ReplaceQuestionTest, CancelOrCloseWhileTheQuestionIsUpStopsTheUnpacking) {
  enum class Stop { kCancelAnswered, kProgressCancel, kWindowClosed };
  for (const Stop stop : {Stop::kCancelAnswered, Stop::kProgressCancel, Stop::kWindowClosed}) {
    SCOPED_TRACE(static_cast<int>(stop));
    FakeWindow shown;
    Tfrm_main window_form(shown, OpenerOf(registry));
    window_form.FormCreate();
    window_form.OpenChosenFile(five_);
    fs::remove_all(root_ / "out");
    scratch_.MakeFolder("out");
    window_form.TakeFolderOf(Path("out/chosen.file"));
    WriteFile("out/charlie", "mine");
    Job* running = nullptr;
    shown.during_job = [&](Job& job) { running = &job; };
    if (stop == Stop::kCancelAnswered) {
      shown.replace_answers = {ReplaceAnswer{ReplaceChoice::kCancel}};
    } else {
      shown.replace_answers = {std::nullopt};
      shown.on_question = [&] {
        if (stop == Stop::kProgressCancel)
          running->Cancel();
        else
          EXPECT_FALSE(window_form.AskToClose());
      };
    }
    window_form.RunCommand([&] { shown.RunStep([&] { window_form.Button1Click(); }); });
    EXPECT_EQ(shown.questions.size(), 1u);
    EXPECT_FALSE(shown.question_up);
    EXPECT_EQ(shown.questions_closed, stop == Stop::kCancelAnswered ? 0 : 1);
    EXPECT_EQ(Out(), (std::map<std::string, std::string>{
                         {"alpha", "alpha data"}, {"bravo", "bravo data"}, {"charlie", "mine"}}));
    EXPECT_TRUE(shown.messages.empty());
    EXPECT_TRUE(shown.errors.empty());
    EXPECT_EQ(window_form.PackedFilePath(), five_);
    EXPECT_EQ(shown.lines, kFiveNames);
    EXPECT_EQ(window_form.IsClosePending(), stop == Stop::kWindowClosed);
    EXPECT_FALSE(window_form.IsBusy());
    EXPECT_FALSE(shown.touched_off_gui_thread);
  }
}

TEST(ReplaceQuestionLinesTest, NameTheFileAndItsFolder) {
  const std::vector<std::string> lines =
      ReplaceQuestionLines({"sub/report.txt", "/home/ann/docs/report.txt"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "A file named \"report.txt\" is already in the folder \"/home/ann/docs\".");
  EXPECT_EQ(lines[1], "Replace it with the one from the packed file?");
}

}  // namespace
}  // namespace tarvok::ui::testing
