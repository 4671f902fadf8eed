// The batch commands' file-system needs on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "engine/file_io.h"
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

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) throw io::FolderFailure(errno, ".");
    buffer.resize(buffer.size() * 2);
  }
  const std::string folder = buffer.data();
  return (folder == "/" ? "" : folder) + "/" + path;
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

std::string MakeHiddenFolderIn(const std::string& folder) {
  std::string path = folder + "/.tarvok-XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) throw io::FolderFailure(errno, folder);
  return path;
}

bool MoveToFreeName(const std::string& from, const std::string& to) {
  // The name is claimed in one step, never looked up and then taken: a rename
  // told not to replace; where the file system cannot be told (FUSE), a hard
  // link, which never replaces, and the old name goes; without hard links
  // (FAT, exFAT), an empty file made with O_EXCL claims the name and the file
  // is renamed over it.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) throw io::FolderFailure(errno, to);
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) throw io::FolderFailure(errno, to);
  if (!MakeNewFile(to)) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    throw io::FolderFailure(error, to);
  }
  return true;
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
