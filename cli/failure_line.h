// The one line by which tvk reports a failure on standard error.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace tvk {

// "tvk: PATH: message\n" for any failure, the engine's own or another, with
// the path and the message (the failure's text as the windows have it, with
// its causes, after the full-stop rule) made printable; empty for EAbort,
// the silent failure.
//
// PATH is the file that the failure is about: an I/O failure's own file
// (an empty name shown as ''), a refusal's file where it names one, and
// otherwise `about`, the packed file that the command works on; without it
// the line names none. An "I/O error N" gets the system's description of N in
// parentheses, and the system's full-disk codes read "Disk full", as a write
// cut short does.
std::string FailureLine(std::exception_ptr failure,
                        const std::optional<std::string>& about = std::nullopt);

}  // namespace tvk
