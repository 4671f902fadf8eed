// Engine work on a worker thread while the GUI thread goes on serving the
// window. Written once for every window toolkit: a view only wakes its GUI
// thread when the job asks (GuiThread::PostToGuiThread) and serves its
// events until the job has stopped (Job::Watch). The job knows nothing of
// the window beyond that.
//
// Everything the work hands to the GUI thread (the listing's notifications,
// the progress, the end) goes through one queue of the job, so it arrives in
// the order sent, and the end arrives last.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/packed_file.h"

namespace tarvok::ui {

// The thread that runs the window's event loop, as a job reaches it.
class GuiThread {
 public:
  virtual ~GuiThread() = default;
  // Has the GUI thread make `call` soon, from its event loop. Safe to call
  // from any thread; returns at once.
  virtual void PostToGuiThread(std::function<void()> call) = 0;
};

// The latest progress report of a job: the entry named last, and the bytes
// done of the total.
struct JobProgress {
  std::string entry;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

// What a view watches of a job while it waits for it, each on the GUI thread:
// every new progress report, and the job's stop, once, after all else. Either
// may be empty.
struct JobWatch {
  std::function<void(const JobProgress&)> on_progress;
  std::function<void()> on_stopped;
};

class Job {
 public:
  // Runs on the worker thread. It passes monitor() to the engine routine and
  // hands the calls that must run on the GUI thread to SendToGui().
  using Work = std::function<void(Job& job)>;

  // Starts the work on a worker thread at once.
  Job(GuiThread& gui, Work work);
  // Cancels work that still runs and waits for it.
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // ---- the worker's side
  const JobMonitor& monitor() const { return monitor_; }
  // Makes `call` on the GUI thread, after every call sent before it.
  void SendToGui(std::function<void()> call);
  // Sends `ask` as SendToGui does and waits until the GUI thread has called
  // the reply that `ask` is given, which may be later, from the GUI thread's
  // events (a question that the user answers). Raises EAbort when the job is
  // cancelled first; a reply after that does nothing.
  void AwaitReply(std::function<void(std::function<void()> reply)> ask);

  // ---- the GUI thread's side
  // As the progress dialog's Cancel: the monitor answers cancelled from now on.
  void Cancel();
  bool cancel_requested() const;
  // The work has ended and every call it sent has been made.
  bool stopped() const;
  // The work waits for a reply (AwaitReply) that `ask` has not given yet.
  bool awaiting_reply() const;
  // Runs `wait`, the view's serving of its events, with `watch` called as the
  // job goes on; `wait` returns once on_stopped has been called. The watch
  // ends when `wait` returns or throws. Returns at once when the job has
  // stopped already. One watch at a time.
  void Watch(JobWatch watch, const std::function<void()>& wait);
  // Once stopped: the failure of the work, or of a call it sent, leaves here.
  void Finish();

 private:
  struct Shared;

  // Set only while Watch runs; the GUI thread's alone.
  JobWatch watch_;
  std::shared_ptr<Shared> shared_;
  JobMonitor monitor_;
  std::thread worker_;
};

}  // namespace tarvok::ui
