// File access on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/partial_file.h"
#include "engine/path_rules.h"

namespace tarvok::io {
namespace {

// Blocks of plain reads and writes.
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kKernelCopyLimit = std::size_t{1} << 30;
// How much of a file that is flushed at the end is written before writing it
// to the disk is started. Copying four files of 128 MiB into a file and
// flushing it took 0.83 of its time with this step (2 MiB did as well,
// 32 MiB less so) against starting nothing before the flush, and re-packing
// them over an existing target 0.90.
constexpr std::uint64_t kWriteBehindStep = std::uint64_t{8} << 20;

// The buffer of plain copies: page-aligned, which the kernel copies into and
// out of faster, and kept for the thread's life, since fresh memory is slow to
// touch (a new 1 MiB buffer for each 64 KiB file made packing small files
// several times slower).
char* CopyBuffer() {
  thread_local std::unique_ptr<char, decltype(&std::free)> block(nullptr, &std::free);
  if (!block) {
    block.reset(static_cast<char*>(std::aligned_alloc(kPage, kCopyBlock)));
    if (!block) throw std::bad_alloc();
  }
  return block.get();
}

// The pipe that data at unaligned offsets goes through from one file to
// another: splice() takes the source's pages into it by reference and copies
// them into the target's, one copy in all where reads and writes make two.
// Unpacking an entry of 128 MiB at offset 23 took 0.90 of the time of reads
// and writes through the 1 MiB buffer, packing one to offset 23 0.89 (a
// 256 KiB pipe did less well). One pipe for each copy, closed with it, so
// that a failure leaves no data in it for the next.
class SplicePipe {
 public:
  // A pipe where `wanted`, when the system gives one.
  explicit SplicePipe(bool wanted) {
    int ends[2];
    if (!wanted || ::pipe2(ends, O_CLOEXEC) != 0) return;
    read_ = ends[0];
    write_ = ends[1];
    // As large as a block where the system allows; what it gives otherwise.
    (void)::fcntl(write_, F_SETPIPE_SZ, static_cast<int>(kCopyBlock));
    const int size = ::fcntl(write_, F_GETPIPE_SZ);
    if (size <= 0) {
      Close();
      return;
    }
    size_ = static_cast<std::size_t>(size);
  }
  ~SplicePipe() { Close(); }
  SplicePipe(const SplicePipe&) = delete;
  SplicePipe& operator=(const SplicePipe&) = delete;

  bool is_open() const { return read_ >= 0; }
  int read_end() const { return read_; }
  int write_end() const { return write_; }
  std::size_t size() const { return size_; }
  void Close() {
    if (read_ >= 0) ::close(read_);
    if (write_ >= 0) ::close(write_);
    read_ = write_ = -1;
  }

 private:
  int read_ = -1;
  int write_ = -1;
  std::size_t size_ = 0;
};

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

EInOutError FailureOf(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      // A missing file in an existing folder, or a missing folder.
      if (IsFolder(path_rules::FolderPart(path))) return EInOutError("File not found", error, path);
      return EInOutError("Invalid filename", error, path);
    case ENOTDIR:
      return EInOutError("Invalid filename", error, path);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return EInOutError("File access denied", error, path);
    case EMFILE:
    case ENFILE:
      return EInOutError("Too many open files", error, path);
    default:
      return EInOutError("I/O error " + std::to_string(error), error, path);
  }
}

[[noreturn]] void Raise(int error, const std::string& path) {
  throw FailureOf(error, path);
}

// Waits until the FIFO `fd`, opened without blocking, has a writer that has
// written or gone: what a blocking open and first read would wait for.
void AwaitWriter(int fd, const std::string& shown) {
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, -1) < 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    Raise(error, shown);
  }
}

