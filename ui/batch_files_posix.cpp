// The batch commands' file-system needs on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/path_rules.h"
#include "ui/batch_files.h"

namespace tarvok::ui::batch_files {

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

std::string WorkingFolder() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) throw io::FolderFailure(errno, ".");
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// "/" followed by the components, each after a "/".
std::string Joined(const std::vector<std::string>& components) {
  if (components.empty()) return "/";
  std::string path;
  for (const std::string& component : components) path += "/" + component;
  return path;
}

std::vector<std::string> ComponentsOf(const std::string& path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (!component.empty() && component != ".") components.push_back(component);
    start = end + 1;
  }
  return components;
}

}  // namespace

std::string Absolute(const std::string& path) {
  const std::string whole = !path.empty() && path[0] == '/' ? path : WorkingFolder() + "/" + path;
  std::vector<std::string> kept;
  for (std::string& component : ComponentsOf(whole)) {
    if (component != "..") {
      kept.push_back(std::move(component));
      continue;
    }
    // The folder so far as it really is, then its parent; where it cannot
    // be resolved (it is missing), the name before is dropped as written.
    if (char* real = ::realpath(Joined(kept).c_str(), nullptr)) {
      kept = ComponentsOf(real);
      std::free(real);
    }
    if (!kept.empty()) kept.pop_back();
  }
  return Joined(kept);
}

bool MakeNewFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) return false;
  throw io::FolderFailure(errno, path);
}

bool MakeNewFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw io::FolderFailure(errno, path);
  }
  ::close(fd);
  return true;
}

namespace {

// Makes the folder entries of `folder` durable.
void FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw io::FolderFailure(errno, folder);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) throw io::FileFailure(error, folder);
}

// Moves every entry of the folder `from` into the new, empty folder `to`,
// then removes `from`.
void MoveFolderContents(const std::string& from, const std::string& to) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(from.c_str());
  if (listing == nullptr) throw io::FolderFailure(errno, from);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : names)
    if (::rename(Join(from, name).c_str(), Join(to, name).c_str()) != 0)
      throw io::FolderFailure(errno, Join(to, name));
  if (::rmdir(from.c_str()) != 0) throw io::FolderFailure(errno, from);
}

bool MoveUnflushed(const std::string& from, const std::string& to) {
  // The name is claimed in one step, never looked up and then taken: a rename
  // told not to replace; where the file system cannot be told (FUSE), a hard
  // link, which never replaces, and the old name goes; without hard links
  // (FAT, exFAT), an empty file or folder made under the name claims it, and
  // what is moved is renamed over it.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) throw io::FolderFailure(errno, to);
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) throw io::FolderFailure(errno, to);
  const bool folder = IsFolder(from);
  if (!(folder ? MakeNewFolder(to) : MakeNewFile(to))) return false;
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  const int error = errno;
  // Some file systems (FAT through FUSE) rename no folder over an empty one:
  // what the folder holds moves into the one that claimed the name instead.
  if (folder && (error == EPERM || error == EEXIST || error == ENOTEMPTY || error == EISDIR)) {
    MoveFolderContents(from, to);
    return true;
  }
  if (folder)
    ::rmdir(to.c_str());
  else
    ::unlink(to.c_str());
  throw io::FolderFailure(error, to);
}

}  // namespace

bool MoveToFreeName(const std::string& from, const std::string& to) {
  if (!MoveUnflushed(from, to)) return false;
  FlushFolder(path_rules::FolderPart(to));
  return true;
}

void SetHidden(const std::string&, bool) noexcept {
  // The leading dot hides it.
}

HeldRecord MakeRecord(const std::string& records_folder, const std::string& staging) {
  // Locked under a name that no sweep looks at, then renamed into place, so
  // that no sweep finds a record that is not held yet.
  std::string taking = records_folder + "/.taking-XXXXXX";
  const int fd = ::mkostemp(taking.data(), O_CLOEXEC);
  if (fd < 0) throw io::FolderFailure(errno, records_folder);
  const std::string name = kRecordPrefix + taking.substr(taking.size() - 6);
  const std::string path = records_folder + "/" + name;
  if (::flock(fd, LOCK_EX) != 0 ||
      ::write(fd, staging.data(), staging.size()) != static_cast<ssize_t>(staging.size()) ||
      ::rename(taking.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(taking.c_str());
    throw io::FileFailure(error, path);
  }
  return HeldRecord{path, fd};
}

void DropRecord(HeldRecord& record) noexcept {
  if (record.lock < 0) return;
  // Removed while still held, so that no sweep reads it meanwhile.
  ::unlink(record.path.c_str());
  ::close(static_cast<int>(record.lock));
  record.lock = -1;
}

void RemoveStaleStaging(const std::string& records_folder) noexcept {
  DIR* folder = ::opendir(records_folder.c_str());
  if (folder == nullptr) return;
  std::vector<std::string> records;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.rfind(kRecordPrefix, 0) == 0) records.push_back(records_folder + "/" + name);
  }
  ::closedir(folder);
  for (const std::string& record : records) {
    const int fd = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    // Held: its program runs.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    char named[PATH_MAX];
    const ssize_t got = ::read(fd, named, sizeof named);
    if (got > 0 && got < static_cast<ssize_t>(sizeof named)) {
      const std::string staging(named, static_cast<std::size_t>(got));
      struct stat st {};
      if (staging[0] == '/' && path_rules::FinalComponent(staging).rfind(kStagingPrefix, 0) == 0 &&
          ::lstat(staging.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveQuietly(staging);
    }
    ::unlink(record.c_str());
    ::close(fd);
  }
}

void RemoveQuietly(const std::string& path) noexcept {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  // The folder holds the files a command wrote, no folders.
  if (DIR* folder = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") ::unlink((path + "/" + name).c_str());
    }
    ::closedir(folder);
  }
  ::rmdir(path.c_str());
}

}  // namespace tarvok::ui::batch_files
