// The behaviour table run against the Win32 window under Wine, in an X server:
// clicks, keys and drops go to its real controls as their messages, and a
// second thread plays the user's part in the real modal windows (the open
// and save dialogs, the folder dialog, the context menu, the message dialog,
// the error box): it reads them, types into them and presses OK. Then the
// context menu of an entry, through the same window and the same user.
#include <gtest/gtest.h>
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/ui/behaviour_table.h"
#include "ui/win32/entry_copies.h"
#include "ui/win32/main_window.h"
#include "ui/win32/replace_question.h"
#include "ui/win32/resource.h"

namespace tarvok::ui::behaviour {
namespace {

using namespace std::chrono_literals;

int IdOf(Control control) {
  switch (control) {
    case Control::kOpen:
      return IDC_BT_OPEN;
    case Control::kCreate:
      return IDC_BT_CREATE;
    case Control::kCut:
      return IDC_BT_CUT;
    case Control::kList:
      return IDC_LISTBOX1;
    case Control::kCutAll:
      return IDC_BUTTON1;
    case Control::kClear:
      return IDC_BUTTON2;
    case Control::kRegistrate:
      return IDC_BUTTON3;
    case Control::kUnregistrate:
      return IDC_BUTTON4;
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
  // The next folder dialog accepts `folder`: its full path, empty for the
  // folder the dialog shows as it comes up, nothing for Cancel.
  void QueueFolder(std::optional<std::string> folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    folder_answers_.push_back(std::move(folder));
  }
  // The next context menu takes its item `index` (-1: it is dismissed).
  void QueueMenu(int index) {
    const std::lock_guard<std::mutex> lock(mutex_);
    menu_answers_.push_back(index);
  }
  // While the next message dialog is shown, `during` runs before it is
  // closed.
  void OnNextMessage(std::function<void()> during) {
    const std::lock_guard<std::mutex> lock(mutex_);
    on_message_ = std::move(during);
  }
  void ClearMenuAnswers() {
    const std::lock_guard<std::mutex> lock(mutex_);
    menu_answers_.clear();
  }
  void ClearShown() {
    const std::lock_guard<std::mutex> lock(mutex_);
    shown_.clear();
  }
  std::string OpenOffered() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return open_offered_;
  }
  // At the next replace question, `instead` runs in place of an answer.
  void OnNextQuestion(std::function<void()> instead) {
    const std::lock_guard<std::mutex> lock(mutex_);
    on_question_ = std::move(instead);
  }
  // The next replace question is answered with the button `reply`, the box
  // for all the rest checked first when `for_all`.
  void QueueReplace(Reply reply, bool for_all) {
    const std::lock_guard<std::mutex> lock(mutex_);
    replace_answers_.push_back({reply, for_all});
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
          std::function<void()> during;
          {
            const std::lock_guard<std::mutex> lock(mutex_);
            during = std::move(on_message_);
            on_message_ = nullptr;
          }
          if (during) during();
          ::PostMessageA(window, WM_COMMAND, IDOK, 0);
        } else if (type == win32::kReplaceQuestionClass) {
          handled_.insert(window);
          AnswerReplaceQuestion(window);
        } else if (type == "#32768") {
          handled_.insert(window);
          AnswerMenu(window);
        } else if (type == "#32770") {
          handled_.insert(window);
          // The folder picker (IFileOpenDialog) has a file-type box too, hidden.
          if (::FindWindowExA(window, nullptr, "ExplorerBrowserControl", nullptr) != nullptr)
            AnswerFolderDialog(window);
          else if (::GetDlgItem(window, cmb1) != nullptr)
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
  // Records the menu's items as "menu: A|B|C" and takes the queued item by
  // its keys, as the user does.
  void AnswerMenu(HWND window) {
    const auto menu = reinterpret_cast<HMENU>(::SendMessageA(window, MN_GETHMENU, 0, 0));
    std::string items;
    for (int i = 0; menu != nullptr && i < ::GetMenuItemCount(menu); ++i) {
      wchar_t text[256] = {};
      ::GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
      char bytes[1024] = {};
      ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
      items += (i == 0 ? "" : "|") + std::string(bytes);
    }
    Record("menu: " + items);
    int index = -1;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!menu_answers_.empty()) {
        index = menu_answers_.front();
        menu_answers_.pop_front();
      }
    }
    const auto key = [window](UINT code) {
      ::PostMessageA(window, WM_KEYDOWN, code, 1);
      ::PostMessageA(window, WM_KEYUP, code, 0xC0000001);
    };
    if (index < 0) {
      key(VK_ESCAPE);
      return;
    }
    for (int i = 0; i <= index; ++i) key(VK_DOWN);
    key(VK_RETURN);
  }
  // Records "replace: NAME", NAME as the question's text quotes it, and
  // clicks the queued button; with none queued, Cancel, and the row fails.
  void AnswerReplaceQuestion(HWND question) {
    const std::string text = StaticTexts(question);
    const std::size_t open = text.find('"');
    const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    Record("replace: " +
           (close == std::string::npos ? text : text.substr(open + 1, close - open - 1)));
    std::pair<Reply, bool> answer{Reply::kCancel, false};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (on_question_) {
        const std::function<void()> instead = std::move(on_question_);
        on_question_ = nullptr;
        lock.unlock();
        instead();
        return;
      }
      if (replace_answers_.empty()) {
        shown_.push_back("(an unanswered replace question)");
      } else {
        answer = replace_answers_.front();
        replace_answers_.pop_front();
      }
    }
    static constexpr const char* kCaptions[] = {"Replace", "Keep both", "Skip", "Cancel"};
    if (answer.second) {
      const HWND box = ::FindWindowExA(question, nullptr, "Button", "Do the same for all the rest");
      ::SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
    }
    const HWND button =
        ::FindWindowExA(question, nullptr, "Button", kCaptions[static_cast<int>(answer.first)]);
    ::PostMessageA(question, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
  }
  void AnswerFolderDialog(HWND dialog) {
    Record("folder");
    std::optional<std::string> answer;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!folder_answers_.empty()) {
        answer = folder_answers_.front();
        folder_answers_.pop_front();
      }
    }
    if (!answer) {
      ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
      return;
    }
    // "." names the folder the dialog shows, once its view has been filled.
    if (answer->empty()) std::this_thread::sleep_for(300ms);
    Type(dialog, ::GetDlgItem(dialog, edt1), answer->empty() ? "." : *answer);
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
  std::deque<std::optional<std::string>> folder_answers_;
  std::deque<int> menu_answers_;
  std::deque<std::pair<Reply, bool>> replace_answers_;
  std::function<void()> on_message_;
  std::function<void()> on_question_;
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
  void AnswerReplace(Reply reply, bool for_all) override { user_.QueueReplace(reply, for_all); }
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
        case Key::kEnter:
          return {VK_RETURN, 0};
        case Key::kSpace:
          return {VK_SPACE, 0};
        case Key::kDelete:
          return {VK_DELETE, 0};
        case Key::kTab:
          return {VK_TAB, 0};
        case Key::kShiftTab:
          return {VK_TAB, VK_SHIFT};
        case Key::kCtrlO:
          return {'O', VK_CONTROL};
        case Key::kCtrlS:
          return {'S', VK_CONTROL};
        case Key::kCtrlE:
          return {'E', VK_CONTROL};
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
    for (const Control control :
         {Control::kOpen, Control::kCreate, Control::kCut, Control::kList, Control::kCutAll,
          Control::kClear, Control::kRegistrate, Control::kUnregistrate})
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

// The context menu of an entry, through the window's real messages: the
// WM_CONTEXTMENU that a right-click or the Menu key makes, the menu's own
// keys, and the WM_COMMAND of the item taken.
namespace fs = std::filesystem;

constexpr char kMenuShown[] = "menu: Open|Unpack to\u2026|Unpack all to\u2026";
// A type of file that the tests' own program opens: it writes the path it
// was given into a file.
constexpr char kOpenedType[] = ".tarvoktest";
constexpr char kOpenedClass[] = "TarvokTest.Opened";

bool MenuShownNow() {
  std::vector<HWND> windows;
  ::EnumWindows(AddShown, reinterpret_cast<LPARAM>(&windows));
  for (const HWND window : windows)
    if (ClassOf(window) == "#32768") return true;
  return false;
}

class Win32EntryMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "src");
    fs::create_directories(root() / "packed");
    fs::create_directories(root() / "dest");
    std::ofstream(root() / "src/a.txt", std::ios::binary) << "alpha";
    std::ofstream(root() / "src/b.tarvoktest", std::ios::binary) << std::string(70000, 'b');
    PackList({(root() / "src/a.txt").string(), (root() / "src/b.tarvoktest").string()},
             pack().string());
    // Copies left by an earlier run of these tests would be counted.
    win32::RemoveStaleEntryCopies(win32::TarvokTempFolder());
    ASSERT_TRUE(Copies().empty());
  }
  void TearDown() override {
    window_.reset();
    Pump();
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, kOpenedType);
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, kOpenedClass);
  }
  const fs::path& root() const { return scratch_.path(); }
  fs::path pack() const { return root() / "packed/pack.tvk"; }

  // The window, started with the packed file as Explorer starts it.
  void Start() {
    window_ = std::make_unique<win32::MainWindow>(::GetModuleHandleA(nullptr),
                                                  std::vector<std::string>{pack().string()});
    window_->Create();
    window_->Show(SW_SHOW);
    ::SetForegroundWindow(window_->handle());
    Pump();
  }
  HWND List() const { return ::GetDlgItem(window_->handle(), IDC_LISTBOX1); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < window_->LineCount(); ++i) lines.push_back(window_->Line(i));
    return lines;
  }
  // The screen point of a list line's centre, `below` lines further down.
  POINT LinePoint(int line, int below = 0) const {
    RECT box{};
    ::SendMessageA(List(), LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&box));
    POINT at{(box.left + box.right) / 2,
             (box.top + box.bottom) / 2 + below * (box.bottom - box.top)};
    ::ClientToScreen(List(), &at);
    return at;
  }
  int MenusShown() {
    int menus = 0;
    for (const std::string& shown : user_.Shown()) menus += shown.rfind("menu: ", 0) == 0;
    return menus;
  }
  // The WM_CONTEXTMENU of a right-click at the point, as the system sends it
  // to the list; the menu, when it comes, takes item `take` (-1: dismissed).
  // True when a menu came up.
  bool RightClickAt(POINT at, int take = -1) {
    const int before = MenusShown();
    user_.QueueMenu(take);
    ::SendMessageA(List(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List()),
                   MAKELPARAM(at.x, at.y));
    Pump();
    user_.ClearMenuAnswers();
    return MenusShown() > before;
  }
  bool RightClickLine(int line, int take = -1) { return RightClickAt(LinePoint(line), take); }
  // The Menu key, or Shift+F10, pressed on the list.
  bool MenuKey(bool shift_f10, int take = -1) {
    const int before = MenusShown();
    user_.QueueMenu(take);
    ::SetFocus(List());
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = shift_f10 ? 0x80 : 0;
    ::SetKeyboardState(keys);
    const UINT key = shift_f10 ? VK_F10 : VK_APPS;
    const UINT scan = ::MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    ::PostMessageA(List(), shift_f10 ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1 | (scan << 16));
    ::PostMessageA(List(), shift_f10 ? WM_SYSKEYUP : WM_KEYUP, key, 0xC0000001 | (scan << 16));
    Pump();
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    user_.ClearMenuAnswers();
    return MenusShown() > before;
  }
  // Every copy in the copies' folder; the locks are no copies.
  static std::vector<fs::path> Copies() {
    std::vector<fs::path> files;
    const fs::path copies = win32::TarvokTempFolder();
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(copies, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
      if (!it->is_directory() && it->path().filename() != ".lock") files.push_back(it->path());
    return files;
  }
  // Files of type kOpenedType open with cmd.exe, which appends the path it
  // was given to `record`. (Wine's ShellExecute reads HKEY_CLASSES_ROOT
  // alone, not the user's classes.)
  void RegisterOpener(const fs::path& record) {
    const auto set = [](const std::string& key, const std::string& value) {
      HKEY handle = nullptr;
      ASSERT_EQ(::RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &handle, nullptr),
                ERROR_SUCCESS);
      ::RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
      ::RegCloseKey(handle);
    };
    set(kOpenedType, kOpenedClass);
    set(std::string(kOpenedClass) + "\\shell\\open\\command",
        "cmd.exe /c echo %1>>\"" + record.string() + "\"");
  }
  // The paths written into `record`, once `count` have come.
  static std::vector<std::string> Recorded(const fs::path& record, std::size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
      lines.clear();
      std::ifstream in(record);
      for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
      }
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(50ms);
    }
    return lines;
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
      if (message.message != WM_QUIT && window_) window_->Dispatch(message);
    }
  }

  tarvok::testing::ScratchFolder scratch_;
  User user_;
  std::unique_ptr<win32::MainWindow> window_;
};