// The status of `name` in `dir` ("" with AT_EMPTY_PATH for the descriptor
// itself), asked afresh of file systems that keep it in a cache: through a
// FUSE view (bindfs) a file's size and modification time otherwise stay as
// they were before a change below the view for up to a second, and they
// tell a file seen through the view from another (SameFile). Elsewhere this
// costs what fstatat does.
int FreshStat(int dir, const char* name, int flags, struct stat& st) {
  struct statx fresh {};
  if (::statx(dir, name, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0) {
    if (errno != ENOSYS) return -1;
    return ::fstatat(dir, name, &st, flags);
  }
  st = {};
  st.st_dev = makedev(fresh.stx_dev_major, fresh.stx_dev_minor);
  st.st_rdev = makedev(fresh.stx_rdev_major, fresh.stx_rdev_minor);
  st.st_ino = fresh.stx_ino;
  st.st_mode = fresh.stx_mode;
  st.st_nlink = fresh.stx_nlink;
  st.st_uid = fresh.stx_uid;
  st.st_gid = fresh.stx_gid;
  st.st_size = static_cast<off_t>(fresh.stx_size);
  st.st_blksize = static_cast<blksize_t>(fresh.stx_blksize);
  st.st_blocks = static_cast<blkcnt_t>(fresh.stx_blocks);
  st.st_atim = {fresh.stx_atime.tv_sec, fresh.stx_atime.tv_nsec};
  st.st_mtim = {fresh.stx_mtime.tv_sec, fresh.stx_mtime.tv_nsec};
  st.st_ctim = {fresh.stx_ctime.tv_sec, fresh.stx_ctime.tv_nsec};
  return 0;
}

// Opens `name` in the folder `dir` with O_NONBLOCK, so that a FIFO never
// blocks the open, then insists on a regular file, or with `streams` also
// takes a FIFO or a character device. Failures name `shown`.
// `seen`, when given, gets what FreshStat found.
int OpenRegularAt(int dir, const std::string& name, const std::string& shown, int flags,
                  mode_t mode = 0, bool streams = false, struct stat* seen = nullptr) {
  const int fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) Raise(errno, shown);
  struct stat st {};
  if (FreshStat(fd, "", AT_EMPTY_PATH, st) != 0) {
    const int error = errno;
    ::close(fd);
    Raise(error, shown);
  }
  if (streams && S_ISFIFO(st.st_mode)) AwaitWriter(fd, shown);
  if (!S_ISREG(st.st_mode) && !(streams && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))) {
    // A folder fails as reading or writing it would; any other kind of file
    // (a FIFO, a device) as opening a FIFO without a reader does.
    ::close(fd);
    Raise(S_ISDIR(st.st_mode) ? EISDIR : ENXIO, shown);
  }
  // The status flags as asked for, without O_NONBLOCK; F_SETFL ignores the
  // access mode and the flags of creation. Reads of a regular file, and
  // the splices and copies from it, never look at O_NONBLOCK, so a regular
  // file opened to be read keeps it and is spared the call.
  if (!S_ISREG(st.st_mode) || (flags & O_ACCMODE) != O_RDONLY)
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (seen) *seen = st;
  return fd;
}

// The signals that remove the partial file, held back while a file is made
// and marked, so that none comes between the two.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, &old_);
  }
  ~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Gives the open file `fd`, which has no name, the name `name` in the folder
// `dir`; 0, or -1 with errno (EEXIST where the name is taken).
int LinkNameless(int fd, int dir, const std::string& name) {
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, own.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc, the file itself (which needs a privilege).
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH);
}

