// File access on Windows, through the wide file functions: paths are UTF-8
// inside the program and go to the system in their long form where they are
// long (wide::LongPath). Files are shared
// for reading and writing with other processes; files opened only for reading
// may also be renamed or deleted by others meanwhile.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/partial_file.h"
#include "engine/path_rules.h"
#include "engine/wide_text_windows.h"

namespace tarvok::io {
namespace {

constexpr std::size_t kCopyBlock = std::size_t{1} << 20;
// The most one ReadFile or WriteFile call is asked for.
constexpr DWORD kCallLimit = DWORD{1} << 30;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}
std::intptr_t AsInt(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

EInOutError FailureOf(DWORD error, const std::string& path) {
  const int code = static_cast<int>(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return EInOutError("File not found", code, path);
    case ERROR_PATH_NOT_FOUND:
      return EInOutError("Invalid filename", code, path);
    case ERROR_TOO_MANY_OPEN_FILES:
      return EInOutError("Too many open files", code, path);
    case ERROR_ACCESS_DENIED:
      // Also what opening a folder as a file gives.
      return EInOutError("File access denied", code, path);
    default:
      return EInOutError("I/O error " + std::to_string(code), code, path);
  }
}

[[noreturn]] void Raise(DWORD error, const std::string& path) {
  throw FailureOf(error, path);
}

[[noreturn]] void RaiseLast(const std::string& path) {
  Raise(::GetLastError(), path);
}

// Opens with CreateFileW and insists on a file on a disk. A folder cannot be
// opened so at all; a device (CON, NUL, COM1, ...) or a pipe fails as an
// operation the device does not support.
HANDLE OpenRegular(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  const HANDLE handle = ::CreateFileW(wide::LongPath(path).c_str(), access, share, nullptr,
                                      disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseLast(path);
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    Raise(ERROR_INVALID_FUNCTION, path);
  }
  return handle;
}

// Whether an open file is a reparse point (a symbolic link, a junction)
// itself, as opened with FILE_FLAG_OPEN_REPARSE_POINT.
bool IsReparsePoint(HANDLE handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    Raise(error, path);
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string HandleIdentity(HANDLE handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) RaiseLast(path);
  char volume[16], index[24], written[24];
  std::snprintf(volume, sizeof volume, "%08lx", info.dwVolumeSerialNumber);
  std::snprintf(index, sizeof index, "%08lx%08lx", info.nFileIndexHigh, info.nFileIndexLow);
  std::snprintf(written, sizeof written, "%08lx%08lx", info.ftLastWriteTime.dwHighDateTime,
                info.ftLastWriteTime.dwLowDateTime);
  const std::uint64_t size =
      static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  return IdentityText(volume, index, size, written);
}

// The identity of the file at `path` (as File::Identity), or empty when there
// is none. No access is asked: enough to read the file's information, also of
// a file that others hold open. `flags` are those of the open.
std::string IdentityAt(const std::string& path, DWORD flags) {
  const HANDLE handle = ::CreateFileW(wide::LongPath(path).c_str(), 0, kShareAll, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::string identity;
  try {
    identity = HandleIdentity(handle, path);
  } catch (const EInOutError&) {
  }
  ::CloseHandle(handle);
  return identity;
}

std::uint64_t Position(HANDLE handle, const std::string& path) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) RaiseLast(path);
  return static_cast<std::uint64_t>(position.QuadPart);
}

void SeekTo(HANDLE handle, std::uint64_t position, const std::string& path) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!::SetFilePointerEx(handle, to, nullptr, FILE_BEGIN)) RaiseLast(path);
}

}  // namespace

File File::OpenRead(const std::string& path, FileFacts* facts) {
  File file(AsInt(OpenRegular(path, GENERIC_READ, kShareAll, OPEN_EXISTING)), path);
  if (facts) {
    facts->size = file.Size();
    facts->identity = file.Identity();
  }
  return file;
}

