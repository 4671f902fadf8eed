// The one line by which tvk reports a failure on standard error.
#pragma once

#include <exception>
#include <string>

namespace tvk {

// "tvk: [PATH: ]message\n" for any failure, the engine's own or another, with
// the path and the message (after the full-stop rule) made printable; empty
// for EAbort, the silent failure.
std::string FailureLine(std::exception_ptr failure);

}  // namespace tvk
