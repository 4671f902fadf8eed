#include "cli/failure_line.h"

#include <new>
#include <stdexcept>

#include "engine/errors.h"
#include "engine/printable_text.h"

namespace tvk {
namespace {

std::string Line(const std::string& path, const std::string& message) {
  std::string line = "tvk: ";
  if (!path.empty()) line += tarvok::PrintableText(path) + ": ";
  line += tarvok::PrintableText(tarvok::ErrorBoxText(message));
  line += '\n';
  return line;
}

}  // namespace

std::string FailureLine(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const tarvok::EInOutError& error) {
    return Line(error.path(), error.message());
  } catch (const tarvok::EAbort&) {
    return {};
  } catch (const tarvok::Exception& error) {
    return Line({}, error.message());
  } catch (const std::bad_alloc&) {
    return Line({}, tarvok::EOutOfMemory().message());
  } catch (const std::exception& error) {
    return Line({}, error.what());
  } catch (...) {
    return Line({}, "Unknown failure");
  }
}

}  // namespace tvk
