// Engine work on a worker thread: what reaches the GUI thread and in what
// order, Cancel, and the window taking one command at a time, closing
// included.
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/window_test.h"
#include "ui/job.h"

namespace tarvok::ui::testing {
namespace {

// ------------------------------------------------------------------ Job --

TEST(JobTest, WorkRunsOnAWorkerAndItsCallsReachTheGuiThreadInOrder) {
  FakeWindow window;
  const std::thread::id gui = std::this_thread::get_id();
  std::promise<void> gui_waiting;
  std::thread::id worker;
  std::vector<int> made;
  bool all_made_before_stop = false;
  {
    Job job(window, [&](Job& j) {
      worker = std::this_thread::get_id();
      // Goes on only once the GUI thread is serving the window: work run on
      // the GUI thread itself would never get here.
      gui_waiting.get_future().wait();
      for (int i = 0; i < 50; ++i)
        j.SendToGui(
            [&made, &gui, i] { made.push_back(std::this_thread::get_id() == gui ? i : -1); });
    });
    window.during_job = [&](Job& j) {
      EXPECT_FALSE(j.stopped());
      EXPECT_TRUE(made.empty());
      gui_waiting.set_value();
    };
    window.on_job_stopped = [&] { all_made_before_stop = made.size() == 50; };
    window.WaitForJob(job);
    EXPECT_TRUE(job.stopped());
    job.Finish();
  }
  EXPECT_NE(worker, gui);
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(made, expected);
  EXPECT_TRUE(all_made_before_stop);
}

TEST(JobTest, TheWorkFailureLeavesFinishOnTheGuiThread) {
  FakeWindow window;
  Job job(window, [](Job&) { throw EInOutError("Read beyond end of file", 0); });
  window.WaitForJob(job);
  try {
    job.Finish();
    FAIL() << "no failure";
  } catch (const EInOutError& failure) {
    EXPECT_STREQ(failure.what(), "Read beyond end of file");
  }
}

TEST(JobTest, CancelMakesTheMonitorAnswerCancelled) {
  FakeWindow window;
  std::promise<void> started;
  Job job(window, [&](Job& j) {
    started.set_value();
    while (!j.monitor().cancelled()) std::this_thread::yield();
    throw EAbort();
  });
  window.during_job = [&](Job& j) {
    started.get_future().wait();
    EXPECT_FALSE(j.cancel_requested());
    j.Cancel();
  };
  window.WaitForJob(job);
  EXPECT_TRUE(job.cancel_requested());
  EXPECT_THROW(job.Finish(), EAbort);
}

TEST(JobTest, ProgressShowsTheLatestReportAndKeepsTheLastName) {
  FakeWindow window;
  std::promise<void> reported;
  std::vector<JobProgress> seen;
  Job job(window, [&](Job& j) {
    j.monitor().report("a.bin", 10, 100);
    j.monitor().report("b.bin", 60, 100);
    j.monitor().report("", 100, 100);
    reported.set_value();
  });
  window.during_job = [&](Job&) {
    // All three reports are made before the GUI thread looks.
    reported.get_future().wait();
    window.on_job_progress = [&](const JobProgress& progress) { seen.push_back(progress); };
  };
  window.WaitForJob(job);
  job.Finish();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].entry, "b.bin");
  EXPECT_EQ(seen[0].done, 100u);
  EXPECT_EQ(seen[0].total, 100u);
}

TEST(JobTest, AFailingGuiCallStopsTheWorkAndIsTheJobsFailure) {
  FakeWindow window;
  Job job(window, [](Job& j) {
    j.SendToGui([] { throw EOutOfMemory(); });
    while (!j.monitor().cancelled()) std::this_thread::yield();
  });
  window.WaitForJob(job);
  EXPECT_TRUE(job.cancel_requested());
  EXPECT_THROW(job.Finish(), EOutOfMemory);
}

// ------------------------------------------------------ the window's jobs --

// The listing's notifications arrive on the GUI thread, in order: the label
// shows the count as soon as it was read, before any name, and FileCount
// changes only once the listing has finished.
TEST_F(FakeWindowTest, ListingNotificationsReachTheWindowOnItsThreadInOrder) {
  form.FormCreate();
  form.OpenChosenFile(Path("one.txt"));
  window.labels.clear();
  std::size_t lines_at_label = 99;
  int file_count_at_label = -1;
  window.on_label = [&] {
    lines_at_label = window.lines.size();
    file_count_at_label = form.FileCount();
  };
  form.OpenChosenFile(five_);
  ExpectState(five_, kFiveNames, "Count: 5", 5);
  EXPECT_EQ(window.labels, std::vector<std::string>{"Count: 5"});
  EXPECT_EQ(lines_at_label, 0u);
  EXPECT_EQ(file_count_at_label, 1);
  EXPECT_FALSE(window.touched_off_gui_thread);
  EXPECT_EQ(window.jobs, 1);
}

// A click, a drop or a queued call that comes while a job runs is refused:
// it never runs inside the job, and the state is the job's alone.
TEST_F(FakeWindowTest, CommandsDuringAJobAreRefused) {
  StartShowingFive();
  int ran = 0;
  bool refused = false;
  window.during_job = [&](Job&) {
    EXPECT_TRUE(form.IsBusy());
    refused = !form.RunCommand([&] {
      ++ran;
      form.Button2Click();
    });
  };
  window.selected = 2;
  WorkIn("out");
  EXPECT_TRUE(form.RunCommand([&] { form.bt_cutClick(); }));
  EXPECT_TRUE(refused);
  EXPECT_EQ(ran, 0);
  ExpectState(five_, kFiveNames, "Count: 5", 5);
  EXPECT_EQ(window.messages, std::vector<std::string>{"File extracted!"});
  EXPECT_EQ(FilesIn(root_ / "out"), std::vector<std::string>{"charlie"});

  // With the job over, the next command runs.
  window.during_job = nullptr;
  EXPECT_FALSE(form.IsBusy());
  EXPECT_TRUE(form.RunCommand([&] { form.Button2Click(); }));
  ExpectState("", {}, "Count: 0", 0);
}

