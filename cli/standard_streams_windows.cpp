#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <io.h>

#include "cli/standard_streams.h"
#include "engine/wide_text_windows.h"

namespace tvk {

// A standard handle that is missing stays missing: files opened later get
// handles of their own, never the standard ones, and using a missing stream
// fails.
bool TakeClosedStandardStreams() {
  return true;
}

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(tarvok::wide::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void WriteText(std::FILE* stream, std::string_view text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  // What the stream holds goes first, in its order.
  std::fflush(stream);
  const std::wstring characters = tarvok::wide::Wide(text);
  DWORD written = 0;
  ::WriteConsoleW(handle, characters.data(), static_cast<DWORD>(characters.size()), &written,
                  nullptr);
}

}  // namespace tvk
