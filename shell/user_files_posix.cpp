// The user's files on POSIX systems.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/path_rules.h"
#include "shell/user_files.h"

namespace tarvok::shell {
namespace {

std::string Failure(const std::string& what, const std::string& path, int error) {
  return "cannot " + what + " '" + path + "' (" + std::strerror(error) + ")";
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = ::getpwuid(::getuid());
  if (entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return "/";
}

// An XDG base folder: the variable's value when it is an absolute path,
// otherwise the default below the home folder.
std::string BaseFolder(const char* variable, const char* below_home) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  std::string home = HomeFolder();
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return (home == "/" ? std::string() : home) + "/" + below_home;
}

// Creates the folder and every missing folder above it.
std::string MakeFolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Failure("create the folder", folder, ENOTDIR);
  }
  if (errno != ENOENT) return Failure("reach the folder", folder, errno);
  const std::string parent = path_rules::FolderPart(folder);
  if (parent != folder) {
    std::string failure = MakeFolders(parent);
    if (!failure.empty()) return failure;
  }
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    return Failure("create the folder", folder, errno);
  return {};
}

// Writes all of `content` to the descriptor.
bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

UserFolders UserBaseFolders() {
  UserFolders folders{BaseFolder("XDG_DATA_HOME", ".local/share"),
                      BaseFolder("XDG_CONFIG_HOME", ".config")};
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  const std::string list = dirs && *dirs ? dirs : "/etc/xdg";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    // Relative entries are to be ignored.
    if (end > start && list[start] == '/')
      folders.config_dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

std::string ReadUserFile(const std::string& path, std::optional<std::string>& content) {
  content.reset();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A file in place of a folder on the path: no such file either.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return Failure("read", path, errno);
  }
  std::string text;
  char block[8192];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return Failure("read", path, error);
    }
    if (got == 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  content = std::move(text);
  return {};
}

std::string ReplaceUserFile(const std::string& given_path, const std::string& content,
                            bool executable) {
  // A file that is a symbolic link (a kept dotfile) is replaced where it lies.
  std::string path = given_path;
  if (char* real = ::realpath(given_path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  std::string failure = MakeFolders(path_rules::FolderPart(path));
  if (!failure.empty()) return failure;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Failure("create a file beside", path, errno);
  // mkostemp makes the file 0600. A file the user had keeps its mode, and
  // its owner and group as far as this user may set them; a new desktop
  // file is readable by everyone.
  struct stat old {};
  const bool existed = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  mode_t mode = 0;
  if (existed) {
    mode = old.st_mode & 07777;
    // Best effort: a user may give a file only a group of the user's own.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = (executable ? 0755 : 0644) & ~mask;
  }
  if (executable) mode |= S_IXUSR;
  bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, content);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return Failure("write", path, error);
  }
  return {};
}

std::string CheckChangeable(const std::string& given_path) {
  struct stat st {};
  if (::lstat(given_path.c_str(), &st) != 0) return {};
  std::string path = given_path;
  if (char* real = ::realpath(given_path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  // Replacing or removing a file changes its folder.
  if (::faccessat(AT_FDCWD, path_rules::FolderPart(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return Failure("change", given_path, errno);
  return {};
}

std::string RemoveUserFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Failure("remove", path, errno);
  return {};
}

void RemoveFolderIfEmpty(const std::string& path) {
  ::rmdir(path.c_str());
}

}  // namespace tarvok::shell
