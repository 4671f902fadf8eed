// The one file that is being written and not complete yet, kept where a
// signal handler can find it: when the process is stopped by a signal, the
// handler removes that file, so that nothing unfinished outlives the process.
// One implementation per platform.
#pragma once

#include <cstdint>
#include <string>

namespace tarvok::partial_file {

// Marks `name` as the file being written, taken in the folder `folder` (an
// open descriptor of it, or -1 for the current working directory). Windows
// takes `name` as the whole path and `folder` as the file's open HANDLE,
// which the removal closes. Replaces an earlier mark.
void Mark(std::intptr_t folder, const std::string& name);
// The marked file is complete or gone: nothing is marked any more.
void Unmark() noexcept;
// Removes the marked file, if any, for a process that is ending. Safe in a
// signal handler.
void RemoveMarked() noexcept;

// Handlers for the signals that stop a program from outside (SIGINT,
// SIGTERM, SIGHUP): each removes the marked file and then lets the signal end
// the process as it would have without the handler. A write past the file
// size limit fails with the system's error instead of ending the process.
void InstallSignalHandlers();

}  // namespace tarvok::partial_file
