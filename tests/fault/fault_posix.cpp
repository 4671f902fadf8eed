#include "tests/fault/fault_posix.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tarvok::fault {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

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
