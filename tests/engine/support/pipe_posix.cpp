#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "tests/engine/support/pipe.h"

namespace tarvok::testing {

void WithPipedBytes(const std::string& bytes, const std::function<void(io::File&)>& work) {
  // A reader that stops early leaves the writer an EPIPE, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::thread writer([&bytes, fd = ends[1]] {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    ::close(fd);
  });
  // Standard input is the pipe while the stream is opened.
  const int kept = ::dup(STDIN_FILENO);
  ::dup2(ends[0], STDIN_FILENO);
  ::close(ends[0]);
  {
    io::File stream = io::File::StandardInput("-");
    ::dup2(kept, STDIN_FILENO);
    ::close(kept);
    work(stream);
  }
  writer.join();
}

}  // namespace tarvok::testing