const std::vector<std::string> kEntries = {"a.txt", "b.tarvoktest"};

TEST_F(Win32EntryMenu, TheMenuComesOnlyOnEntriesOfAShownPackedFile) {
  Start();
  ASSERT_EQ(Lines(), kEntries);
  for (const int line : {0, 1}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(RightClickLine(line));
    // The line it acts on is shown selected.
    EXPECT_EQ(window_->SelectedIndex(), line);
  }
  // Empty space below the lines.
  EXPECT_FALSE(RightClickAt(LinePoint(1, 3)));
  // The Menu key and Shift+F10 ask for the selected line's menu.
  ::SendMessageA(List(), LB_SETCURSEL, 0, 0);
  EXPECT_TRUE(MenuKey(false));
  EXPECT_TRUE(MenuKey(true));
  EXPECT_EQ(window_->SelectedIndex(), 0);
  ::SendMessageA(List(), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_FALSE(MenuKey(false));
  // Collected lines are no entries.
  ::SendMessageA(::GetDlgItem(window_->handle(), IDC_BUTTON2), BM_CLICK, 0, 0);
  Pump();
  window_->AppendLine((root() / "src/a.txt").string());
  EXPECT_FALSE(RightClickLine(0));
  // A dismissed menu did nothing.
  EXPECT_EQ(user_.Shown(), std::vector<std::string>(4, kMenuShown));
  EXPECT_TRUE(Copies().empty());
}

// Each command writes where the user says, never into the working folder,
// and the working folder stays where it was. The dialog starts in the
// packed file's folder, later in the folder chosen last: there the
// dialog's own folder is taken as it comes up.
TEST_F(Win32EntryMenu, UnpackToAndUnpackAllToWriteIntoTheChosenFolderOnly) {
  const struct {
    int line;
    int item;
    std::string answer;
    fs::path folder;
    std::vector<std::string> written;
  } cases[] = {
      {1, 1, "", "packed", {"b.tarvoktest"}},
      {1, 2, (root() / "dest").string(), "dest", {"a.txt", "b.tarvoktest"}},
      {0, 1, "", "dest", {"a.txt"}},
  };
  Start();
  const fs::path working = fs::current_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer + " " + std::to_string(c.item));
    fs::remove_all(root() / "dest");
    fs::create_directories(root() / "dest");
    fs::remove(root() / "packed/b.tarvoktest");
    const auto top = tarvok::testing::FolderContents(root());
    user_.ClearShown();
    user_.QueueFolder(c.answer);
    ASSERT_TRUE(RightClickLine(c.line, c.item));
    EXPECT_EQ(user_.Shown(),
              (std::vector<std::string>{kMenuShown, "folder", "message: File extracted!"}));
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(root() / c.folder))
      if (entry.path().extension() != ".tvk") written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.written);
    for (const std::string& name : c.written)
      EXPECT_EQ(tarvok::testing::ReadFile(root() / c.folder / name),
                tarvok::testing::ReadFile(root() / "src" / name))
          << name;
    EXPECT_EQ(fs::current_path(), working);
    EXPECT_EQ(tarvok::testing::FolderContents(root()), top);
    // The packed file stays shown.
    EXPECT_EQ(Lines(), kEntries);
  }
}