// A command is refused inside another one's message dialog too, and the
// gate opens again after a command that failed.
TEST_F(FakeWindowTest, OneCommandAtATime) {
  form.FormCreate();
  bool nested = true;
  window.on_message = [&] { nested = form.RunCommand([&] { form.Button2Click(); }); };
  EXPECT_TRUE(form.RunCommand([&] { form.bt_createClick(); }));
  EXPECT_FALSE(nested);
  EXPECT_EQ(window.messages, std::vector<std::string>{"Can't create packed file from nothing!"});

  // Refused inside the refused one as well: a nested try keeps the gate shut.
  window.on_message = nullptr;
  EXPECT_THROW(form.RunCommand([&] {
    EXPECT_FALSE(form.RunCommand([] {}));
    EXPECT_TRUE(form.IsBusy());
    throw EInOutError("File not found", 2);
  }),
               EInOutError);
  EXPECT_FALSE(form.IsBusy());
  EXPECT_TRUE(form.RunCommand([] {}));
}

// Closing during a job cancels it as Cancel does; the command ends silently
// and the window may close once it has.
TEST_F(FakeWindowTest, ClosingDuringAJobCancelsItAndClosesAfter) {
  StartShowingFive();
  EXPECT_TRUE(form.AskToClose());
  bool close_now = true;
  bool cancelled = false;
  window.during_job = [&](Job& job) {
    close_now = form.AskToClose();
    cancelled = job.cancel_requested();
  };
  WorkIn("out");
  EXPECT_THROW(form.RunCommand([&] { form.Button1Click(); }), EAbort);
  EXPECT_FALSE(close_now);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(form.IsClosePending());
  // No "File extracted!", no reset.
  EXPECT_TRUE(window.messages.empty());
  ExpectState(five_, kFiveNames, "Count: 5", 5);
  EXPECT_FALSE(form.IsBusy());
  EXPECT_TRUE(form.AskToClose());
  EXPECT_FALSE(form.IsClosePending());
}

// A job that finished before the close took effect ends its command
// silently all the same: no message comes after the window was closed.
TEST_F(FakeWindowTest, ClosingAJobThatFinishedShowsNoMessage) {
  StartShowingFive();
  window.selected = 0;
  window.during_job = [&](Job&) {};
  window.after_job = [&] { EXPECT_FALSE(form.AskToClose()); };
  WorkIn("out");
  EXPECT_THROW(form.RunCommand([&] { form.bt_cutClick(); }), EAbort);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(form.IsClosePending());
}

// ------------------------------------------------- several files per Open --

struct SeveralFilesCase {
  const char* name;
  std::vector<std::string> chosen;  // file names in the test's folder
  std::vector<std::string> lines;   // as names or full paths, see `full`
  bool lines_are_paths;
  const char* label;
  std::string shown;  // the packed file shown, or ""
  std::vector<std::string> errors;
};

void PrintTo(const SeveralFilesCase& c, std::ostream* out) {
  *out << c.name;
}

class SeveralFilesTest : public FakeWindowTest,
                         public ::testing::WithParamInterface<SeveralFilesCase> {};

TEST_P(SeveralFilesTest, AreOpenedInTurn) {
  const SeveralFilesCase& c = GetParam();
  // Its one entry's size text is "1x", a NUL byte, "y".
  WriteFile("nul_in_size.tvk", std::string("\x01\x06") + "a\\1x" + '\0' + "y");
  form.FormCreate();
  form.OpenChosenFile(Path("three.txt"));
  window.open_answers = {OpenAnswer(Paths(c.chosen))};
  form.bt_openClick();
  EXPECT_EQ(window.open_runs, 1);
  ExpectState(c.shown.empty() ? "" : Path(c.shown), c.lines_are_paths ? Paths(c.lines) : c.lines,
              c.label, std::stoi(std::string(c.label).substr(7)));
  EXPECT_EQ(window.errors, c.errors);
  EXPECT_TRUE(window.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Open, SeveralFilesTest,
    ::testing::Values(
        SeveralFilesCase{"Ordinary",
                         {"one.txt", "two.txt"},
                         {"three.txt", "one.txt", "two.txt"},
                         true,
                         "Count: 3",
                         "",
                         {}},
        SeveralFilesCase{
            "PackedLast", {"one.txt", "five.tvk"}, kFiveNames, false, "Count: 5", "five.tvk", {}},
        SeveralFilesCase{"AfterPacked",
                         {"five.tvk", "one.txt", "two.txt"},
                         {"one.txt", "two.txt"},
                         true,
                         "Count: 2",
                         "",
                         {}},
        SeveralFilesCase{"TwoPacked",
                         {"five.tvk", "other.tvk"},
                         kOtherNames,
                         false,
                         "Count: 2",
                         "other.tvk",
                         {}},
        SeveralFilesCase{"Failing",
                         {"one.txt", "missing.tvk", "two.txt"},
                         {"two.txt"},
                         true,
                         "Count: 1",
                         "",
                         {"File not found"}},
        // The failure's whole message, past the NUL byte it quotes.
        SeveralFilesCase{"FailingWithANulByteInTheMessage",
                         {"one.txt", "nul_in_size.tvk", "two.txt"},
                         {"two.txt"},
                         true,
                         "Count: 1",
                         "",
                         {std::string("'1x") + '\0' + "y' is not a valid integer value"}}),
    [](const ::testing::TestParamInfo<SeveralFilesCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvok::ui::testing
