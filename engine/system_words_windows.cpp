/*
 * Asks Windows for an error code's message as UTF-16, converts it to UTF-8 and trims its end.
 */
#include <windows.h>

#include "engine/system_words.h"
#include "engine/wide_text_windows.h"

namespace tarvok::io {

// In the language the system shows its own messages in, as UTF-8.
std::string SystemWords(int code) {
  wchar_t* text = nullptr;
  // IGNORE_INSERTS leaves placeholders such as %1 unexpanded, as no arguments are passed for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::string words = wide::Narrow(std::wstring_view(text, length));
  ::LocalFree(text);
  // Strips in any order: "Access is denied.\r\n" loses "\n", "\r", then ".".
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                            words.back() == '.'))
    words.pop_back();
  return words;
}

}  // namespace tarvok::io
