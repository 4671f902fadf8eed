// Prints what another process's Tarvok windows show, for the end-to-end test
// under Wine: `window_probe main` lists the main window's frame and its
// controls in tab order (class, position and size in the client area, tab
// stop, text), the face and size of the label's text and the list's lines;
// `window_probe layout` checks the main window against the designed layout
// (ui/layout.h): frame, each control's class, place, size, caption, tab stop
// and hint, the tab order; it prints each difference and exits 1 on any.
// `window_probe focus` prints the designer name of the main window's control
// that has the keyboard focus. `window_probe error` prints the text of the
// error box (the platform's message box captioned "Tarvok").
// `window_probe frame` prints the main window's frame on the screen, the work
// area of the screen it is on, the dpi that this process sees (the same
// Wine prefix's) and the designed top-left corner.
// `window_probe message` prints the message
// dialog's caption, text and whether it is centred on the screen. Exits 1
// when the window is not there. `window_probe version EXE` prints the version
// record and the number of icons of a program file.
#include <windows.h>

#include <shellapi.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/layout.h"
#include "ui/win32/control_ids.h"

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
struct TextExtent {
  std::string face;
  SIZE size;
};
TextExtent ExtentOf(HWND label) {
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
  return {face, size};
}

void PrintTextExtent(HWND label) {
  const TextExtent extent = ExtentOf(label);
  std::printf("  text \"%s\" %ld %ld\n", extent.face.c_str(), extent.size.cx, extent.size.cy);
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

// The text of the hint that a tooltip window of the process holds for a
// control; another process reads it through a buffer in that process.
std::string HintOf(HWND window, HWND control) {
  HWND tooltip = nullptr;
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  while ((tooltip = ::FindWindowExA(nullptr, tooltip, TOOLTIPS_CLASSA, nullptr)) != nullptr) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(tooltip, &owner);
    if (owner == process && ::GetWindow(tooltip, GW_OWNER) == window) break;
  }
  if (tooltip == nullptr) return "(no tooltip window)";
  const HANDLE target =
      ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
  if (target == nullptr) return "(process not readable)";
  constexpr SIZE_T kText = 1024;
  auto* remote = static_cast<char*>(
      ::VirtualAllocEx(target, nullptr, sizeof(TTTOOLINFOA) + kText, MEM_COMMIT, PAGE_READWRITE));
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  tool.hwnd = window;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = remote + sizeof tool;
  char text[kText] = "";
  ::WriteProcessMemory(target, remote, &tool, sizeof tool, nullptr);
  ::WriteProcessMemory(target, remote + sizeof tool, text, 1, nullptr);
  ::SendMessageA(tooltip, TTM_GETTEXTA, kText, reinterpret_cast<LPARAM>(remote));
  ::ReadProcessMemory(target, remote + sizeof tool, text, kText - 1, nullptr);
  ::VirtualFreeEx(target, remote, 0, MEM_RELEASE);
  ::CloseHandle(target);
  return text;
}

