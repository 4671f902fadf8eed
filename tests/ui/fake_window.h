// A stand-in for the window, so that Tfrm_main runs headless.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/failure_message.h"
#include "ui/main.h"

namespace tarvok::ui::testing {

// An answer of the open dialog: one path, several, or cancelled.
struct OpenAnswer {
  OpenAnswer(std::nullopt_t) {}
  OpenAnswer(std::string path) : paths(std::vector<std::string>{std::move(path)}) {}
  OpenAnswer(std::vector<std::string> chosen) : paths(std::move(chosen)) {}
  std::optional<std::vector<std::string>> paths;
};

// A window whose controls are plain members. Dialog answers are queued by
// the test: a path accepts, std::nullopt cancels; an empty queue cancels.
// The thread that made it is its GUI thread: jobs hand their calls to it
// through a queue that WaitForJob serves.
class FakeWindow : public WindowPort {
 public:
  int LineCount() const override { return static_cast<int>(lines.size()); }
  std::string Line(int index) const override { return lines.at(static_cast<std::size_t>(index)); }
  void AppendLine(const std::string& line) override {
    CheckGuiThread();
    lines.push_back(line);
  }
  void RemoveLine(int index) override {
    CheckGuiThread();
    lines.erase(lines.begin() + index);
    if (selected == index) selected = -1;
    if (selected > index) --selected;
  }
  void ClearLines() override {
    CheckGuiThread();
    lines.clear();
    selected = -1;
  }
  int SelectedIndex() const override { return selected; }
  void SetLabelCaption(const std::string& caption) override {
    CheckGuiThread();
    label = caption;
    labels.push_back(caption);
    if (on_label) on_label();
  }

  bool RunOpenDialog(std::vector<std::string>& paths) override {
    ++open_runs;
    if (open_answers.empty()) return false;
    const OpenAnswer answer = open_answers.front();
    open_answers.pop_front();
    if (!answer.paths) return false;
    paths = *answer.paths;
    return true;
  }
  bool RunSaveDialog(std::string& path) override {
    ++save_runs;
    return Answer(save_answers, path);
  }

  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    lines_at_message.push_back(lines);
    if (on_message) on_message();
  }

  // The replace question: recorded, and answered from replace_answers as the
  // user would, in a later turn of the GUI thread's events. std::nullopt
  // leaves it up (for a test that cancels or closes meanwhile); an empty
  // queue answers Replace, what the window did before it asked, so that the
  // tests of other things that unpack twice into one folder go on as they
  // were. A test that minds reads `questions`.
  void AskReplace(const ReplaceQuestion& question,
                  std::function<void(const ReplaceAnswer&)> answered) override {
    CheckGuiThread();
    questions.push_back(question);
    question_up = true;
    std::optional<ReplaceAnswer> answer = ReplaceAnswer{ReplaceChoice::kReplace};
    if (!replace_answers.empty()) {
      answer = replace_answers.front();
      replace_answers.pop_front();
    }
    const int asked = static_cast<int>(questions.size());
    if (on_question) on_question();
    if (!answer) return;
    PostToGuiThread([this, asked, answer = *answer, answered = std::move(answered)] {
      // A question taken down meanwhile is answered no more.
      if (!question_up || static_cast<int>(questions.size()) != asked) return;
      question_up = false;
      answered(answer);
    });
  }
  void CloseReplaceQuestion() override {
    CheckGuiThread();
    question_up = false;
    ++questions_closed;
  }

  std::vector<std::string> CommandLineArguments() const override { return arguments; }
  std::string ExecutablePath() const override { return executable; }
  std::string StartFolder() const override { return start_folder; }
  // Records the folder; the process's working directory stays where it is.
  bool FollowWorkingFolder(const std::string& folder) override {
    followed.push_back(folder);
    return working_directory_follows;
  }

  // As the views' failure handler: EAbort is silent, other failures are
  // recorded with the text that the error box shows (before its full stop
  // and its escapes), whole past any NUL byte.
  void RunStep(const std::function<void()>& step) override {
    try {
      step();
    } catch (...) {
      if (const std::optional<FailureMessage> failure = FailureMessageOf(std::current_exception()))
        errors.push_back(failure->text);
    }
  }

