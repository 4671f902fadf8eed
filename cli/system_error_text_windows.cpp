#include <windows.h>

#include "cli/system_error_text.h"

namespace tvk {

// In the language the system shows its own messages in, without the line
// end and the full stop that its texts end with.
std::string SystemErrorText(int code) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::string result(text, length);
  ::LocalFree(text);
  while (!result.empty() && (result.back() == '\r' || result.back() == '\n' ||
                             result.back() == ' ' || result.back() == '.'))
    result.pop_back();
  return result;
}

bool IsDiskFullCode(int code) {
  return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
}

int LastSystemErrorCode() {
  const DWORD code = ::GetLastError();
  return code != 0 ? static_cast<int>(code) : ERROR_WRITE_FAULT;
}

}  // namespace tvk