int ProbeLayout() {
  namespace layout = tarvok::ui::layout;
  const HWND window = ::FindWindowA("Tfrm_main", layout::kCaption);
  if (window == nullptr) return 1;
  int differences = 0;
  const auto differ = [&differences](const std::string& what, const std::string& expected,
                                     const std::string& actual) {
    if (expected == actual) return;
    std::printf("%s: expected [%s], got [%s]\n", what.c_str(), expected.c_str(), actual.c_str());
    ++differences;
  };
  RECT client{};
  ::GetClientRect(window, &client);
  const LONG style = ::GetWindowLongA(window, GWL_STYLE);
  differ("client area",
         std::to_string(layout::kClientWidth) + " x " + std::to_string(layout::kClientHeight),
         std::to_string(client.right) + " x " + std::to_string(client.bottom));
  differ("frame", "fixed, min max",
         std::string((style & WS_THICKFRAME) ? "sizable" : "fixed") +
             ((style & WS_MAXIMIZEBOX) && (style & WS_MINIMIZEBOX) ? ", min max" : ", no min max"));
  std::vector<std::string> tab_order;
  for (const layout::Control& c : layout::kControls) {
    if (c.tab_stop) tab_order.push_back(c.name);
    const HWND control = ::GetDlgItem(window, tarvok::ui::win32::IdOf(c));
    if (control == nullptr) {
      differ(c.name, "a control", "none");
      continue;
    }
    RECT box{};
    ::GetWindowRect(control, &box);
    ::MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&box), 2);
    const char* kind = c.kind == layout::Control::Kind::kButton ? "Button"
                       : c.kind == layout::Control::Kind::kList ? "ListBox"
                                                                : "Static";
    differ(std::string(c.name) + " class", kind, ClassOf(control));
    // The label's width is its caption's, drawn in its font.
    const bool label = c.kind == layout::Control::Kind::kLabel;
    const auto place = [](long left, long top, long width, long height) {
      return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) + " " +
             std::to_string(height);
    };
    differ(std::string(c.name) + " place",
           place(c.left, c.top, label ? ExtentOf(control).size.cx : c.width, c.height),
           place(box.left, box.top, box.right - box.left, box.bottom - box.top));
    if (!label) differ(std::string(c.name) + " caption", c.caption, TextOf(control));
    differ(std::string(c.name) + " tab stop", c.tab_stop ? "yes" : "no",
           (::GetWindowLongA(control, GWL_STYLE) & WS_TABSTOP) ? "yes" : "no");
    if (c.kind == layout::Control::Kind::kButton)
      differ(std::string(c.name) + " hint", c.hint, HintOf(window, control));
  }
  // The keyboard handling takes the tab stops in the order of the children.
  std::vector<std::string> children;
  for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!(::GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP)) continue;
    for (const layout::Control& c : layout::kControls)
      if (tarvok::ui::win32::IdOf(c) == ::GetDlgCtrlID(child)) children.push_back(c.name);
  }
  const auto joined = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
  };
  differ("tab order", joined(tab_order), joined(children));
  if (differences == 0) std::printf("layout as designed\n");
  return differences == 0 ? 0 : 1;
}

int ProbeFocus() {
  const HWND window = ::FindWindowA("Tfrm_main", tarvok::ui::layout::kCaption);
  if (window == nullptr) return 1;
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread)) return 1;
  for (const auto& control : tarvok::ui::win32::kControlIds)
    if (thread.hwndFocus != nullptr && ::GetDlgItem(window, control.id) == thread.hwndFocus) {
      std::printf("%s\n", control.name);
      return 0;
    }
  std::printf("(%s)\n", thread.hwndFocus ? ClassOf(thread.hwndFocus).c_str() : "none");
  return 0;
}

int ProbeError() {
  const HWND box = ::FindWindowA("#32770", tarvok::ui::layout::kCaption);
  if (box == nullptr || !::IsWindowVisible(box)) return 1;
  for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT))
    if (ClassOf(child) == "Static" && !TextOf(child).empty())
      std::printf("error \"%s\"\n", TextOf(child).c_str());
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

// Tells every batch command's window that the session ends (log-off), as
// Windows does: WM_QUERYENDSESSION, then WM_ENDSESSION. Prints how many
// windows were told.
int ProbeEndSession() {
  std::vector<HWND> windows;
  ::EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        if (ClassOf(window) == "TarvokBatchCalls")
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  for (const HWND window : windows) {
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                          &answer);
    ::SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                          &answer);
  }
  std::printf("%zu\n", windows.size());
  return 0;
}

int ProbeFrame() {
  const HWND window = ::FindWindowA("Tfrm_main", tarvok::ui::layout::kCaption);
  if (window == nullptr || !::IsWindowVisible(window)) return 1;
  RECT frame{};
  ::GetWindowRect(window, &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return 1;
  const RECT& work = monitor.rcWork;
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  std::printf("frame %ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left,
              frame.bottom - frame.top);
  std::printf("work %ld %ld %ld %ld\n", work.left, work.top, work.right - work.left,
              work.bottom - work.top);
  std::printf("dpi %d\n", dpi);
  std::printf("designed %d %d\n", tarvok::ui::layout::kWindowLeft, tarvok::ui::layout::kWindowTop);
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
  if (what == "layout") return ProbeLayout();
  if (what == "focus") return ProbeFocus();
  if (what == "error") return ProbeError();
  if (what == "message") return ProbeMessage();
  if (what == "frame") return ProbeFrame();
  if (what == "endsession") return ProbeEndSession();
  if (what == "version" && argc > 2) return ProbeVersion(argv[2]);
  std::fputs("usage: window_probe main|layout|focus|error|message|frame|version EXE\n", stderr);
  return 2;
}