TEST_F(Win32EntryMenu, ACancelledFolderDialogDoesNothing) {
  Start();
  const auto before = tarvok::testing::FolderContents(root());
  for (const int item : {1, 2}) {
    SCOPED_TRACE(item);
    user_.QueueFolder(std::nullopt);
    ASSERT_TRUE(RightClickLine(0, item));
  }
  EXPECT_EQ(tarvok::testing::FolderContents(root()), before);
  EXPECT_EQ(tarvok::testing::FolderContents(root() / "dest").size(), 0u);
  EXPECT_EQ(user_.Shown(), (std::vector<std::string>{kMenuShown, "folder", kMenuShown, "folder"}));
}

TEST_F(Win32EntryMenu, AFailingUnpackShowsTheErrorBox) {
  const std::string bytes = tarvok::testing::ReadFile(pack());
  fs::resize_file(pack(), bytes.size() - 3);
  Start();
  ASSERT_EQ(user_.Shown(), std::vector<std::string>{"error: Read beyond end of file."});
  ASSERT_EQ(Lines(), kEntries);
  RegisterOpener(root() / "opened.txt");
  for (const int item : {0, 1, 2}) {
    SCOPED_TRACE(item);
    user_.ClearShown();
    if (item != 0) user_.QueueFolder((root() / "dest").string());
    // "Unpack to" left what there was of b.tarvoktest in dest: "Unpack all
    // to" asks before it replaces it.
    if (item == 2) user_.QueueReplace(Reply::kReplace, false);
    ASSERT_TRUE(RightClickLine(1, item));
    std::vector<std::string> expected = {kMenuShown};
    if (item != 0) expected.push_back("folder");
    if (item == 2) expected.push_back("replace: b.tarvoktest");
    expected.push_back("error: Read beyond end of file.");
    EXPECT_EQ(user_.Shown(), expected);
  }
  // A copy that failed is no copy, and nothing was opened.
  EXPECT_TRUE(Copies().empty());
  EXPECT_FALSE(fs::exists(root() / "opened.txt"));
}

