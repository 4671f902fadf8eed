// Prints what another process's Tarvok windows show, for the end-to-end test
// under Wine: `window_probe main` lists the main window's frame and its
// controls in tab order (class, position and size in the client area, tab
// stop, text), the face and size of the label's text and the list's lines;
// `window_probe message` prints the message
// dialog's caption, text and whether it is centred on the screen. Exits 1
// when the window is not there. `window_probe version EXE` prints the version
// record and the number of icons of a program file.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string TextOf(HWND window) {
  char text[1024] = "";
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = "";
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

// Prints the face Wine gives the label's font and the size of the label's
// text drawn in it. GDI objects do not cross processes, so the font is made
// here from the program's own request: Tahoma 8 pt at the screen's dpi.
void PrintTextExtent(HWND label) {
  const HDC screen = ::GetDC(nullptr);
  const HFONT font =
      ::CreateFontA(-::MulDiv(8, ::GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                    FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
  const HGDIOBJ old_font = ::SelectObject(screen, font);
  char face[LF_FACESIZE] = "";
  ::GetTextFaceA(screen, sizeof face, face);
  const std::string text = TextOf(label);
  SIZE size{};
  ::GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(screen, old_font);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, screen);
  std::printf("  text \"%s\" %ld %ld\n", face, size.cx, size.cy);
}

int ProbeMain() {
  const HWND window = ::FindWindowA("Tfrm_main", "Tarvok");
  if (window == nullptr) return 1;
  RECT client{};
  ::GetClientRect(window, &client);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  const LONG style = ::GetWindowLongA(window, GWL_STYLE);
  std::printf("main client %ld x %ld, %s, %s\n", client.right, client.bottom,
              (style & WS_THICKFRAME) ? "sizable" : "fixed",
              (style & WS_MAXIMIZEBOX) && (style & WS_MINIMIZEBOX) ? "min max" : "no min max");
  for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT box{};
    ::GetWindowRect(child, &box);
    ::MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&box), 2);
    const LONG child_style = ::GetWindowLongA(child, GWL_STYLE);
    std::printf("%d %s %ld %ld %ld %ld %s \"%s\"\n", ::GetDlgCtrlID(child), ClassOf(child).c_str(),
                box.left, box.top, box.right - box.left, box.bottom - box.top,
                (child_style & WS_TABSTOP) ? "tab" : "notab", TextOf(child).c_str());
    if (ClassOf(child) == "Static") PrintTextExtent(child);
    if (ClassOf(child) == "ListBox") {
      const LRESULT count = ::SendMessageA(child, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        char line[1024] = "";
        ::SendMessageA(child, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
        std::printf("  line \"%s\"\n", line);
      }
    }
  }
  return 0;
}

int ProbeMessage() {
  const HWND dialog = ::FindWindowA("TarvokMessageDialog", nullptr);
  if (dialog == nullptr || !::IsWindowVisible(dialog)) return 1;
  RECT box{};
  ::GetWindowRect(dialog, &box);
  const long dx = (box.left + box.right) / 2 - ::GetSystemMetrics(SM_CXSCREEN) / 2;
  const long dy = (box.top + box.bottom) / 2 - ::GetSystemMetrics(SM_CYSCREEN) / 2;
  const bool centred = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
  std::printf("message \"%s\" %s\n", TextOf(dialog).c_str(), centred ? "centred" : "off centre");
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT))
    std::printf("  %s \"%s\"\n", ClassOf(child).c_str(), TextOf(child).c_str());
  return 0;
}

int ProbeVersion(const char* exe) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(exe, &ignored);
  if (size == 0) return 1;
  std::vector<char> record(size);
  if (!::GetFileVersionInfoA(exe, 0, size, record.data())) return 1;
  for (const char* name : {"ProductName", "FileDescription", "FileVersion", "ProductVersion"}) {
    char* value = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (::VerQueryValueA(record.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
      std::printf("%s \"%s\"\n", name, value);
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (::VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length))
    std::printf("fixed %d.%d.%d.%d %d.%d.%d.%d\n", HIWORD(fixed->dwFileVersionMS),
                LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                LOWORD(fixed->dwFileVersionLS), HIWORD(fixed->dwProductVersionMS),
                LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                LOWORD(fixed->dwProductVersionLS));
  std::printf("icons %u\n", ::ExtractIconExA(exe, -1, nullptr, nullptr, 0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "main") return ProbeMain();
  if (what == "message") return ProbeMessage();
  if (what == "version" && argc > 2) return ProbeVersion(argv[2]);
  std::fputs("usage: window_probe main|message|version EXE\n", stderr);
  return 2;
}