// Gives the new file the name `name` in the folder `dir` only where nothing
// has that name: 0, or the system's error (EEXIST where the name is taken,
// also by a file that the file system takes it for). The file without a name
// (`hidden` empty) is linked to it. One with the hidden name `hidden` is
// renamed where the system can be told not to replace, else linked where the
// file system has hard links, else (FAT, exFAT) renamed over an empty file
// that has claimed the name with O_EXCL first. The name is never looked up
// and then taken.
int NameWithoutReplacing(int fd, int dir, const std::string& hidden, const std::string& name) {
  if (hidden.empty()) return LinkNameless(fd, dir, name) == 0 ? 0 : errno;
  if (::renameat2(dir, hidden.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (::linkat(dir, hidden.c_str(), dir, name.c_str(), 0) == 0) {
    (void)::unlinkat(dir, hidden.c_str(), 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) return errno;
  const int claimed =
      ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (claimed < 0) return errno;
  ::close(claimed);
  if (::renameat(dir, hidden.c_str(), dir, name.c_str()) == 0) return 0;
  const int error = errno;
  (void)::unlinkat(dir, name.c_str(), 0);
  return error;
}

// A fresh hidden name beside `target` for its replacement.
std::string TemporaryNameBeside(const std::string& target, std::random_device& random) {
  const std::size_t start = path_rules::FinalComponentStart(target);
  const std::string folder = target.substr(0, start);
  const std::string base = target.substr(start);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
  return folder + "." + base.substr(0, 200) + "." + suffix + ".part";
}

// The modification time to the nanosecond, which a FUSE view passes on.
std::string StatIdentity(const struct stat& st) {
  return IdentityText(std::to_string(st.st_dev), std::to_string(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size),
                      std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
}

// The folder that names are taken in: a held descriptor, or the current
// working directory for -1.
int FolderHandle(std::intptr_t handle) {
  return handle < 0 ? AT_FDCWD : static_cast<int>(handle);
}

// Makes the folder entries of the folder `folder` (a path taken in `dir`)
// durable: a name given or changed there survives a crash once this returns.
void SyncFolder(int dir, const std::string& folder, const std::string& shown) {
  const int fd = ::openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FolderFailure(errno, folder);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) Raise(error, shown);
}

// The access ACL, as the system stores it: a version word, then entries of a
// tag, permissions and an id (little-endian, 2 + 2 + 4 bytes).
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::uint16_t kAclGroupObject = 0x04;
constexpr std::uint16_t kAclMask = 0x10;

// The access ACL of the file held by `fd` (opened with O_PATH), or empty
// when it has none; `path` is asked instead when /proc cannot be.
std::string AccessAclOf(int fd, const std::string& path) {
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  std::string acl(1024, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    ssize_t got = ::getxattr(own.c_str(), kAccessAcl, acl.data(), acl.size());
    if (got < 0 && errno == ENOENT && !path.empty())
      got = ::lgetxattr(path.c_str(), kAccessAcl, acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<std::size_t>(got));
      return acl;
    }
    if (errno != ERANGE) return {};
    acl.resize(acl.size() * 16);
  }
  return {};
}

std::uint16_t Little16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// `mode` with the group bits that the owning group really had under `acl`:
// its own entry as far as the mask let it through.
mode_t NarrowedMode(mode_t mode, const std::string& acl) {
  unsigned group = 07, mask = 07;
  for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
    const std::uint16_t tag = Little16(acl, at);
    if (tag == kAclGroupObject) group = Little16(acl, at + 2) & 07u;
    if (tag == kAclMask) mask = Little16(acl, at + 2) & 07u;
  }
  return static_cast<mode_t>((mode & ~mode_t{070}) | ((group & mask) << 3));
}

// The descriptor of a File or a Folder, which holds one at a time: closed
// with its holder, or moved with its path to another.
void CloseHeld(std::intptr_t handle) {
  if (handle >= 0) ::close(static_cast<int>(handle));
}

// Moves the descriptor and its path from one holder to another, closing what
// the other held; the first holder is left empty.
void MoveHandle(std::intptr_t& from_handle, std::string& from_path, std::intptr_t& to_handle,
                std::string& to_path) {
  if (&from_handle == &to_handle) return;
  CloseHeld(to_handle);
  to_handle = std::exchange(from_handle, -1);
  to_path = std::move(from_path);
}

}  // namespace

File File::OpenRead(const std::string& path, FileFacts* facts) {
  struct stat st {};
  const int fd = OpenRegularAt(AT_FDCWD, path, path, O_RDONLY, 0, false, &st);
  // Wider read-ahead, which pays for its call only where there is much to
  // read: packing many small files makes a system call per file count.
  if (st.st_size >= static_cast<off_t>(kCopyBlock))
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (facts) {
    facts->size = static_cast<std::uint64_t>(st.st_size);
    facts->identity = StatIdentity(st);
  }
  return File(fd, path);
}

