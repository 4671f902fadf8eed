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
#include <vector>

#include <gtest/gtest.h>

#include "engine/errors.h"
#include "tests/support/as_user.h"

namespace tarvok::testing {
namespace {

// Becomes the user `id` and its group of the same number; only root has
// anything to drop.
bool BecomeUser(unsigned id) {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(id) == 0 && ::setuid(id) == 0;
}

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

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

int Wait(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lowers the handle limit to just above the highest handle in use, fills
// every free slot below it with copies of `spare_fd`, then frees `free` of
// them; false when the limit cannot be set.
bool LeaveFreeHandles(int free, int spare_fd) {
  int highest = 0;
  for (int fd = 0; fd < 1024; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) highest = fd;
  const rlimit limit{static_cast<rlim_t>(highest + 1 + free),
                     static_cast<rlim_t>(highest + 1 + free)};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  std::vector<int> filled;
  for (;;) {
    const int fd = ::dup(spare_fd);
    if (fd < 0) break;
    filled.push_back(fd);
  }
  for (int k = 0; k < free && !filled.empty(); ++k) {
    ::close(filled.back());
    filled.pop_back();
  }
  return true;
}

std::string KindOf(const Exception& error) {
  if (dynamic_cast<const EInOutError*>(&error)) return "EInOutError";
  if (dynamic_cast<const EConvertError*>(&error)) return "EConvertError";
  if (dynamic_cast<const EOutOfMemory*>(&error)) return "EOutOfMemory";
  if (dynamic_cast<const ERefused*>(&error)) return "ERefused";
  if (dynamic_cast<const EAbort*>(&error)) return "EAbort";
  return "Exception";
}

// Applies the limits in the child; false when one cannot be set. The report
// goes out through `report_fd`, which stays open.
bool ApplyLimits(const ChildLimits& limits, int report_fd) {
  if (limits.uid != -1 && !BecomeUser(static_cast<unsigned>(limits.uid))) return false;
  if (limits.file_size) {
    // Past the limit a write fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*limits.file_size, *limits.file_size};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  }
  if (limits.free_handles != -1) {
    // UBSan checks an object's dynamic type through a pipe the first time it
    // meets the type, and takes a failed pipe for a bad object: let it meet
    // the engine's exceptions while handles are left. The caller lets it
    // meet its own types before the child starts.
    try {
      throw EInOutError("", 0);
    } catch (const Exception& error) {
      (void)error.message();
      (void)KindOf(error);
    }
    if (!LeaveFreeHandles(limits.free_handles, report_fd)) return false;
  }
  return true;
}

}  // namespace

int ProcessId() {
  return static_cast<int>(::getpid());
}

ChildEnding RunInChild(const std::function<void()>& work, const ChildLimits& limits) {
  ChildEnding ending;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    ending.kind = "setup";
    return ending;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The report: the kind, a newline, the message.
    std::string report = "setup\ncould not drop privileges or set limits";
    if (ApplyLimits(limits, pipe_fds[1])) {
      try {
        work();
        report = "finished\n";
      } catch (const Exception& error) {
        report = KindOf(error) + "\n" + error.message();
      } catch (const std::exception& error) {
        report = std::string("foreign\n") + error.what();
      } catch (...) {
        report = "foreign\nunknown exception";
      }
    }
    WriteAll(pipe_fds[1], report);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  if (child < 0) {
    ::close(pipe_fds[0]);
    ADD_FAILURE() << "fork failed";
    ending.kind = "setup";
    return ending;
  }
  const std::string report = ReadAll(pipe_fds[0]);
  ::close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ending.peak_rss_kib = usage.ru_maxrss;
  const auto newline = report.find('\n');
  if (!WIFEXITED(status) || newline == std::string::npos) {
    ending.kind = "crashed";
    return ending;
  }
  ending.kind = report.substr(0, newline);
  ending.message = report.substr(newline + 1);
  if (ending.kind == "finished") {
    ending.finished = true;
    ending.kind.clear();
  }
  return ending;
}

std::optional<std::string> RunUnprivileged(const std::function<void()>& work) {
  const ChildEnding ending = RunInChild(work, {.uid = static_cast<int>(kUnprivilegedId)});
  if (ending.finished) return std::nullopt;
  if (ending.kind == "foreign" || ending.kind == "setup" || ending.kind == "crashed") {
    ADD_FAILURE() << "child failed: " << ending.kind << ": " << ending.message;
    return "[child] " + ending.message;
  }
  return ending.message;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         bool unprivileged) {
  ProgramResult result;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    ADD_FAILURE() << "no temporary files";
    return result;
  }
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
    if (unprivileged && !BecomeUser(kUnprivilegedId)) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
  } else {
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