TEST_F(Win32EntryMenu, OpenHandsAReadOnlyCopyToItsProgramAndTheCopyGoesWithTheWindow) {
  RegisterOpener(root() / "opened.txt");
  Start();
  const auto before = tarvok::testing::FolderContents(root());
  ASSERT_TRUE(RightClickLine(1, 0));
  const std::vector<fs::path> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].filename(), "b.tarvoktest");
  EXPECT_EQ(tarvok::testing::ReadFile(copies[0]),
            tarvok::testing::ReadFile(root() / "src/b.tarvoktest"));
  const DWORD attributes = ::GetFileAttributesA(copies[0].string().c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
  const std::vector<std::string> opened = Recorded(root() / "opened.txt", 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(_stricmp(opened[0].c_str(), copies[0].string().c_str()), 0) << opened[0];
  EXPECT_EQ(user_.Shown(), std::vector<std::string>{kMenuShown});
  // Each Open has its own copy; all stay until the window goes.
  ASSERT_TRUE(RightClickLine(1, 0));
  EXPECT_EQ(Copies().size(), 2u);
  EXPECT_EQ(Recorded(root() / "opened.txt", 2).size(), 2u);
  fs::remove(root() / "opened.txt");
  EXPECT_EQ(tarvok::testing::FolderContents(root()), before);
  window_.reset();
  EXPECT_TRUE(Copies().empty());
}

TEST_F(Win32EntryMenu, AnOpenThatTheSystemRefusesShowsTheErrorBox) {
  // No program opens this type of file.
  Start();
  ASSERT_TRUE(RightClickLine(1, 0));
  EXPECT_EQ(user_.Shown(),
            (std::vector<std::string>{kMenuShown, "error: The system cannot open this file."}));
}

// While a command runs (here its message is shown), the menu stays away.
TEST_F(Win32EntryMenu, NoMenuWhileACommandRuns) {
  Start();
  std::atomic<bool> menu_during_command{true};
  const HWND list = List();
  const POINT at = LinePoint(0);
  user_.OnNextMessage([&] {
    ::PostMessageA(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(at.x, at.y));
    std::this_thread::sleep_for(500ms);
    menu_during_command = MenuShownNow();
  });
  user_.QueueFolder((root() / "dest").string());
  ASSERT_TRUE(RightClickLine(1, 1));
  EXPECT_EQ(user_.Shown(),
            (std::vector<std::string>{kMenuShown, "folder", "message: File extracted!"}));
  EXPECT_FALSE(menu_during_command);
}

// A close of the window while the replace question is up (the close box,
// Alt+F4) stops the unpacking there: the user's file stays as it was, the
// entry after it is not written, the question goes, and the window closes.
TEST_F(Win32EntryMenu, ClosingTheWindowWhileTheQuestionIsUpStopsTheUnpacking) {
  std::ofstream(root() / "dest/a.txt", std::ios::binary) << "mine";
  Start();
  const HWND main = window_->handle();
  user_.OnNextQuestion([main] { ::PostMessageA(main, WM_CLOSE, 0, 0); });
  user_.QueueFolder((root() / "dest").string());
  RightClickLine(0, 2);
  for (int i = 0; i < 100 && ::IsWindow(main); ++i) Pump();
  EXPECT_FALSE(::IsWindow(main));
  EXPECT_EQ(user_.Shown(), (std::vector<std::string>{kMenuShown, "folder", "replace: a.txt"}));
  EXPECT_EQ(tarvok::testing::ReadFile(root() / "dest/a.txt"), "mine");
  EXPECT_FALSE(fs::exists(root() / "dest/b.tarvoktest"));
  EXPECT_EQ(::FindWindowA(win32::kReplaceQuestionClass, nullptr), nullptr);
}

// The copies' folders: a sweep removes those of runs that have ended, and
// nothing that a running program holds or that is no copies' folder.
TEST(Win32EntryCopies, ASweepRemovesTheFoldersOfEndedRunsOnly) {
  const tarvok::testing::ScratchFolder scratch;
  const fs::path temp = scratch.path() / "Tarvok";
  fs::create_directories(temp / "drag-ended/1");
  std::ofstream(temp / "drag-ended/.lock") << "";
  std::ofstream(temp / "drag-ended/1/copy.txt") << "copy";
  win32::MakeReadOnly((temp / "drag-ended/1/copy.txt").string());
  // Being made: no lock yet.
  fs::create_directories(temp / "drag-new");
  fs::create_directories(temp / "other/1");
  std::ofstream(temp / "other/.lock") << "";
  std::optional<win32::EntryCopies> held(std::in_place, temp.string());
  const fs::path copy = fs::path(held->NewFolder()) / "held.txt";
  std::ofstream(copy) << "held";

  win32::RemoveStaleEntryCopies(temp.string());
  EXPECT_FALSE(fs::exists(temp / "drag-ended"));
  EXPECT_TRUE(fs::exists(temp / "drag-new"));
  EXPECT_TRUE(fs::exists(temp / "other/1"));
  EXPECT_EQ(tarvok::testing::ReadFile(copy), "held");

  // A copy that another program has open stays when its window goes, and
  // the first sweep after that program let go of it takes it.
  const HANDLE open = ::CreateFileA(copy.string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  const fs::path folder = held->path();
  held.reset();
  EXPECT_TRUE(fs::exists(copy));
  // A sweep meanwhile leaves it, and the folder stays sweepable.
  win32::RemoveStaleEntryCopies(temp.string());
  EXPECT_TRUE(fs::exists(copy));
  ::CloseHandle(open);
  win32::RemoveStaleEntryCopies(temp.string());
  EXPECT_FALSE(fs::exists(folder));
}
}  // namespace
}  // namespace tarvok::ui::behaviour
