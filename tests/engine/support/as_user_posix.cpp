/*
 * Runs work or a program in a forked child and brings the outcome back to the test. For work, the
 * child first drops privileges and applies limits, then sends any failure message through a pipe
 * and tells the kind of outcome by its exit code. The parent reads the pipe to its end before it
 * collects that code. For a program, the output goes to temporary files, which the parent reads
 * once the program has ended.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <gtest/gtest.h>

#include "engine/errors.h"
#include "tests/engine/support/as_user.h"

namespace tarvok::testing {
namespace {

// Drops to the unprivileged user; only root has anything to drop.
bool BecomeUnprivileged() {
  if (::geteuid() != 0) return true;
  // The groups go first: after setuid the process no longer has the right to change them.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedId) == 0 &&
         ::setuid(kUnprivilegedId) == 0;
}

// Reads until end of file. An interrupted read is tried again; any other error ends the text at
// what has arrived so far.
std::string ReadAll(int fd) {
  std::string text;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got > 0) {
      text.append(block, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

// A write may take only part of the text, so it goes on from where the last one stopped, and gives
// up at the first error.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

// Gives the exit code, or -1 when the child was ended by a signal or could not be waited for.
int Wait(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Applies the limits in the child; false when one cannot be set.
bool ApplyLimits(const ChildLimits& limits) {
  if (limits.file_size > 0) {
    // Past the limit a write fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{limits.file_size, limits.file_size};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  }
  if (limits.no_handles_left) {
    // UBSan checks an object's dynamic type through a pipe the first time it
    // meets the type, and takes a failed pipe for a bad object: let it meet
    // the engine's exceptions while handles are left.
    try {
      throw EInOutError("", 0);
    } catch (const Exception& error) {
      (void)error.message();
      (void)dynamic_cast<const EInOutError*>(&error);
    }
    // The lowest free descriptor becomes the limit, so no open succeeds.
    const int lowest_free = ::dup(STDIN_FILENO);
    if (lowest_free < 0) return false;
    ::close(lowest_free);
    // The limit bounds the numbers of new descriptors, and those already open stay usable. If the
    // pipe is 3 and 4, the child has closed 3, so the limit becomes 3, yet the message can still
    // be written to 4.
    const rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  }
  return true;
}

std::optional<std::string> RunInChild(const std::function<void()>& work, bool unprivileged,
                                      const ChildLimits& limits) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return "[child] no pipe";
  }
  // Output still buffered would be copied into the child and could then be written twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    // Exit codes: 0 completed, 1 raised (message follows), 2 other trouble.
    int code = 2;
    // Stands, with exit code 2, unless the work is reached and replaces it.
    std::string message = "[child] could not drop privileges or set limits";
    if ((!unprivileged || BecomeUnprivileged()) && ApplyLimits(limits)) {
      try {
        work();
        code = 0;
        message.clear();
      } catch (const Exception& error) {
        // Only the engine's own exceptions count as an expected outcome; the handlers below leave
        // the code at 2.
        code = 1;
        message = error.message();
      } catch (const std::exception& error) {
        message = std::string("[child] ") + error.what();
      } catch (...) {
        message = "[child] unknown exception";
      }
    }
    WriteAll(pipe_fds[1], message);
    ::_exit(code);
  }
  ::close(pipe_fds[1]);
  if (child < 0) {
    ::close(pipe_fds[0]);
    ADD_FAILURE() << "fork failed";
    return "[child] no fork";
  }
  // Read before waiting: a message larger than the pipe holds would block the child while the
  // parent waited for it to end. The parent's own writing end is closed by now, otherwise the end
  // of file would never come.
  const std::string message = ReadAll(pipe_fds[0]);
  ::close(pipe_fds[0]);
  const int code = Wait(child);
  if (code == 0) return std::nullopt;
  // Code 1 is left for the test to judge. Code 2, or -1 after a signal, is a failure in itself.
  if (code != 1) ADD_FAILURE() << "child failed: " << message << " (exit " << code << ")";
  return message;
}

}  // namespace

int ProcessId() {
  return static_cast<int>(::getpid());
}

std::optional<std::string> RunUnprivileged(const std::function<void()>& work) {
  return RunInChild(work, true, {});
}

std::optional<std::string> RunLimited(const std::function<void()>& work,
                                      const ChildLimits& limits) {
  return RunInChild(work, false, limits);
}

// The program is given by its path, as execv does not search PATH. Files take the output rather
// than pipes, so a program that writes much to both cannot block.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         bool unprivileged) {
  ProgramResult result;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    ADD_FAILURE() << "no temporary files";
    return result;
  }
  // The pointers borrow from program and args, which outlive the call. execv needs the null
  // pointer at the end.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(::fileno(out), STDOUT_FILENO);
    ::dup2(::fileno(err), STDERR_FILENO);
    // 126 and 127 come back as ordinary exit codes: 126 when privileges could not be dropped, 127
    // when the program could not be started.
    if (unprivileged && !BecomeUnprivileged()) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
  } else {
    // The child shares the file offsets with the parent, so after its writes they have to be set
    // back to the start before reading.
    result.exit_code = Wait(child);
    ::lseek(::fileno(out), 0, SEEK_SET);
    ::lseek(::fileno(err), 0, SEEK_SET);
    result.out = ReadAll(::fileno(out));
    result.err = ReadAll(::fileno(err));
  }
  std::fclose(out);
  std::fclose(err);
  return result;
}

}  // namespace tarvok::testing
