// Prints the texts of a visible message box of another process, found by
// its caption, one line each: `box_text CAPTION`. Exits 1 when no such box
// shows a text, so that a test can wait for one. For the installer's test.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Wide(const char* text) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
  return narrow;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: box_text CAPTION\n", stderr);
    return 2;
  }
  const std::wstring caption = Wide(argv[1]);
  bool shown = false;
  // Several top-level dialogs may carry the caption (an installer's own
  // window and its message box); each one's static texts are printed.
  for (HWND box = ::FindWindowExW(nullptr, nullptr, L"#32770", caption.c_str()); box != nullptr;
       box = ::FindWindowExW(nullptr, box, L"#32770", caption.c_str())) {
    if (!::IsWindowVisible(box)) continue;
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      wchar_t name[64] = L"";
      ::GetClassNameW(child, name, 64);
      wchar_t text[2048] = L"";
      ::GetWindowTextW(child, text, 2048);
      if (std::wstring(name) == L"Static" && text[0] != L'\0') {
        std::printf("%s\n", Utf8(text).c_str());
        shown = true;
      }
    }
  }
  return shown ? 0 : 1;
}