File File::OpenSequential(const std::string& path) {
  const int fd = OpenRegularAt(AT_FDCWD, path, path, O_RDONLY, 0, true);
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return File(fd, path);
}

File::File(File&& other) noexcept {
  *this = std::move(other);
}

File& File::operator=(File&& other) noexcept {
  if (this == &other) return *this;
  MoveHandle(other.handle_, other.path_, handle_, path_);
  write_behind_ = std::exchange(other.write_behind_, false);
  sent_ahead_ = std::exchange(other.sent_ahead_, false);
  refuses_splice_ = std::exchange(other.refuses_splice_, false);
  unsent_ = std::exchange(other.unsent_, 0);
  return *this;
}

void File::Written(std::size_t n) {
  if (!write_behind_ && !sent_ahead_) return;
  unsent_ += n;
  if (unsent_ < kWriteBehindStep) return;
  // Started, not waited for; the flush at the end reports what fails.
  const int fd = static_cast<int>(handle_);
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end >= static_cast<off_t>(unsent_))
    (void)::sync_file_range(fd, end - static_cast<off_t>(unsent_), static_cast<off_t>(unsent_),
                            SYNC_FILE_RANGE_WRITE);
  unsent_ = 0;
}

File::~File() {
  CloseHeld(handle_);
}

bool File::is_open() const {
  return handle_ >= 0;
}

std::uint64_t File::Size() const {
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) Raise(errno, path_);
  return static_cast<std::uint64_t>(st.st_size);
}

bool File::IsStream() const {
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) Raise(errno, path_);
  return !S_ISREG(st.st_mode);
}

std::string File::Identity() const {
  struct stat st {};
  if (FreshStat(static_cast<int>(handle_), "", AT_EMPTY_PATH, st) != 0) Raise(errno, path_);
  return StatIdentity(st);
}

std::size_t File::ReadSome(void* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Raise(errno, path_);
  }
}

void File::WriteAll(const void* data, std::size_t n) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(static_cast<int>(handle_), bytes, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      Raise(errno, path_);
    }
    if (static_cast<std::size_t>(put) < n) throw EInOutError("Disk full", 0, path_);
    bytes += put;
    n -= static_cast<std::size_t>(put);
    Written(static_cast<std::size_t>(put));
  }
}

void File::Seek(std::uint64_t position) {
  if (::lseek(static_cast<int>(handle_), static_cast<off_t>(position), SEEK_SET) < 0)
    Raise(errno, path_);
}

void File::Truncate() {
  if (::ftruncate(static_cast<int>(handle_), 0) != 0) Raise(errno, path_);
  Seek(0);
}

