// The partial file on POSIX systems: one record, swapped whole, that the
// signal handler reads without taking a lock or allocating.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "engine/partial_file.h"

namespace tarvok::partial_file {
namespace {

struct Record {
  int folder;
  std::string name;
};

std::atomic<Record*> marked{nullptr};
// The record replaced last, freed only at the next change, so that a handler
// that has just read it on another thread never reads freed memory.
Record* retired = nullptr;

void Replace(Record* record) {
  delete retired;
  retired = marked.exchange(record);
}

void RemoveAndDie(int signal_number) {
  RemoveMarked();
  // The default action, so that the process ends as killed by the signal.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

}  // namespace

void Mark(std::intptr_t folder, const std::string& name) {
  Replace(new Record{folder < 0 ? AT_FDCWD : static_cast<int>(folder), name});
}

void Unmark() noexcept {
  Replace(nullptr);
}

void RemoveMarked() noexcept {
  const Record* record = marked.load();
  if (record != nullptr) (void)::unlinkat(record->folder, record->name.c_str(), 0);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveAndDie;
  ::sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    ::sigaddset(&action.sa_mask, signal_number);
  }
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal that was ignored when the program started stays ignored.
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tarvok::partial_file