// A named pipe (\\.\pipe\...) or a character device (CON) is read as a
// stream; ReadFile waits for a pipe's writer.
File File::OpenSequential(const std::string& path) {
  const HANDLE handle = ::CreateFileW(wide::LongPath(path).c_str(), GENERIC_READ, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseLast(path);
  const DWORD type = ::GetFileType(handle);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE && type != FILE_TYPE_CHAR) {
    ::CloseHandle(handle);
    Raise(ERROR_INVALID_FUNCTION, path);
  }
  return File(AsInt(handle), path);
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

void File::Written(std::size_t) {}

std::size_t File::MoveFromStream(File& stream, std::size_t n) {
  thread_local std::vector<char> block(kCopyBlock);
  const std::size_t got = stream.ReadSome(block.data(), std::min(n, block.size()));
  WriteAll(block.data(), got);
  return got;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) ::CloseHandle(AsHandle(handle_));
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = -1;
  }
  return *this;
}

File::~File() {
  if (is_open()) ::CloseHandle(AsHandle(handle_));
}

bool File::is_open() const {
  return handle_ != -1;
}

std::uint64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(AsHandle(handle_), &size)) RaiseLast(path_);
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool File::IsStream() const {
  return ::GetFileType(AsHandle(handle_)) != FILE_TYPE_DISK;
}

std::string File::Identity() const {
  // A pipe or a console has no file identity; its handle value stands for
  // it, in a form no file's identity takes.
  if (::GetFileType(AsHandle(handle_)) != FILE_TYPE_DISK)
    return "stream:" + std::to_string(handle_);
  return HandleIdentity(AsHandle(handle_), path_);
}

std::size_t File::ReadSome(void* buffer, std::size_t n) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, kCallLimit));
  if (!::ReadFile(AsHandle(handle_), buffer, want, &got, nullptr)) {
    const DWORD error = ::GetLastError();
    // A pipe whose writer is gone ends there.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    Raise(error, path_);
  }
  return got;
}

void File::WriteAll(const void* data, std::size_t n) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, kCallLimit));
    DWORD put = 0;
    if (!::WriteFile(AsHandle(handle_), bytes, want, &put, nullptr)) RaiseLast(path_);
    if (put < want) throw EInOutError("Disk full", 0, path_);
    bytes += put;
    n -= put;
  }
}

void File::Seek(std::uint64_t position) {
  SeekTo(AsHandle(handle_), position, path_);
}

void File::Truncate() {
  Seek(0);
  if (!::SetEndOfFile(AsHandle(handle_))) RaiseLast(path_);
}

std::size_t File::CopyFrom(File& source, std::uint64_t source_offset, std::size_t n,
                           std::string_view lead) {
  WriteAll(lead.data(), lead.size());
  // Reads at the offset without moving the source's own position, which its
  // reader relies on.
  const HANDLE in = AsHandle(source.handle_);
  const std::uint64_t kept = Position(in, source.path_);
  std::vector<char> block(std::min(n, kCopyBlock));
  std::size_t done = 0;
  SeekTo(in, source_offset, source.path_);
  while (done < n) {
    const std::size_t got = source.ReadSome(block.data(), std::min(n - done, block.size()));
    if (got == 0) break;
    WriteAll(block.data(), got);
    done += got;
  }
  SeekTo(in, kept, source.path_);
  return done;
}

void File::Close() {
  if (!is_open()) return;
  const HANDLE handle = AsHandle(handle_);
  handle_ = -1;
  if (!::CloseHandle(handle)) RaiseLast(path_);
}

