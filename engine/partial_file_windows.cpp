// The partial file on Windows: one record, swapped whole, that the handler
// reads without taking a lock or allocating. Ctrl+C and a closed console
// reach the C runtime's handlers as SIGINT and SIGTERM (SIGBREAK for
// Ctrl+Break). The file is shared for deleting, so that it can be removed while
// it is still open; it goes when the last handle to it is closed, so the
// removal closes the writer's handle first: the process is ending, and the
// file's folder can then go too.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "engine/partial_file.h"
#include "engine/wide_text_windows.h"

namespace tarvok::partial_file {
namespace {

struct Record {
  HANDLE file;
  std::wstring name;  // in the form the handler hands to the system as it stands
};

std::atomic<Record*> marked{nullptr};
// The record replaced last, freed only at the next change, so that the
// handler, which runs on a thread of its own, never reads freed memory.
Record* retired = nullptr;

void Replace(Record* record) {
  delete retired;
  retired = marked.exchange(record);
}

void RemoveAndDie(int signal_number) {
  RemoveMarked();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void Mark(std::intptr_t file, const std::string& name) {
  Replace(new Record{reinterpret_cast<HANDLE>(file), wide::LongPath(name)});
}

void Unmark() noexcept {
  Replace(nullptr);
}

void RemoveMarked() noexcept {
  Record* record = marked.exchange(nullptr);
  if (record == nullptr) return;
  if (record->file != INVALID_HANDLE_VALUE) (void)::CloseHandle(record->file);
  (void)::DeleteFileW(record->name.c_str());
}

void InstallSignalHandlers() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGBREAK})
    std::signal(signal_number, RemoveAndDie);
}

}  // namespace tarvok::partial_file
