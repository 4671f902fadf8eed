// The ending signals on POSIX systems: a pipe from the handler to a socket
// notifier of the GUI thread.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <utility>

#include "engine/partial_file.h"
#include "ui/qt/ending_signals.h"

namespace tarvok::ui {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

int pipe_ends[2] = {-1, -1};
// Set by the first signal and not cleared again, so that a second one ends the program.
std::atomic<bool> pending{false};

// Restores the default action and raises the signal again, so the parent process sees a death by
// that signal. Inside Handle the signal is blocked, so it strikes only when the handler returns.
void EndAsKilledBy(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

void Handle(int signal_number) {
  partial_file::RemoveMarked();
  if (pending.exchange(true)) {
    EndAsKilledBy(signal_number);
    return;
  }
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  const int saved = errno;
  // Without the byte the GUI thread would never hear of the signal, so a failed write ends the
  // program here.
  if (::write(pipe_ends[1], &byte, 1) != 1) EndAsKilledBy(signal_number);
  errno = saved;
}

}  // namespace

void ClearUpOnEndingSignals(std::function<void()> clear_up) {
  // Non-blocking, so that neither the handler nor the GUI thread can hang on the pipe. Without a
  // pipe no handler is installed.
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier =
      new QSocketNotifier(pipe_ends[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [clear_up = std::move(clear_up)] {
    unsigned char byte = 0;
    if (::read(pipe_ends[0], &byte, 1) != 1) return;
    clear_up();
    EndAsKilledBy(byte);
  });

  struct sigaction action {};
  action.sa_handler = Handle;
  ::sigemptyset(&action.sa_mask);
  // Blocks all three signals while one is handled, so a second waits for the first handler to
  // return and then finds `pending` set.
  for (const int signal_number : kSignals) ::sigaddset(&action.sa_mask, signal_number);
  for (const int signal_number : kSignals) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace tarvok::ui
