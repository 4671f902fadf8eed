// The behaviour table run against the Win32 window under Wine, in an X server:
// clicks, keys and drops go to its real controls as their messages, and a
// second thread plays the user's part in the real modal windows (the open
// and save dialogs, the message dialog, the error box): it reads them, types
// into them and presses OK.
#include <gtest/gtest.h>
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/support/scratch.h"
#include "tests/ui/behaviour_table.h"
#include "ui/win32/main_window.h"
#include "ui/win32/resource.h"

namespace tarvok::ui::behaviour {
namespace {

using namespace std::chrono_literals;

int IdOf(Control control) {
  switch (control) {
    case Control::kOpen: return IDC_BT_OPEN;
    case Control::kCreate: return IDC_BT_CREATE;
    case Control::kCut: return IDC_BT_CUT;
    case Control::kList: return IDC_LISTBOX1;
    case Control::kCutAll: return IDC_BUTTON1;
    case Control::kClear: return IDC_BUTTON2;
    case Control::kRegistrate: return IDC_BUTTON3;
    case Control::kUnregistrate: return IDC_BUTTON4;
  }
  return 0;
}

std::string TextOf(HWND window) {
  char text[4096] = {};
  ::SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

// The texts of a window's static controls, joined.
std::string StaticTexts(HWND box) {
  std::string texts;
  for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (ClassOf(child) == "Static") texts += TextOf(child);
  return texts;
}

BOOL CALLBACK AddShown(HWND window, LPARAM found) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window))
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

// The user at the modal windows, on a thread of its own: answers the file
// dialogs from its queues, closes the message dialog and the error box with
// OK, and records each window as it comes up.
class User {
 public:
  User() : thread_([this] { Loop(); }) {}
  ~User() {
    stop_ = true;
    thread_.join();
  }
  void QueueOpen(std::vector<std::string> paths) {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_answers_.push_back(std::move(paths));
  }
  void QueueSave(std::string path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    save_answers_.push_back(std::move(path));
  }
  std::vector<std::string> Shown() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }
  std::string OpenOffered() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return open_offered_;
  }

 private:
  void Record(std::string what) {
    const std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back(std::move(what));
  }
  std::vector<std::string> TakeAnswer(bool open) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (open) {
      if (open_answers_.empty()) return {};
      std::vector<std::string> answer = open_answers_.front();
      open_answers_.pop_front();
      return answer;
    }
    if (save_answers_.empty()) return {};
    std::string answer = save_answers_.front();
    save_answers_.pop_front();
    if (answer.empty()) return {};
    return {answer};
  }

  void Loop() {
    while (!stop_) {
      std::vector<HWND> windows;
      ::EnumWindows(AddShown, reinterpret_cast<LPARAM>(&windows));
      for (const HWND window : windows) {
        if (handled_.count(window) != 0) continue;
        const std::string type = ClassOf(window);
        if (type == "TarvokMessageDialog") {
          handled_.insert(window);
          Record("message: " + StaticTexts(window));
          ::PostMessageA(window, WM_COMMAND, IDOK, 0);
        } else if (type == "#32770") {
          handled_.insert(window);
          if (::GetDlgItem(window, cmb1) != nullptr)
            AnswerFileDialog(window);
          else {
            Record("error: " + StaticTexts(window));
            ::PostMessageA(window, WM_COMMAND, IDOK, 0);
          }
        }
      }
      // Windows that have gone may lend their handles to new ones.
      for (auto at = handled_.begin(); at != handled_.end();)
        at = ::IsWindow(*at) && ::IsWindowVisible(*at) ? std::next(at) : handled_.erase(at);
      std::this_thread::sleep_for(20ms);
    }
  }

  void AnswerFileDialog(HWND dialog) {
    // The open dialog offers two file types, the save dialog one.
    const bool open = ::SendMessageA(::GetDlgItem(dialog, cmb1), CB_GETCOUNT, 0, 0) == 2;
    const HWND name =
        ::GetDlgItem(dialog, edt1) ? ::GetDlgItem(dialog, edt1) : ::GetDlgItem(dialog, cmb13);
    if (open) {
      const std::string offered = TextOf(name);
      const std::lock_guard<std::mutex> lock(mutex_);
      open_offered_ = offered;
    }
    Record(open ? "open" : "save");
    const std::vector<std::string> answer = TakeAnswer(open);
    if (answer.empty()) {
      ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
      return;
    }
    std::string typed = answer.front();
    if (answer.size() > 1) {
      // Several names are typed in quotes, in the folder that holds them:
      // the dialog first goes there.
      const std::string folder = answer.front().substr(0, answer.front().find_last_of('\\'));
      Type(dialog, name, folder);
      for (int i = 0; i < 100 && _stricmp(FolderOf(dialog).c_str(), folder.c_str()) != 0; ++i)
        std::this_thread::sleep_for(20ms);
      typed.clear();
      for (const std::string& path : answer)
        typed += "\"" + path.substr(path.find_last_of('\\') + 1) + "\" ";
    }
    Type(dialog, name, typed);
  }
  static std::string FolderOf(HWND dialog) {
    char folder[MAX_PATH] = {};
    ::SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    std::string path = folder;
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
  }
  static void Type(HWND dialog, HWND name, const std::string& text) {
    ::SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
  }

  std::mutex mutex_;
  std::deque<std::vector<std::string>> open_answers_;
  std::deque<std::string> save_answers_;
  std::vector<std::string> shown_;
  std::string open_offered_;
  std::set<HWND> handled_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A copy of a window's pixels as drawn, read from its device context.