std::size_t File::CopyFrom(File& source, std::uint64_t source_offset, std::size_t n,
                           std::string_view lead) {
  const int in = static_cast<int>(source.handle_);
  const int out = static_cast<int>(handle_);
  // Where the copy lands, after the lead; a stream has no position.
  off_t start = ::lseek(out, 0, SEEK_CUR);
  if (start >= 0) start += static_cast<off_t>(lead.size());
  // The kernel's file-to-file copy only where both offsets are page-aligned:
  // there it was the fastest copy measured here, and XFS and btrfs share the
  // blocks instead of copying them (512 MiB in 40 ms). At the byte offsets
  // of the format's entry data it is slower than plain reads and writes
  // through one 1 MiB buffer: packing four files of 128 MiB took 0.82 of its
  // time that way, unpacking them 0.54. It falls back to plain reads and
  // writes where the file systems do not offer it or where it fails.
  bool kernel_copy = start >= 0 && start % kPage == 0 && source_offset % kPage == 0;
  // Elsewhere into a file through a pipe, where there is a block or more to
  // copy; into a stream, and what is less, by reads and writes.
  SplicePipe pipe(start >= 0 && !kernel_copy && n >= kCopyBlock);
  // The kernel's copies take no bytes of this process's: the lead goes
  // first. Plain writes take it in front of the first block, one write
  // fewer for each entry of a packed file, where it leaves room for data.
  if (pipe.is_open() || kernel_copy || lead.size() >= kCopyBlock - kPage) {
    WriteAll(lead.data(), lead.size());
    lead = {};
  }
  std::size_t done = 0;
  char* block = nullptr;
  while (done < n) {
    if (pipe.is_open()) {
      const std::size_t want = std::min(n - done, pipe.size());
      loff_t offset = static_cast<loff_t>(source_offset + done);
      const ssize_t got = ::splice(in, &offset, pipe.write_end(), nullptr, want, 0);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        // The pipe is empty still: a source that cannot be spliced goes by
        // reads and writes, which fail naming it where it fails.
        pipe.Close();
        continue;
      }
      const std::size_t held = static_cast<std::size_t>(got);
      ssize_t put = -1;
      do {
        put = ::splice(pipe.read_end(), nullptr, out, nullptr, held, 0);
      } while (put < 0 && errno == EINTR);
      if (put < 0 && (errno == EINVAL || errno == EBADF)) {
        // A target that takes no splice (one opened to append, say): what
        // the pipe holds is written plainly, and so is the rest.
        if (!block) block = CopyBuffer();
        std::size_t left = held;
        while (left > 0) {
          const ssize_t drained = ::read(pipe.read_end(), block, std::min(left, kCopyBlock));
          if (drained < 0 && errno == EINTR) continue;
          if (drained <= 0) Raise(drained < 0 ? errno : EIO, path_);
          WriteAll(block, static_cast<std::size_t>(drained));
          left -= static_cast<std::size_t>(drained);
        }
        pipe.Close();
        done += held;
        continue;
      }
      if (put < 0) Raise(errno, path_);
      Written(static_cast<std::size_t>(put));
      // The kernel writes all it can in one splice: one cut short, as a
      // plain write cut short, is the disk's end.
      if (static_cast<std::size_t>(put) < held) throw EInOutError("Disk full", 0, path_);
      done += held;
      continue;
    }
    if (kernel_copy) {
      // One call moves as much as the kernel will; it splits the work itself.
      const std::size_t want = std::min(n - done, kKernelCopyLimit);
      loff_t offset = static_cast<loff_t>(source_offset + done);
      const ssize_t got = ::copy_file_range(in, &offset, out, nullptr, want, 0);
      if (got > 0) {
        done += static_cast<std::size_t>(got);
        Written(static_cast<std::size_t>(got));
        continue;
      }
      if (got == 0) break;
      if (errno == EINTR) continue;
      // A full disk and a file grown to its size limit are this file's.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) Raise(errno, path_);
      // Any other failure may be either file's, as may file systems that do
      // not offer the copy: the rest goes by plain reads and writes, each of
      // which fails naming its own file.
      kernel_copy = false;
    }
    if (!block) block = CopyBuffer();
    // Reads end on block boundaries of the source, so that all but the
    // first start on one; the first leaves room for the lead.
    const std::uint64_t at = source_offset + done;
    const std::size_t want = std::min(
        n - done, kCopyBlock - std::max(lead.size(), static_cast<std::size_t>(at % kCopyBlock)));
    const ssize_t got = ::pread(in, block + lead.size(), want, static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      Raise(errno, source.path_);
    }
    if (got == 0) break;
    std::copy(lead.begin(), lead.end(), block);
    WriteAll(block, lead.size() + static_cast<std::size_t>(got));
    lead = {};
    done += static_cast<std::size_t>(got);
  }
  WriteAll(lead.data(), lead.size());
  return done;
}

std::size_t File::MoveFromStream(File& stream, std::size_t n) {
  const int in = static_cast<int>(stream.handle_);
  const int out = static_cast<int>(handle_);
  while (!stream.refuses_splice_) {
    const ssize_t moved = ::splice(in, nullptr, out, nullptr, n, 0);
    if (moved >= 0) {
      Written(static_cast<std::size_t>(moved));
      return static_cast<std::size_t>(moved);
    }
    if (errno == EINTR) continue;
    // A full disk is this file's; a stream that is no pipe, or a target that
    // takes no splice, goes by reads and writes from now on, which fail
    // naming their own file.
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) Raise(errno, path_);
    stream.refuses_splice_ = true;
  }
  char* block = CopyBuffer();
  const std::size_t got = stream.ReadSome(block, std::min(n, kCopyBlock));
  WriteAll(block, got);
  return got;
}

