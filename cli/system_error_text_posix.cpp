#include <cerrno>
#include <cstring>

#include "cli/system_error_text.h"

namespace tvk {

// tvk runs on one thread, so strerror's shared buffer is its own.
std::string SystemErrorText(int code) {
  const char* text = std::strerror(code);
  return text ? text : "";
}

bool IsDiskFullCode(int code) {
  return code == ENOSPC || code == EDQUOT;
}

int LastSystemErrorCode() {
  return errno != 0 ? errno : EIO;
}

}  // namespace tvk
