/*
 * Works on errno values; LastSystemErrorCode must run before another call overwrites errno.
 */
#include <cerrno>
#include <cstring>

#include "cli/system_error_text.h"

namespace tvk {

bool IsDiskFullCode(int code) {
  return code == ENOSPC || code == EDQUOT;
}

int LastSystemErrorCode() {
  return errno != 0 ? errno : EIO;
}

}  // namespace tvk
