#include "ui/job.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvok::ui {

// What the worker and the GUI thread share. The GUI thread's wake-up calls
// hold it too, so a late one finds it even after the Job is gone.
struct Job::Shared {
  GuiThread& gui;
  std::atomic<bool> cancel{false};

  std::mutex mutex;
  // Told when a reply has come or the job is cancelled.
  std::condition_variable replied;
  // Guarded by mutex.
  std::vector<std::function<void()>> queue;
  bool wake_posted = false;
  bool progress_queued = false;
  JobProgress progress;
  std::exception_ptr failure;

  // The GUI thread's alone.
  Job* owner = nullptr;
  bool stopped = false;
  bool awaiting_reply = false;

  explicit Shared(GuiThread& g) : gui(g) {}

  // Any thread. A worker waiting for a reply wakes.
  void Cancel() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      cancel = true;
    }
    replied.notify_all();
  }

  // Any thread; the caller holds the lock.
  void Push(std::unique_lock<std::mutex>& lock, std::shared_ptr<Shared> self,
            std::function<void()> call) {
    queue.push_back(std::move(call));
    if (wake_posted) return;
    wake_posted = true;
    lock.unlock();
    gui.PostToGuiThread([self = std::move(self)] { self->Deliver(); });
  }

  // GUI thread: makes the calls that wait, in the order sent.
  void Deliver() {
    std::vector<std::function<void()>> calls;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      calls.swap(queue);
      wake_posted = false;
    }
    for (std::function<void()>& call : calls) {
      if (owner == nullptr) return;
      try {
        call();
      } catch (...) {
        // The work stops, and the first failure is the job's.
        {
          const std::lock_guard<std::mutex> lock(mutex);
          cancel = true;
          if (!failure) failure = std::current_exception();
        }
        replied.notify_all();
      }
    }
  }
};

Job::Job(GuiThread& gui, Work work) : shared_(std::make_shared<Shared>(gui)) {
  shared_->owner = this;
  monitor_.cancelled = [shared = shared_.get()] { return shared->cancel.load(); };
  monitor_.report = [this, shared = shared_.get()](const std::string& entry, std::uint64_t done,
                                                   std::uint64_t total) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    // The engine's closing report names no entry: the last name stays.
    if (!entry.empty()) shared->progress.entry = entry;
    shared->progress.done = done;
    shared->progress.total = total;
    if (shared->progress_queued) return;
    shared->progress_queued = true;
    shared->Push(lock, shared_, [this, shared] {
      JobProgress progress;
      {
        const std::lock_guard<std::mutex> progress_lock(shared->mutex);
        shared->progress_queued = false;
        progress = shared->progress;
      }
      if (watch_.on_progress) watch_.on_progress(progress);
    });
  };
  worker_ = std::thread([this, work = std::move(work)] {
    std::exception_ptr failure;
    try {
      work(*this);
    } catch (...) {
      failure = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (failure && !shared_->failure) shared_->failure = failure;
    // The last call of all.
    shared_->Push(lock, shared_, [this] {
      shared_->stopped = true;
      if (watch_.on_stopped) watch_.on_stopped();
    });
  });
}

Job::~Job() {
  shared_->Cancel();
  if (worker_.joinable()) worker_.join();
  shared_->owner = nullptr;
}

void Job::SendToGui(std::function<void()> call) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->Push(lock, shared_, std::move(call));
}

void Job::AwaitReply(std::function<void(std::function<void()> reply)> ask) {
  // The reply of this one question, which outlives the wait.
  const auto given = std::make_shared<bool>(false);
  const std::shared_ptr<Shared> shared = shared_;
  SendToGui([shared, given, ask = std::move(ask)] {
    shared->awaiting_reply = true;
    ask([shared, given] {
      {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (*given) return;
        *given = true;
      }
      shared->awaiting_reply = false;
      shared->replied.notify_all();
    });
  });
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->replied.wait(lock, [&] { return *given || shared_->cancel; });
  if (!*given) {
    // A reply that comes now finds the question answered.
    *given = true;
    throw EAbort();
  }
}

void Job::Cancel() {
  shared_->Cancel();
}

bool Job::cancel_requested() const {
  return shared_->cancel;
}

bool Job::stopped() const {
  return shared_->stopped;
}

bool Job::awaiting_reply() const {
  return shared_->awaiting_reply && !shared_->stopped;
}

void Job::Watch(JobWatch watch, const std::function<void()>& wait) {
  if (stopped()) return;
  watch_ = std::move(watch);
  struct Ended {
    JobWatch& watch;
    ~Ended() { watch = {}; }
  } ended{watch_};
  wait();
}

void Job::Finish() {
  if (worker_.joinable()) worker_.join();
  // Calls still waiting are made now, in their order; no view watches.
  watch_ = {};
  shared_->Deliver();
  std::exception_ptr failure;
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    failure = shared_->failure;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvok::ui