// Windows files are made by their whole path; the folder is checked once, when
// it is opened.
Folder Folder::Open(const std::string& path) {
  if (!path.empty()) {
    const DWORD attributes = ::GetFileAttributesW(wide::LongPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      throw FolderFailure(ERROR_PATH_NOT_FOUND, path);
  }
  return Folder(-1, path);
}

Folder::Folder(Folder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  handle_ = other.handle_;
  path_ = std::move(other.path_);
  other.handle_ = -1;
  return *this;
}

Folder::~Folder() = default;

std::string Folder::PathOf(const std::string& name) const {
  if (path_.empty()) return name;
  const char last = path_.back();
  if (last == '\\' || last == '/' || last == ':') return path_ + name;
  return path_ + "\\" + name;
}

std::string Folder::IdentityOf(const std::string& name) const {
  return IdentityAt(PathOf(name), FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
}

// Each file made through a Replacement is flushed as it takes its name, and
// its move is written through: flushing a whole volume needs an
// administrator's handle to it.
void Folder::Flush() const {}

bool Folder::IsFree(const std::string& name) const {
  return ::GetFileAttributesW(wide::LongPath(PathOf(name)).c_str()) == INVALID_FILE_ATTRIBUTES &&
         ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

File Folder::Create(const std::string& name) const {
  const std::string path = PathOf(name);
  constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
  // The reparse point itself is opened, never what it points to.
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  // Opened first without truncating, so that what is not a file on a disk is
  // refused before anything changes.
  // Shared for deleting too, so that a signal handler can remove it while it
  // is open (engine/partial_file.h).
  HANDLE handle = OpenRegular(path, kAccess, kShareAll, OPEN_ALWAYS, kFlags);
  if (IsReparsePoint(handle, path)) {
    // Replaced by a new file; should anything take the name in between, the
    // creation fails.
    ::CloseHandle(handle);
    if (!::DeleteFileW(wide::LongPath(path).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
      RaiseLast(path);
    handle = OpenRegular(path, kAccess, kShareAll, CREATE_NEW, kFlags);
  }
  File file(AsInt(handle), path);
  if (!::SetEndOfFile(handle)) RaiseLast(path);
  return file;
}

void Folder::CheckReplaceable(const std::string& name) const {
  const std::string path = PathOf(name);
  // The reparse point itself is opened, never what it points to.
  const HANDLE handle =
      ::CreateFileW(wide::LongPath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;
    Raise(error, path);
  }
  const DWORD type = ::GetFileType(handle);
  ::CloseHandle(handle);
  if (type != FILE_TYPE_DISK) Raise(ERROR_INVALID_FUNCTION, path);
}

std::size_t Folder::NameLimit() const {
  // What NTFS, FAT and exFAT take for one name.
  return 255;
}

bool Folder::ListsAsSpelled(const std::string& /*name*/) const {
  // A file's index is the same whatever spelling found it.
  return true;
}

Replacement::Replacement(const std::string& target, const std::string& shown)
    : target_(target), shown_(shown) {
  Open();
}

Replacement::Replacement(const Folder& folder, const std::string& name)
    : target_(folder.PathOf(name)), shown_(target_) {
  Open();
}

void Replacement::Open() {
  const std::string& target = target_;
  const std::size_t start = path_rules::FinalComponentStart(target);
  const std::string folder = target.substr(0, start);
  const std::string base = target.substr(start);
  // A name longer than a file system takes (255 UTF-16 units) is refused
  // here, before the new file is made under its shorter temporary name,
  // which would otherwise fail only when it takes the target's name.
  if (wide::Wide(base).size() > 255) Raise(ERROR_FILENAME_EXCED_RANGE, shown_);
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string name = folder + "." + base.substr(0, 200) + "." + suffix + ".part";
    // Shared for deleting too, so that a signal handler can remove it while
    // it is open.
    const HANDLE handle =
        ::CreateFileW(wide::LongPath(name).c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC,
                      kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file_ = File(AsInt(handle), shown_);
      temporary_ = std::move(name);
      partial_file::Mark(AsInt(handle), temporary_);
      return;
    }
    const DWORD error = ::GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100)
      Raise(error, shown_);
  }
}

Replacement::~Replacement() {
  if (committed_) return;
  file_ = File();
  (void)::DeleteFileW(wide::LongPath(temporary_).c_str());
  partial_file::Unmark();
}

// The access rights of a Windows file are its DACL: the old file's is given
// to the new one, protected from its folder's inheritable entries when the
// old one was. Owners are left as a new file has them.
void Replacement::KeepAttributesOfTarget(bool /*with_special_bits*/) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring target = wide::LongPath(target_);
  if (::GetNamedSecurityInfoW(target.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    (void)::SetSecurityInfo(AsHandle(file_.handle_), SE_FILE_OBJECT, which, nullptr, nullptr, dacl,
                            nullptr);
  }
  ::LocalFree(descriptor);
}

void Replacement::Commit() {
  // The data is on the disk before the new file takes the target's name, and
  // the move is written through, so that a crash leaves an existing target as
  // it was or wholly replaced, and a new target whole once it is reported
  // done.
  if (!::FlushFileBuffers(AsHandle(file_.handle_))) RaiseLast(shown_);
  file_.Close();
  Settle();
}

void Replacement::CommitAsItIs() {
  // Flushed as Commit flushes: Windows has no flush of a folder's files
  // together for an unprivileged user (Folder::Flush).
  std::exception_ptr close_failure;
  try {
    if (!::FlushFileBuffers(AsHandle(file_.handle_))) RaiseLast(shown_);
  } catch (const EInOutError&) {
    close_failure = std::current_exception();
  }
  try {
    file_.Close();
  } catch (const EInOutError&) {
    if (!close_failure) close_failure = std::current_exception();
  }
  Settle();
  if (close_failure) std::rethrow_exception(close_failure);
}

void Replacement::Settle() {
  // The hidden mark goes with the temporary name.
  const DWORD attributes = ::GetFileAttributesW(wide::LongPath(temporary_).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const DWORD shown = attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN};
    (void)::SetFileAttributesW(wide::LongPath(temporary_).c_str(),
                               shown != 0 ? shown : FILE_ATTRIBUTE_NORMAL);
  }
  if (!::MoveFileExW(wide::LongPath(temporary_).c_str(), wide::LongPath(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseLast(shown_);
  committed_ = true;
  partial_file::Unmark();
}

Replacement::Claim Replacement::ClaimNameAsItIs(const std::string& name) {
  const std::string beside = target_.substr(0, path_rules::FinalComponentStart(target_)) + name;
  // Without MOVEFILE_REPLACE_EXISTING the move fails where the name, or one
  // that the file system takes for it (case, a trailing dot or blank), is
  // taken. The file is still open: it was opened sharing deletion, which a
  // move needs.
  if (!::MoveFileExW(wide::LongPath(temporary_).c_str(), wide::LongPath(beside).c_str(), 0)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Claim::kTaken;
    if (error == ERROR_FILENAME_EXCED_RANGE) return Claim::kTooLong;
    Raise(error, beside);
  }
  committed_ = true;
  partial_file::Unmark();
  file_.path_ = beside;
  file_.Close();
  return Claim::kClaimed;
}

std::string IdentityOf(const std::string& path) {
  return IdentityAt(path, FILE_FLAG_BACKUP_SEMANTICS);
}

bool Exists(const std::string& path) {
  return ::GetFileAttributesW(wide::LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ResolveLinks(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide::LongPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return path;
  const HANDLE handle = ::CreateFileW(wide::LongPath(path).c_str(), 0, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::wstring resolved(32768, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(
      handle, resolved.data(), static_cast<DWORD>(resolved.size()), VOLUME_NAME_DOS);
  ::CloseHandle(handle);
  if (length == 0 || length >= resolved.size()) return path;
  resolved.resize(length);
  std::string result = wide::Narrow(resolved);
  // The answer comes as "\\?\C:\...", which the file functions take as well;
  // the plain form is kept where it is short enough to be used so.
  if (result.rfind("\\\\?\\", 0) == 0 && result.size() > 6 && result[5] == ':' &&
      result.size() < MAX_PATH + 4)
    result.erase(0, 4);
  return result;
}

void CheckWritable(const std::string& path, const std::string& shown) {
  const HANDLE handle = ::CreateFileW(wide::LongPath(path).c_str(), GENERIC_WRITE, kShareReadWrite,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseLast(shown);
  const bool on_disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  ::CloseHandle(handle);
  if (!on_disk) Raise(ERROR_INVALID_FUNCTION, shown);
}

// ReadFile refuses a count that does not fit its buffer with this code.
void RaiseRefusedRead(const std::string& path) {
  Raise(ERROR_NOACCESS, path);
}

EInOutError FileFailure(int code, const std::string& path) {
  return FailureOf(static_cast<DWORD>(code), path);
}

EInOutError FolderFailure(int code, const std::string& path) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:  // a file in the folder's place
      return EInOutError("Invalid filename", code, path);
    default:
      return FailureOf(static_cast<DWORD>(code), path);
  }
}

namespace {

// Handles are read and written as they stand, with no text translation.
HANDLE DuplicateOf(DWORD which, const std::string& shown) {
  const HANDLE process = ::GetCurrentProcess();
  HANDLE own = nullptr;
  if (!::DuplicateHandle(process, ::GetStdHandle(which), process, &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    RaiseLast(shown);
  return own;
}

}  // namespace

File File::StandardInput(const std::string& shown) {
  return File(AsInt(DuplicateOf(STD_INPUT_HANDLE, shown)), shown);
}

File File::StandardOutput(const std::string& shown) {
  return File(AsInt(DuplicateOf(STD_OUTPUT_HANDLE, shown)), shown);
}

}  // namespace tarvok::io
