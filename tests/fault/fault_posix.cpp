#include "tests/fault/fault_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/errors.h"

namespace tarvok::fault {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteAllTo(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

// Lowers the handle limit to just above the highest handle in use, fills
// every slot below it with copies of `spare_fd`, then frees `free` of them.
void LeaveFreeHandles(int free, int spare_fd) {
  int highest = 0;
  for (int fd = 0; fd < 1024; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) highest = fd;
  const rlimit limit{static_cast<rlim_t>(highest + 1 + free),
                     static_cast<rlim_t>(highest + 1 + free)};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) Fail("setrlimit");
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
}

std::string Classify(const std::exception& e) {
  if (dynamic_cast<const EInOutError*>(&e)) return "EInOutError";
  if (dynamic_cast<const EConvertError*>(&e)) return "EConvertError";
  if (dynamic_cast<const EOutOfMemory*>(&e)) return "EOutOfMemory";
  if (dynamic_cast<const ERefused*>(&e)) return "ERefused";
  if (dynamic_cast<const EAbort*>(&e)) return "EAbort";
  return "foreign";
}

}  // namespace

ChildEnding RunInChild(const std::function<void()>& work, const ChildLimits& limits) {
  int channel[2];
  if (::pipe(channel) != 0) Fail("pipe");
  const pid_t child = ::fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    ::close(channel[0]);
    std::string report;
    try {
      if (limits.uid != -1) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(limits.uid)) != 0 ||
            ::setuid(static_cast<uid_t>(limits.uid)) != 0)
          Fail("dropping rights");
      }
      if (limits.free_handles != -1) {
        // UBSan checks an object's dynamic type through a pipe the first time
        // it meets the type, and takes a failed pipe for a bad object. The
        // engine's I/O error meets it here while handles are left; the
        // caller lets it meet its own types before the fork.
        try {
          const EInOutError warm("", 0);
          throw EInOutError(warm);
        } catch (const std::exception& e) {
          (void)Classify(e);
          (void)e.what();
        }
        LeaveFreeHandles(limits.free_handles, channel[1]);
      }
      work();
      report = "finished\n";
    } catch (const std::exception& e) {
      report = Classify(e) + "\n" + e.what();
    } catch (...) {
      report = "foreign\n";
    }
    WriteAllTo(channel[1], report);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string report;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(channel[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    report.append(block, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ChildEnding ending;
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

std::string MountSmallDisk(const std::string& folder, const std::string& size) {
  const std::string options = "size=" + size + ",mode=0777";
  if (::mount("tarvok-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return std::strerror(errno);
  return {};
}

void Unmount(const std::string& folder) {
  (void)::umount2(folder.c_str(), MNT_DETACH);
}

void MakeFifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0666) != 0) Fail("mkfifo " + path);
}

void MakeSparse(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("open " + path);
  const int result = ::ftruncate(fd, static_cast<off_t>(size));
  ::close(fd);
  if (result != 0) Fail("ftruncate " + path);
}

void WriteAt(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) Fail("open " + path);
  const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  ::close(fd);
  if (put != static_cast<ssize_t>(bytes.size())) Fail("pwrite " + path);
}

std::string ReadAt(const std::string& path, std::uint64_t offset, std::size_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open " + path);
  std::string bytes(n, '\0');
  const ssize_t got = ::pread(fd, bytes.data(), n, static_cast<off_t>(offset));
  ::close(fd);
  if (got < 0) Fail("pread " + path);
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

}  // namespace tarvok::fault
