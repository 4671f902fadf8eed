// The batch commands' file-system needs on Windows, through the wide file
// functions, with paths in UTF-8 inside the program and in their long form
// where they are long. Names join folders as the engine reads paths
// (path_rules).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/path_rules.h"
#include "engine/wide_text_windows.h"
#include "ui/batch_files.h"

namespace tarvok::ui::batch_files {
namespace {

[[noreturn]] void RaiseLast(const std::string& path) {
  throw io::FolderFailure(static_cast<int>(::GetLastError()), path);
}

std::wstring W(const std::string& path) {
  return wide::LongPath(path);
}

bool NotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool NameTaken(DWORD error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

}  // namespace

std::string Join(const std::string& folder, const std::string& name) {
  // A folder that ends in a separator ("C:\", "C:") takes the name as it is.
  if (folder.empty() || path_rules::FinalComponentStart(folder) == folder.size())
    return folder + name;
  return folder + "\\" + name;
}

bool Exists(const std::string& path) {
  if (::GetFileAttributesW(W(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = ::GetLastError();
  // A name the system refuses is held by nothing, and so would be every name
  // made from it: the search for a free one would never end. Its failure
  // names it and says why.
  if (error == ERROR_INVALID_NAME || error == ERROR_FILENAME_EXCED_RANGE) RaiseLast(path);
  return !NotFound(error);
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(W(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string Absolute(const std::string& path) {
  const std::wstring wide_path = wide::Wide(path);
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetFullPathNameW(wide_path.c_str(), static_cast<DWORD>(buffer.size()),
                                            buffer.data(), nullptr);
    if (length == 0) RaiseLast(path);
    if (length < buffer.size()) return wide::Narrow(std::wstring_view(buffer.data(), length));
    buffer.resize(length);
  }
}

bool MakeNewFolder(const std::string& path) {
  if (::CreateDirectoryW(W(path).c_str(), nullptr)) return true;
  if (NameTaken(::GetLastError())) return false;
  RaiseLast(path);
}

bool MakeNewFile(const std::string& path) {
  // CREATE_NEW claims the name only when nothing has it.
  const HANDLE file = ::CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (NameTaken(::GetLastError())) return false;
    RaiseLast(path);
  }
  ::CloseHandle(file);
  return true;
}

bool MoveToFreeName(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces what has the
  // name; written through, it is on the disk when the call returns.
  if (::MoveFileExW(W(from).c_str(), W(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  if (NameTaken(::GetLastError())) return false;
  RaiseLast(to);
}

void SetHidden(const std::string& path, bool hidden) noexcept {
  const DWORD attributes = ::GetFileAttributesW(W(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const DWORD wanted =
      hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN};
  ::SetFileAttributesW(W(path).c_str(), wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL);
}

HeldRecord MakeRecord(const std::string& records_folder, const std::string& staging) {
  // Open, shared with no one, while its program runs: no sweep can open it
  // then.
  static unsigned long long counter = 0;
  const unsigned long long seed = ::GetTickCount64() ^ (ULONGLONG{::GetCurrentProcessId()} << 32);
  for (;;) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%08llx",
                  (seed + ++counter * 0x9E3779B9ULL) & 0xFFFFFFFFULL);
    const std::string path = Join(records_folder, std::string(kRecordPrefix) + suffix);
    const HANDLE file = ::CreateFileW(W(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (NameTaken(::GetLastError())) continue;
      RaiseLast(path);
    }
    DWORD written = 0;
    if (!::WriteFile(file, staging.data(), static_cast<DWORD>(staging.size()), &written, nullptr) ||
        written != staging.size()) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(file);
      ::DeleteFileW(W(path).c_str());
      throw io::FolderFailure(static_cast<int>(error), path);
    }
    return HeldRecord{path, reinterpret_cast<std::intptr_t>(file)};
  }
}

void DropRecord(HeldRecord& record) noexcept {
  if (record.lock == -1) return;
  // Deleted once the handle closes.
  FILE_DISPOSITION_INFO gone{TRUE};
  const HANDLE file = reinterpret_cast<HANDLE>(record.lock);
  ::SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
  ::CloseHandle(file);
  record.lock = -1;
}

void RemoveStaleStaging(const std::string& records_folder) noexcept {
  try {
    std::vector<std::string> records;
    WIN32_FIND_DATAW found;
    const HANDLE search =
        ::FindFirstFileW(W(Join(records_folder, std::string(kRecordPrefix) + "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        records.push_back(Join(records_folder, wide::Narrow(found.cFileName)));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const std::string& record : records) {
      // Held by its running program: a sharing violation.
      const HANDLE file = ::CreateFileW(W(record).c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (file == INVALID_HANDLE_VALUE) continue;
      char named[4096];
      DWORD got = 0;
      if (::ReadFile(file, named, sizeof named, &got, nullptr) && got > 0 && got < sizeof named) {
        const std::string staging(named, got);
        const DWORD attributes = ::GetFileAttributesW(W(staging).c_str());
        if (path_rules::FinalComponent(staging).rfind(kStagingPrefix, 0) == 0 &&
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
          RemoveQuietly(staging);
      }
      ::CloseHandle(file);
    }
  } catch (...) {
    // No memory left for a name: what stays is left for the next start.
  }
}

void RemoveQuietly(const std::string& path) noexcept {
  const auto remove_file = [](const std::string& file) {
    if (!::DeleteFileW(W(file).c_str()) && ::GetLastError() == ERROR_ACCESS_DENIED) {
      // A read-only file is deleted once it is no longer read-only.
      ::SetFileAttributesW(W(file).c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(W(file).c_str());
    }
  };
  try {
    const DWORD attributes = ::GetFileAttributesW(W(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      remove_file(path);
      return;
    }
    // The folder holds the files a command wrote, no folders.
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(W(Join(path, "*")).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = wide::Narrow(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) remove_file(Join(path, name));
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryW(W(path).c_str());
  } catch (...) {
    // No memory left for a name: what stays is passed over.
  }
}

}  // namespace tarvok::ui::batch_files