std::vector<std::uint32_t> Pixels(HWND window) {
  RECT box{};
  ::GetClientRect(window, &box);
  const HDC source = ::GetDC(window);
  const HDC copy = ::CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = box.right;
  info.bmiHeader.biHeight = -box.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = ::CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = ::SelectObject(copy, bitmap);
  ::BitBlt(copy, 0, 0, box.right, box.bottom, source, 0, 0, SRCCOPY);
  ::GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> pixels(first, first + box.right * box.bottom);
  ::SelectObject(copy, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(copy);
  ::ReleaseDC(window, source);
  return pixels;
}

class Win32Driver final : public ViewDriver {
 public:
  ~Win32Driver() override {
    window_.reset();
    // The window's end posted the loop's WM_QUIT: taken here.
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void Start(const std::vector<std::string>& arguments, const std::string& start_folder) override {
    window_ =
        std::make_unique<win32::MainWindow>(::GetModuleHandleA(nullptr), arguments, start_folder);
    window_->Create();
    window_->Show(SW_SHOW);
    ::SetForegroundWindow(window_->handle());
    Pump();
  }
  void AnswerOpen(const std::vector<std::string>& paths) override { user_.QueueOpen(paths); }
  void AnswerSave(const std::string& path) override { user_.QueueSave(path); }
  void Click(Control control) override {
    ::SendMessageA(Item(control), BM_CLICK, 0, 0);
    Pump();
  }
  void ClickLine(int line) override {
    const LPARAM at = LineCentre(line);
    ::SendMessageA(Item(Control::kList), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(Item(Control::kList), WM_LBUTTONUP, 0, at);
    Pump();
  }
  void DoubleClickLine(int line) override {
    const LPARAM at = LineCentre(line);
    const HWND list = Item(Control::kList);
    ::SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(list, WM_LBUTTONUP, 0, at);
    ::SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::SendMessageA(list, WM_LBUTTONUP, 0, at);
    Pump();
  }
  void Focus(Control control) override {
    ::SetFocus(Item(control));
    Pump();
  }
  // The key's messages, posted to the focused control and taken by the
  // window's event loop, with the modifier held in the keyboard state.
  void Press(Key key) override {
    struct Stroke {
      UINT key;
      BYTE modifier;
    };
    const Stroke stroke = [key]() -> Stroke {
      switch (key) {
        case Key::kEnter: return {VK_RETURN, 0};
        case Key::kSpace: return {VK_SPACE, 0};
        case Key::kDelete: return {VK_DELETE, 0};
        case Key::kTab: return {VK_TAB, 0};
        case Key::kShiftTab: return {VK_TAB, VK_SHIFT};
        case Key::kCtrlO: return {'O', VK_CONTROL};
        case Key::kCtrlS: return {'S', VK_CONTROL};
        case Key::kCtrlE: return {'E', VK_CONTROL};
      }
      return {0, 0};
    }();
    const HWND focused = ::GetFocus();
    ASSERT_NE(focused, nullptr);
    HoldModifier(stroke.modifier, true);
    const UINT scan = ::MapVirtualKeyA(stroke.key, MAPVK_VK_TO_VSC);
    ::PostMessageA(focused, WM_KEYDOWN, stroke.key, 1 | (scan << 16));
    ::PostMessageA(focused, WM_KEYUP, stroke.key, 0xC0000001 | (scan << 16));
    Pump();
    HoldModifier(stroke.modifier, false);
  }
  // The files as Explorer drops them: a DROPFILES block of ANSI paths.
  void Drop(const std::vector<std::string>& paths) override {
    std::string names;
    for (const std::string& path : paths) names += path + '\0';
    names += '\0';
    const HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    ::GlobalUnlock(block);
    ::PostMessageA(window_->handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
    Pump();
  }
  std::vector<std::string> Lines() override {
    std::vector<std::string> lines;
    for (int i = 0; i < window_->LineCount(); ++i) lines.push_back(window_->Line(i));
    return lines;
  }
  std::string Label() override { return TextOf(::GetDlgItem(window_->handle(), IDC_LABEL1)); }
  std::vector<std::string> Shown() override { return user_.Shown(); }
  std::optional<std::string> Focused() override {
    const HWND focused = ::GetFocus();
    for (const Control control : {Control::kOpen, Control::kCreate, Control::kCut, Control::kList,
                                  Control::kCutAll, Control::kClear, Control::kRegistrate,
                                  Control::kUnregistrate})
      if (focused != nullptr && focused == Item(control)) return NameOf(control);
    return "(" + (focused ? ClassOf(focused) : std::string("none")) + ")";
  }
  std::optional<std::string> OpenOffered() override { return user_.OpenOffered(); }
  // The label as it stands on the screen against the label drawn afresh.
  std::optional<bool> LabelWhole() override {
    const HWND label = ::GetDlgItem(window_->handle(), IDC_LABEL1);
    Pump();
    const std::vector<std::uint32_t> shown = Pixels(label);
    ::RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
    return shown == Pixels(label);
  }

 private:
  HWND Item(Control control) const { return ::GetDlgItem(window_->handle(), IdOf(control)); }
  LPARAM LineCentre(int line) const {
    RECT box{};
    ::SendMessageA(Item(Control::kList), LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&box));
    return MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  }
  static void HoldModifier(BYTE modifier, bool down) {
    if (modifier == 0) return;
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[modifier] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
  }
  // Runs the window's event loop until no message has come for a moment.
  void Pump() {
    MSG message;
    for (int idle = 0; idle < 5;) {
      if (!::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ++idle;
        std::this_thread::sleep_for(10ms);
        continue;
      }
      idle = 0;
      if (message.message != WM_QUIT) window_->Dispatch(message);
    }
  }

  User user_;
  std::unique_ptr<win32::MainWindow> window_;
};

class Win32Behaviour : public ::testing::TestWithParam<Scenario> {
 protected:
  tarvok::testing::ScratchFolder scratch_;
};

TEST_P(Win32Behaviour, Row) {
  MakeSamples(scratch_.path());
  Win32Driver view;
  RunScenario(view, scratch_.path(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, Win32Behaviour, ::testing::ValuesIn(kScenarios), RowName);

}  // namespace
}  // namespace tarvok::ui::behaviour
