// The messages that carry the system's own answer, which differ between
// POSIX systems and Windows.
#pragma once

namespace tarvok::testing {

#ifdef _WIN32
// Windows refuses to open a folder as a file with ERROR_ACCESS_DENIED.
inline constexpr const char* kFolderAsFileFailure = "File access denied";
// An empty path names no folder (ERROR_PATH_NOT_FOUND).
inline constexpr const char* kEmptyPathFailure = "Invalid filename";
// A read of a negative count fails with ERROR_NOACCESS.
inline constexpr const char* kRefusedReadFailure = "I/O error 998";
#else
inline constexpr const char* kFolderAsFileFailure = "I/O error 21";  // EISDIR
inline constexpr const char* kEmptyPathFailure = "File not found";
inline constexpr const char* kRefusedReadFailure = "I/O error 22";  // EINVAL
#endif

}  // namespace tarvok::testing
