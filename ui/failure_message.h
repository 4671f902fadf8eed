// What the user is told of a failure, written once for every view: the Qt
// and Win32 error boxes, the window logic's stand-in in the tests and tvk's
// failure line. Free of any toolkit; each view makes the text printable in
// its own way.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace tarvok::ui {

struct FailureMessage {
  // The failure's whole message, past any NUL byte in it (what() stops
  // there), followed by the message of each cause nested in it, each after
  // ": ". Before the error box's full-stop rule, and not yet printable.
  std::string text;
  // The system's error number of an I/O failure, 0 for any other (its
  // causes' numbers are not kept).
  int code = 0;
  // The file that the failure names: an I/O failure's own (empty when it
  // names one without a name), a refusal's where it names one; when it
  // names none, the file that its nearest cause names.
  std::optional<std::string> path;
  // A registry failure, or one caused by it: each "\" in the text separates
  // the names of nested keys, so a view shows it as written.
  bool names_registry_keys = false;
};

// The failure as the views show it; nothing for EAbort, the silent failure,
// whether it was raised itself or is the cause of another. Memory that runs
// out is "Out of memory", an exception of no known kind "Unknown failure".
std::optional<FailureMessage> FailureMessageOf(std::exception_ptr failure);

}  // namespace tarvok::ui
