// The drag copies' folders on POSIX systems. A folder is held by an flock on
// its ".lock" file, which the system drops however the program ends; the
// lock is taken on a file of another name and renamed into place, so that no
// other program's sweep ever finds a ".lock" that is not held yet.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/errors.h"
#include "ui/qt/drag_copies.h"

namespace tarvok::ui {
namespace {

constexpr const char* kPrefix = "drag-";
constexpr const char* kLockName = ".lock";

[[noreturn]] void ThrowIoError(int code, const std::string& path) {
  throw EInOutError("I/O error " + std::to_string(code), code, path);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* user = ::getpwuid(::getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// Makes `path` as a folder of mode `mode` unless it exists.
void MakeFolder(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) ThrowIoError(errno, path);
}

}  // namespace

std::string TarvokCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // The XDG Base Directory rules ignore a relative XDG_CACHE_HOME.
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/tarvok";
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.cache/tarvok";
}

void RemoveStaleDragCopies(const std::string& cache_folder) {
  std::error_code error;
  std::vector<std::filesystem::path> stale;
  for (auto it = std::filesystem::directory_iterator(cache_folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kPrefix, 0) == 0 && it->is_directory(error) && !it->is_symlink(error))
      stale.push_back(it->path());
  }
  for (const std::filesystem::path& folder : stale) {
    const std::string lock_path = (folder / kLockName).string();
    const int lock = ::open(lock_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // No lock file: a folder being made right now, never a stale one.
    if (lock < 0) continue;
    // Held: its program runs.
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(folder, error);
    ::close(lock);
  }
}

DragCopies::DragCopies(const std::string& cache_folder) {
  if (cache_folder.empty()) ThrowIoError(ENOENT, cache_folder);
  // The cache folder's own parent (~/.cache) may be missing on a new account.
  const std::filesystem::path parent = std::filesystem::path(cache_folder).parent_path();
  std::error_code error;
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  MakeFolder(cache_folder, 0700);
  std::string folder = cache_folder + "/" + kPrefix + "XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) ThrowIoError(errno, cache_folder);
  const std::string taking = folder + "/.lock-taking";
  const int lock = ::open(taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0 ||
      ::rename(taking.c_str(), (folder + "/" + kLockName).c_str()) != 0) {
    const int code = errno;
    if (lock >= 0) ::close(lock);
    std::filesystem::remove_all(folder, error);
    ThrowIoError(code, folder);
  }
  path_ = folder;
  lock_ = lock;
}

DragCopies::~DragCopies() {
  Remove();
}

std::string DragCopies::NewFolder() {
  if (lock_ < 0) ThrowIoError(ENOENT, path_);
  const std::string folder = path_ + "/" + std::to_string(++made_);
  if (::mkdir(folder.c_str(), 0700) != 0) ThrowIoError(errno, folder);
  return folder;
}

void DragCopies::Remove() noexcept {
  if (lock_ < 0) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  // Unlocked only once gone, so that no sweep meets it half removed.
  ::close(lock_);
  lock_ = -1;
}

}  // namespace tarvok::ui
