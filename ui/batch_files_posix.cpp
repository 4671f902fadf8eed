// The batch commands' file-system needs on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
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

std::string MakeHiddenFolderIn(const std::string& folder) {
  std::string path = folder + "/.tarvok-XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) throw io::FolderFailure(errno, folder);
  return path;
}

bool MoveToFreeName(const std::string& from, const std::string& to) {
  // A hard link never replaces what has the name; then the old name goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) throw io::FolderFailure(errno, to);
  // A file system without hard links: the name is checked, then taken.
  if (Exists(to)) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) throw io::FolderFailure(errno, to);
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