  // With cancel_jobs set, the worker's first call waits here until the job
  // has been cancelled, so that the cancel always comes while work remains.
  void PostToGuiThread(std::function<void()> call) override {
    {
      std::unique_lock<std::mutex> lock(posted_mutex_);
      if (cancel_jobs && std::this_thread::get_id() != gui_thread_) {
        cancel_made_.wait(lock, [this] { return cancelled_job_; });
      }
      posted_.push_back(std::move(call));
    }
    posted_ready_.notify_one();
  }

  // Serves the posted calls until the job has stopped. `during_job` runs
  // first, on this thread, while the worker may still run.
  void WaitForJob(Job& job) override {
    CheckGuiThread();
    ++jobs;
    bool stopped = false;
    JobWatch watch;
    watch.on_progress = [this](const JobProgress& progress) {
      ++reports;
      if (on_job_progress) on_job_progress(progress);
    };
    watch.on_stopped = [this, &stopped] {
      if (on_job_stopped) on_job_stopped();
      stopped = true;
    };
    job.Watch(std::move(watch), [&] { Serve(job, stopped); });
    {
      // The next job waits for a cancel of its own.
      const std::lock_guard<std::mutex> lock(posted_mutex_);
      cancelled_job_ = false;
    }
    if (after_job) after_job();
  }

  std::vector<std::string> lines;
  int selected = -1;
  std::string label = "Count:";
  std::vector<std::string> messages;
  // The list as it stood while each message was shown.
  std::vector<std::vector<std::string>> lines_at_message;
  // Called while each message is shown.
  std::function<void()> on_message;
  std::deque<OpenAnswer> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  int open_runs = 0;
  int save_runs = 0;
  std::vector<std::string> arguments;
  std::string executable = "/opt/tarvok/bin/tarvok";
  // The folder the window was started in: the current working directory
  // when the fake is made, unless a test says otherwise.
  std::string start_folder = std::filesystem::current_path().string();
  // Every folder that the process's working directory was asked to follow,
  // and the answer the system gives.
  std::vector<std::string> followed;
  bool working_directory_follows = true;
  // Every replace question asked, the answers queued for them, whether one
  // is up, how many were taken down unanswered, and a call made as each
  // comes up.
  std::vector<ReplaceQuestion> questions;
  std::deque<std::optional<ReplaceAnswer>> replace_answers;
  bool question_up = false;
  int questions_closed = 0;
  std::function<void()> on_question;
  int jobs = 0;
  int reports = 0;
  bool cancel_jobs = false;
  // Every caption set, in order; on_label is called at each.
  std::vector<std::string> labels;
  std::function<void()> on_label;
  // What RunStep's failure handler caught.
  std::vector<std::string> errors;
  // Called inside WaitForJob before the job's calls are served, and after.
  std::function<void(Job&)> during_job;
  std::function<void()> after_job;
  // Called at each progress report that a job's watch gets, and at its stop
  // before the wait ends.
  std::function<void(const JobProgress&)> on_job_progress;
  std::function<void()> on_job_stopped;
  // A control was changed off the GUI thread.
  std::atomic<bool> touched_off_gui_thread{false};

 private:
  // The wait itself: the posted calls served until the job has stopped.
  void Serve(Job& job, const bool& stopped) {
    if (cancel_jobs) {
      job.Cancel();
      {
        const std::lock_guard<std::mutex> lock(posted_mutex_);
        cancelled_job_ = true;
      }
      cancel_made_.notify_all();
    }
    if (during_job) during_job(job);
    while (!stopped) {
      std::unique_lock<std::mutex> lock(posted_mutex_);
      posted_ready_.wait(lock, [this] { return !posted_.empty(); });
      std::function<void()> call = std::move(posted_.front());
      posted_.pop_front();
      lock.unlock();
      call();
    }
  }

  void CheckGuiThread() {
    if (std::this_thread::get_id() != gui_thread_) touched_off_gui_thread = true;
  }

  std::thread::id gui_thread_ = std::this_thread::get_id();
  std::mutex posted_mutex_;
  std::condition_variable posted_ready_;
  std::deque<std::function<void()>> posted_;
  std::condition_variable cancel_made_;
  bool cancelled_job_ = false;

  static bool Answer(std::deque<std::optional<std::string>>& answers, std::string& path) {
    if (answers.empty()) return false;
    const std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    path = *answer;
    return true;
  }
};

}  // namespace tarvok::ui::testing