void File::Close() {
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Raise(errno, path_);
}

Folder Folder::Open(const std::string& path) {
#ifdef O_PATH
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  const int fd = ::open(path.empty() ? "." : path.c_str(), kFlags);
  if (fd < 0) throw FolderFailure(errno, path);
  return Folder(fd, path);
}

Folder::Folder(Folder&& other) noexcept {
  MoveHandle(other.handle_, other.path_, handle_, path_);
}

Folder& Folder::operator=(Folder&& other) noexcept {
  MoveHandle(other.handle_, other.path_, handle_, path_);
  return *this;
}

Folder::~Folder() {
  CloseHeld(handle_);
}

std::string Folder::PathOf(const std::string& name) const {
  if (path_.empty()) return name;
  if (path_.back() == '/') return path_ + name;
  return path_ + "/" + name;
}

std::string Folder::IdentityOf(const std::string& name) const {
  // A symbolic link is the file at the name: Create replaces it.
  struct stat st {};
  if (FreshStat(static_cast<int>(handle_), name.c_str(), AT_SYMLINK_NOFOLLOW, st) != 0) return {};
  return StatIdentity(st);
}

File Folder::Create(const std::string& name) const {
  const int dir = static_cast<int>(handle_);
  const std::string shown = PathOf(name);
  // Opened first without truncating, so that what is not a regular file is
  // refused before anything changes. A symbolic link at the name is never
  // followed: it is removed and a new file made in its place, and should
  // anything take the name in between, that open fails.
  int fd = -1;
  try {
    fd = OpenRegularAt(dir, name, shown, O_WRONLY | O_CREAT | O_NOFOLLOW, 0666);
  } catch (const EInOutError& error) {
    if (error.code() != ELOOP) throw;
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) Raise(errno, shown);
    fd = OpenRegularAt(dir, name, shown, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  }
  File file(fd, shown);
  // Only a file that holds something is truncated: ext4 flushes a file that
  // was truncated to nothing when it is closed, which would make every new
  // file cost a write to disk.
  if (file.Size() > 0 && ::ftruncate(fd, 0) != 0) Raise(errno, shown);
  return file;
}

