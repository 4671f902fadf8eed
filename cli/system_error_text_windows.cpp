/*
 * Recognizes both Windows disk-full codes and reads the calling thread's last error, replacing
 * zero with a write fault.
 */
#include <windows.h>

#include "cli/system_error_text.h"

namespace tvk {

bool IsDiskFullCode(int code) {
  return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
}

int LastSystemErrorCode() {
  const DWORD code = ::GetLastError();
  return code != 0 ? static_cast<int>(code) : ERROR_WRITE_FAULT;
}

}  // namespace tvk
