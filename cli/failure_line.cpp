#include "cli/failure_line.h"

#include <new>
#include <stdexcept>

#include "cli/shown_text.h"
#include "cli/system_error_text.h"
#include "engine/errors.h"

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
    const std::string description = SystemErrorText(code);
    if (!description.empty()) return message + " (" + description + ").";
  }
  return tarvok::ErrorBoxText(message);
}

std::string Line(const std::optional<std::string>& path, const std::string& message, int code = 0) {
  std::string line = "tvk: ";
  if (path) line += Shown(*path) + ": ";
  line += ShownText(Explained(message, code));
  line += '\n';
  return line;
}

}  // namespace

std::string FailureLine(std::exception_ptr failure, const std::optional<std::string>& about) {
  try {
    std::rethrow_exception(failure);
  } catch (const tarvok::EInOutError& error) {
    return Line(error.path(), error.message(), error.code());
  } catch (const tarvok::EAbort&) {
    return {};
  } catch (const tarvok::ERefused& error) {
    return Line(error.path().empty() ? about : error.path(), error.message());
  } catch (const tarvok::Exception& error) {
    return Line(about, error.message());
  } catch (const std::bad_alloc&) {
    return Line(about, tarvok::EOutOfMemory().message());
  } catch (const std::exception& error) {
    return Line(about, error.what());
  } catch (...) {
    return Line(about, "Unknown failure");
  }
}

}  // namespace tvk