void Folder::Flush() const {
  // One flush of the file system that the folder is on: the data of every
  // file written into it and every folder entry made there, at the cost of
  // one journal commit. Flushing each file and the folder on its own costs a
  // commit per file, which many small files pay for many times over.
  const int fd = ::openat(FolderHandle(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FolderFailure(errno, path_);
  const int result = ::syncfs(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) Raise(error, path_.empty() ? "." : path_);
}

bool Folder::IsFree(const std::string& name) const {
  struct stat st {};
  return ::fstatat(static_cast<int>(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
         errno == ENOENT;
}

std::size_t Folder::NameLimit() const {
  struct statvfs facts {};
  if (::fstatvfs(static_cast<int>(handle_), &facts) != 0 || facts.f_namemax == 0) return NAME_MAX;
  return static_cast<std::size_t>(facts.f_namemax);
}

bool Folder::ListsAsSpelled(const std::string& name) const {
  constexpr decltype(statfs::f_type) kFuse = 0x65735546;
  struct statfs facts {};
  if (::fstatfs(static_cast<int>(handle_), &facts) != 0 || facts.f_type != kFuse) return true;
  const int listing = ::openat(static_cast<int>(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return true;
  DIR* folder = ::fdopendir(listing);
  if (folder == nullptr) {
    ::close(listing);
    return true;
  }
  bool listed = false;
  while (const dirent* entry = ::readdir(folder))
    if (name == entry->d_name) listed = true;
  ::closedir(folder);
  return listed;
}

void Folder::CheckReplaceable(const std::string& name) const {
  try {
    const int fd =
        OpenRegularAt(static_cast<int>(handle_), name, PathOf(name), O_WRONLY | O_NOFOLLOW);
    ::close(fd);
  } catch (const EInOutError& error) {
    // Nothing at the name, or a symbolic link, which is replaced unopened.
    if (error.code() != ENOENT && error.code() != ELOOP) throw;
  }
}

Replacement::Replacement(const std::string& target, const std::string& shown)
    : target_(target), shown_(shown) {
  Open();
}

Replacement::Replacement(const Folder& folder, const std::string& name)
    : folder_(folder.handle_), target_(name), shown_(folder.PathOf(name)) {
  Open();
}

void Replacement::Open() {
  const int dir = FolderHandle(folder_);
  // A file without a name, in the target's folder, where the system offers
  // one.
  const int fd = ::openat(dir, path_rules::FolderPart(target_).c_str(),
                          O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    file_ = File(fd, shown_);
    // A file made in a held folder is flushed with the folder's file system
    // when the work is done (Folder::Flush): unpacking four files of
    // 128 MiB took 0.83 and 0.72 of `tar -xf && sync -f` so, against 1.00
    // and 0.85 without it (two runs each).
    file_.sent_ahead_ = folder_ >= 0;
    return;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Raise(errno, shown_);
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    std::string name = TemporaryNameBeside(target_, random);
    const StopSignalsHeld held;
    const int named = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (named >= 0) {
      file_ = File(named, shown_);
      file_.sent_ahead_ = folder_ >= 0;
      temporary_ = std::move(name);
      partial_file::Mark(folder_, temporary_);
      return;
    }
    if (errno != EEXIST || attempt == 100) Raise(errno, shown_);
  }
}

Replacement::~Replacement() {
  if (committed_) return;
  file_ = File();
  if (!temporary_.empty()) {
    (void)::unlinkat(FolderHandle(folder_), temporary_.c_str(), 0);
    partial_file::Unmark();
  }
}

void Replacement::KeepAttributesOfTarget(bool with_special_bits) {
  const int dir = FolderHandle(folder_);
  const int old = ::openat(dir, target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (old < 0) return;
  struct stat st {};
  const bool regular = ::fstat(old, &st) == 0 && S_ISREG(st.st_mode);
  const std::string acl = regular ? AccessAclOf(old, folder_ < 0 ? target_ : std::string()) : "";
  ::close(old);
  if (!regular) return;
  file_.WriteBehind();
  const int fd = static_cast<int>(file_.handle_);
  // Owner and group first, since changing them may clear the set-user-ID and
  // set-group-ID bits. Who may not give the file away may still give it one
  // of their own groups.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0)
    (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  const mode_t mode = st.st_mode & (with_special_bits ? 07777 : 0777);
  if (acl.empty()) {
    // An ACL that the new file took from its folder would grant more.
    (void)::fremovexattr(fd, kAccessAcl);
    (void)::fchmod(fd, mode);
    return;
  }
  // The ACL is set last, since a change of mode rewrites its mask; until
  // then, and where the file system refuses it, the group bits grant no more
  // than the owning group was granted.
  (void)::fchmod(fd, NarrowedMode(mode, acl));
  (void)::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0);
}

void Replacement::FlushIfReplacing() {
  struct stat existing {};
  if (::fstatat(FolderHandle(folder_), target_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
    return;
  if (::fdatasync(static_cast<int>(file_.handle_)) != 0) Raise(errno, shown_);
}

bool Replacement::TakeFreeName() {
  // A file known to replace one need not try.
  if (!temporary_.empty() || file_.write_behind_) return false;
  return LinkNameless(static_cast<int>(file_.handle_), FolderHandle(folder_), target_) == 0;
}

void Replacement::GiveName() {
  if (!temporary_.empty()) return;
  // The file without a name gets a hidden one beside the target, which is
  // then renamed over the target: a name cannot be given to it over an
  // existing file.
  const int dir = FolderHandle(folder_);
  const int fd = static_cast<int>(file_.handle_);
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    std::string name = TemporaryNameBeside(target_, random);
    const StopSignalsHeld held;
    if (LinkNameless(fd, dir, name) == 0) {
      temporary_ = std::move(name);
      partial_file::Mark(folder_, temporary_);
      return;
    }
    if (errno != EEXIST || attempt == 100) Raise(errno, shown_);
  }
}

void Replacement::Commit() {
  // The data is on the disk before a name leads to it, and the name is on the
  // disk before this returns, so that a crash leaves an existing target as it
  // was or wholly replaced, and a new target whole once it is reported done:
  // ext4 starts writeback when a file is renamed over another, XFS does not
  // and may keep the data in memory for minutes after the rename is in its
  // journal.
  const int dir = FolderHandle(folder_);
  if (::fdatasync(static_cast<int>(file_.handle_)) != 0) Raise(errno, shown_);
  // Where the name is free, the file takes it at once; where anything stands
  // there, the link fails and the file is renamed over it.
  if (TakeFreeName()) {
    try {
      file_.Close();
      SyncFolder(dir, path_rules::FolderPart(target_), shown_);
    } catch (const EInOutError&) {
      (void)::unlinkat(dir, target_.c_str(), 0);
      throw;
    }
    committed_ = true;
    return;
  }
  GiveName();
  file_.Close();
  if (::renameat(dir, temporary_.c_str(), dir, target_.c_str()) != 0) Raise(errno, shown_);
  committed_ = true;
  partial_file::Unmark();
  SyncFolder(dir, path_rules::FolderPart(target_), shown_);
}

void Replacement::CommitAsItIs() {
  std::exception_ptr close_failure;
  const bool named = TakeFreeName();
  if (!named) {
    try {
      FlushIfReplacing();
    } catch (const EInOutError&) {
      close_failure = std::current_exception();
    }
    GiveName();
  }
  try {
    file_.Close();
  } catch (const EInOutError&) {
    if (!close_failure) close_failure = std::current_exception();
  }
  if (!named) {
    const int dir = FolderHandle(folder_);
    if (::renameat(dir, temporary_.c_str(), dir, target_.c_str()) != 0) Raise(errno, shown_);
    partial_file::Unmark();
  }
  committed_ = true;
  if (close_failure) std::rethrow_exception(close_failure);
}

Replacement::Claim Replacement::ClaimNameAsItIs(const std::string& name) {
  const std::string beside = target_.substr(0, path_rules::FinalComponentStart(target_)) + name;
  const std::string shown = shown_.substr(0, path_rules::FinalComponentStart(shown_)) + name;
  const int error = NameWithoutReplacing(static_cast<int>(file_.handle_), FolderHandle(folder_),
                                         temporary_, beside);
  if (error == EEXIST) return Claim::kTaken;
  if (error == ENAMETOOLONG) return Claim::kTooLong;
  if (error != 0) Raise(error, shown);
  committed_ = true;
  if (!temporary_.empty()) partial_file::Unmark();
  file_.path_ = shown;
  file_.Close();
  return Claim::kClaimed;
}

std::string IdentityOf(const std::string& path) {
  struct stat st {};
  if (FreshStat(AT_FDCWD, path.c_str(), 0, st) != 0) return {};
  return StatIdentity(st);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string ResolveLinks(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

void CheckWritable(const std::string& path, const std::string& shown) {
  const int fd = OpenRegularAt(AT_FDCWD, path, shown, O_WRONLY);
  ::close(fd);
}

void RaiseRefusedRead(const std::string& path) {
  Raise(EINVAL, path);
}

EInOutError FileFailure(int code, const std::string& path) {
  return FailureOf(code, path);
}

EInOutError FolderFailure(int code, const std::string& path) {
  // A missing folder is a folder on the path that does not exist.
  if (code == ENOENT) return EInOutError("Invalid filename", code, path);
  return FailureOf(code, path);
}

namespace {

int DuplicateOf(int fd, const std::string& shown) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) Raise(errno, shown);
  return own;
}

}  // namespace

File File::StandardInput(const std::string& shown) {
  return File(DuplicateOf(STDIN_FILENO, shown), shown);
}

File File::StandardOutput(const std::string& shown) {
  return File(DuplicateOf(STDOUT_FILENO, shown), shown);
}

}  // namespace tarvok::io
