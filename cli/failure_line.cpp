#include "cli/failure_line.h"

#include "cli/shown_text.h"
#include "cli/system_error_text.h"
#include "engine/errors.h"
#include "engine/system_words.h"
#include "ui/failure_message.h"

namespace tvk {
namespace {

// A path as the line shows it: printable, and an empty one as ''.
std::string Shown(const std::string& path) {
  return path.empty() ? "''" : ShownText(path);
}

// The message after the full-stop rule, with the system's words for an
// "I/O error N".
std::string Explained(const std::string& message, int code) {
  if (code != 0 && message == "I/O error " + std::to_string(code)) {
    if (IsDiskFullCode(code)) return tarvok::ErrorBoxText("Disk full");
    const std::string description = tarvok::io::SystemWords(code);
    if (!description.empty()) return message + " (" + description + ").";
  }
  return tarvok::ErrorBoxText(message);
}

}  // namespace

std::string FailureLine(std::exception_ptr failure, const std::optional<std::string>& about) {
  const std::optional<tarvok::ui::FailureMessage> message = tarvok::ui::FailureMessageOf(failure);
  if (!message) return {};
  const std::optional<std::string>& path = message->path ? message->path : about;
  std::string line = "tvk: ";
  if (path) line += Shown(*path) + ": ";
  line += ShownText(Explained(message->text, message->code));
  line += '\n';
  return line;
}

}  // namespace tvk
