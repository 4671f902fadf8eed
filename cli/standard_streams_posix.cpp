/*
 * Plugs closed standard descriptors with the null device, and passes arguments and text through as
 * unchanged bytes.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/standard_streams.h"

namespace tvk {

bool TakeClosedStandardStreams() {
  for (int number = STDIN_FILENO; number <= STDERR_FILENO; ++number) {
    // Only EBADF means the descriptor is closed; in every other case it is left alone.
    if (::fcntl(number, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the lower ones are taken by now.
    const int null = ::open("/dev/null", number == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (null < 0) return false;
    if (null != number) {
      const bool moved = ::dup2(null, number) == number;
      ::close(null);
      if (!moved) return false;
    }
  }
  return true;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip, so the range is empty.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void WriteText(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace tvk
