#include <windows.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/wide_text_windows.h"
#include "ui/win32/entry_copies.h"

namespace tarvok::ui::win32 {
namespace {

constexpr const char* kPrefix = "drag-";
constexpr const char* kLockName = ".lock";

// A path for the wide file functions, in its long form where it is long.
std::wstring W(const std::string& path) {
  return wide::LongPath(path);
}

[[noreturn]] void ThrowIoError(DWORD code, const std::string& path) {
  throw EInOutError("I/O error " + std::to_string(code), static_cast<int>(code), path);
}

void MakeFolder(const std::string& path) {
  if (!::CreateDirectoryW(W(path).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    ThrowIoError(::GetLastError(), path);
}

// Removes what a folder holds, read-only copies too, except the entry named
// `keep`; what cannot go (a file another program has open) stays. Links
// are removed, never followed. True when nothing but `keep` is left.
bool RemoveContents(const std::string& path, const std::string& keep = {}) {
  bool emptied = true;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(W(path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  do {
    const std::string name = wide::Narrow(found.cFileName);
    if (name == "." || name == ".." || name == keep) continue;
    const std::string inner = path + "\\" + name;
    const DWORD attributes = found.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_READONLY)
      ::SetFileAttributesW(W(inner).c_str(),
                           attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    bool gone = false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      gone = RemoveContents(inner) && ::RemoveDirectoryW(W(inner).c_str());
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      gone = ::RemoveDirectoryW(W(inner).c_str());
    else
      gone = ::DeleteFileW(W(inner).c_str());
    emptied = emptied && gone;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return emptied;
}

void RemoveTree(const std::string& path) {
  RemoveContents(path);
  ::RemoveDirectoryW(W(path).c_str());
}

}  // namespace

std::string TarvokTempFolder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return {};
  std::string folder = wide::Narrow(std::wstring_view(temp, length));
  if (folder.back() != '\\') folder += '\\';
  return folder + "Tarvok";
}

void RemoveStaleEntryCopies(const std::string& temp_folder) {
  std::vector<std::string> stale;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(W(temp_folder + "\\" + kPrefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      stale.push_back(temp_folder + "\\" + wide::Narrow(found.cFileName));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::string& folder : stale) {
    // A held lock cannot be opened (it is shared with no one), and this
    // sweep holds it alike while it clears the folder. A folder without one
    // is being made right now, never a stale one.
    const std::string lock_path = folder + "\\" + kLockName;
    const HANDLE lock = ::CreateFileW(W(lock_path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock == INVALID_HANDLE_VALUE) continue;
    const bool emptied = RemoveContents(folder, kLockName);
    ::CloseHandle(lock);
    // What another program still has open waits for a later sweep.
    if (emptied && ::DeleteFileW(W(lock_path).c_str())) ::RemoveDirectoryW(W(folder).c_str());
  }
}

EntryCopies::EntryCopies(const std::string& temp_folder) {
  if (temp_folder.empty()) ThrowIoError(ERROR_PATH_NOT_FOUND, temp_folder);
  MakeFolder(temp_folder);
  for (int attempt = 0;; ++attempt) {
    char name[16];
    wsprintfA(name, "%08lx",
              static_cast<unsigned long>(::GetTickCount() ^ ::GetCurrentProcessId() ^
                                         (static_cast<unsigned long>(attempt) << 20)));
    const std::string folder = temp_folder + "\\" + kPrefix + name;
    if (::CreateDirectoryW(W(folder).c_str(), nullptr)) {
      path_ = folder;
      break;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100)
      ThrowIoError(::GetLastError(), folder);
  }
  // Made and held in one step, shared with no one: no sweep ever finds a
  // ".lock" that is not held yet.
  const std::string lock_path = path_ + "\\" + kLockName;
  const HANDLE lock = ::CreateFileW(W(lock_path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    RemoveTree(path_);
    ThrowIoError(code, lock_path);
  }
  lock_ = lock;
}

EntryCopies::~EntryCopies() {
  const bool emptied = RemoveContents(path_, kLockName);
  ::CloseHandle(static_cast<HANDLE>(lock_));
  // A copy that another program has open stays, and so does the lock, no
  // longer held: the next sweep takes them.
  if (emptied && ::DeleteFileW(W(path_ + "\\" + kLockName).c_str()))
    ::RemoveDirectoryW(W(path_).c_str());
}

std::string EntryCopies::NewFolder() {
  const std::string folder = path_ + "\\" + std::to_string(++made_);
  if (!::CreateDirectoryW(W(folder).c_str(), nullptr)) ThrowIoError(::GetLastError(), folder);
  return folder;
}

void MakeReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(W(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !::SetFileAttributesW(W(path).c_str(), attributes | FILE_ATTRIBUTE_READONLY))
    ThrowIoError(::GetLastError(), path);
}

}  // namespace tarvok::ui::win32
