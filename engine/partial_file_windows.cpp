// The partial file on Windows: one record, swapped whole, that the handler
// reads without taking a lock or allocating. Ctrl+C and a closed console
// reach the C runtime's handlers as SIGINT and SIGTERM (SIGBREAK for
// Ctrl+Break). The file is shared for deleting, so that it can be removed while
// it is still open; it goes when the last handle to it is closed.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "engine/partial_file.h"
#include "engine/wide_text_windows.h"

namespace tarvok::partial_file {
namespace {

std::atomic<std::wstring*> marked{nullptr};
// The name replaced last, freed only at the next change, so that the handler,
// which runs on a thread of its own, never reads freed memory.
std::wstring* retired = nullptr;

void Replace(std::wstring* name) {
  delete retired;
  retired = marked.exchange(name);
}

void RemoveAndDie(int signal_number) {
  RemoveMarked();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void Mark(std::intptr_t, const std::string& name) {
  // In the form the handler hands to the system as it stands.
  Replace(new std::wstring(wide::LongPath(name)));
}

void Unmark() noexcept {
  Replace(nullptr);
}

void RemoveMarked() noexcept {
  const std::wstring* name = marked.load();
  if (name != nullptr) (void)::DeleteFileW(name->c_str());
}

void InstallSignalHandlers() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGBREAK})
    std::signal(signal_number, RemoveAndDie);
}

}  // namespace tarvok::partial_file
