#include "ui/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/errors.h"
#include "engine/path_rules.h"
#include "engine/wide_text_windows.h"
#include "ui/layout.h"
#include "ui/placement.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/drag_out.h"
#include "ui/win32/progress_window.h"
#include "ui/win32/replace_question.h"
#include "ui/win32/resource.h"
#include "ui/win32/shown_line.h"

namespace tarvok::ui::win32 {
namespace {

constexpr char kWindowClass[] = "Tfrm_main";
// A call that a job hands to the GUI thread; lParam owns a std::function.
constexpr UINT kJobCallMessage = WM_APP + 1;

// The work area (the screen less the taskbar) of the monitor at a point.
ScreenRect WorkAreaAt(int x, int y) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoA(::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTOPRIMARY), &monitor))
    return {x, y, 1 << 20, 1 << 20};
  const RECT& area = monitor.rcWork;
  return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

// Gives the focus back, on every way out, to the control that had it.
class FocusKept {
 public:
  FocusKept() : focus_(::GetFocus()) {}
  ~FocusKept() {
    if (focus_ != nullptr && ::IsWindow(focus_) && ::IsWindowEnabled(focus_)) ::SetFocus(focus_);
  }
  FocusKept(const FocusKept&) = delete;
  FocusKept& operator=(const FocusKept&) = delete;

 private:
  HWND focus_;
};

// Keys that press a button, or close the window, from anywhere in it.
const ACCEL kShortcuts[] = {
    {FCONTROL | FVIRTKEY, 'O', IDM_OPEN},
    {FCONTROL | FVIRTKEY, 'S', IDM_CREATE},
    {FCONTROL | FVIRTKEY, 'E', IDM_CUT_ALL},
    {FCONTROL | FVIRTKEY, 'Q', IDM_CLOSE},
};

bool NoModifierDown() {
  return ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0 &&
         ::GetKeyState(VK_SHIFT) >= 0;
}

// The full path of a file, in Windows' own form.
std::string FullPathOf(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  const std::wstring wide = wide::Wide(path);
  std::wstring full(32768, L'\0');
  const DWORD length =
      ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length > 0 && length < full.size()) path = wide::Narrow(full.substr(0, length));
  return path;
}

// A stroke of the Menu key, or of F10 with Shift alone held.
bool IsMenuKey(const MSG& message) {
  const UINT kind = message.message;
  if (kind != WM_KEYDOWN && kind != WM_KEYUP && kind != WM_SYSKEYDOWN && kind != WM_SYSKEYUP)
    return false;
  if (message.wParam == VK_APPS) return true;
  return message.wParam == VK_F10 && ::GetKeyState(VK_SHIFT) < 0 &&
         ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0;
}

std::string ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return wide::Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

std::string CurrentFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return {};
    if (length < folder.size()) {
      folder.resize(length);
      return wide::Narrow(folder);
    }
    folder.resize(length);
  }
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, std::vector<std::string> arguments,
                       std::string start_folder)
    : instance_(instance),
      arguments_(std::move(arguments)),
      start_folder_(start_folder.empty() ? CurrentFolder() : std::move(start_folder)),
      open_dialog_(FileDialog::Kind::kOpen),
      save_dialog_(FileDialog::Kind::kSave),
      form_(*this, [] { return shell::OpenPlatformRegistry(); }) {}

MainWindow::~MainWindow() {
  if (window_) ::DestroyWindow(window_);
  copies_.reset();
  if (font_) ::DeleteObject(font_);
  if (shortcuts_) ::DestroyAcceleratorTable(shortcuts_);
}

int MainWindow::Scaled(int pixels) const {
  return ::MulDiv(pixels, dpi_, 96);
}

void MainWindow::Create() {
  const HDC screen = ::GetDC(nullptr);
  dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // Tahoma 8 pt: 11 pixels high at 96 dpi.
  font_ = ::CreateFontA(-::MulDiv(8, dpi_, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, "Tahoma");

  WNDCLASSEXA type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = WindowProcedure;
  type.hInstance = instance_;
  type.hIcon = ::LoadIconA(instance_, MAKEINTRESOURCEA(IDI_PROGRAM));
  type.hIconSm = static_cast<HICON>(::LoadImageA(instance_, MAKEINTRESOURCEA(IDI_PROGRAM),
                                                 IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), 0));
  type.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  type.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  type.lpszClassName = kWindowClass;
  ::RegisterClassExA(&type);

  // A fixed single frame: no sizing border.
  const DWORD style =
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
  RECT frame{0, 0, Scaled(layout::kClientWidth), Scaled(layout::kClientHeight)};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  // At its designed place where the whole frame, scaled for the screen's
  // dpi, fits on the work area there; else wholly on the work area.
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const ScreenPoint place = PlaceFrame({layout::kWindowLeft, layout::kWindowTop}, width, height,
                                       WorkAreaAt(layout::kWindowLeft, layout::kWindowTop));
  window_ = ::CreateWindowExA(0, kWindowClass, kApplicationTitle, style, place.x, place.y, width,
                              height, nullptr, nullptr, instance_, this);
  CreateControls();
  shortcuts_ = ::CreateAcceleratorTableA(const_cast<ACCEL*>(kShortcuts),
                                         static_cast<int>(std::size(kShortcuts)));
  ::DragAcceptFiles(window_, TRUE);
  Guarded([this] { form_.FormCreate(); });
}

void MainWindow::Show(int show_command) {
  ::ShowWindow(window_, show_command);
  ::UpdateWindow(window_);
  ::SetFocus(::GetDlgItem(window_, IDC_BT_OPEN));
}

HWND MainWindow::AddControl(const char* kind, const char* caption, DWORD style, int id, int left,
                            int top, int width, int height) {
  const DWORD ex_style = std::string(kind) == "LISTBOX" ? WS_EX_CLIENTEDGE : 0;
  // Wide controls, which show every character of a name.
  const HWND control = ::CreateWindowExW(
      ex_style, wide::Wide(kind).c_str(), wide::Wide(caption).c_str(),
      WS_CHILD | WS_VISIBLE | style, Scaled(left), Scaled(top), Scaled(width), Scaled(height),
      window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

void MainWindow::AddHint(HWND control, const char* hint) {
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<char*>(hint);
  ::SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainWindow::CreateControls() {
  tooltip_ =
      ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
  ::SendMessageA(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  ::SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, Scaled(400));
  // Made in tab order: the order in which the keyboard handling moves on.
  for (const layout::Control& c : layout::kControls) {
    const DWORD tab_stop = c.tab_stop ? WS_TABSTOP : 0;
    switch (c.kind) {
      case layout::Control::Kind::kButton: {
        const HWND button = AddControl("BUTTON", c.caption, tab_stop | BS_PUSHBUTTON, IdOf(c),
                                       c.left, c.top, c.width, c.height);
        if (*c.hint != '\0') AddHint(button, c.hint);
        break;
      }
      case layout::Control::Kind::kList:
        list_ = AddControl("LISTBOX", c.caption,
                           tab_stop | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, IdOf(c),
                           c.left, c.top, c.width, c.height);
        ::SendMessageA(list_, LB_SETITEMHEIGHT, 0, Scaled(layout::kLineHeight));
        ::SetWindowSubclass(list_, ListProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
        break;
      case layout::Control::Kind::kLabel:
        label_ = AddControl("STATIC", c.caption, tab_stop | SS_LEFT | SS_NOPREFIX, IdOf(c), c.left,
                            c.top, c.width, c.height);
        break;
    }
  }
}

LRESULT CALLBACK MainWindow::WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  return self ? self->Handle(message, w, l) : ::DefWindowProcA(window, message, w, l);
}

LRESULT CALLBACK MainWindow::ListProcedure(HWND list, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                           DWORD_PTR data) {
  auto* self = reinterpret_cast<MainWindow*>(data);
  switch (message) {
    case WM_LBUTTONDOWN: {
      // Only a press of the real button can become a drag.
      const LRESULT result = ::DefSubclassProc(list, message, w, l);
      self->press_ = (::GetKeyState(VK_LBUTTON) & 0x8000) != 0
                         ? std::optional<POINT>(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)})
                         : std::nullopt;
      return result;
    }
    case WM_MOUSEMOVE:
      if (self->press_ && (w & MK_LBUTTON) &&
          (std::abs(GET_X_LPARAM(l) - self->press_->x) > ::GetSystemMetrics(SM_CXDRAG) ||
           std::abs(GET_Y_LPARAM(l) - self->press_->y) > ::GetSystemMetrics(SM_CYDRAG))) {
        self->press_.reset();
        // The list lets go of the mouse, which the drag takes.
        ::ReleaseCapture();
        self->DragSelectedLine();
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      self->press_.reset();
      break;
  }
  return ::DefSubclassProc(list, message, w, l);
}

void MainWindow::DragSelectedLine() {
  const int row = SelectedIndex();
  if (row < 0 || form_.IsBusy()) return;
  Command([&] {
    const std::string path = form_.ListBox1StartDrag(row, [this] { return NewDragFolder(); });
    if (path.empty()) return;
    DragFileOut(FullPathOf(path));
  });
}

std::string MainWindow::NewDragFolder() {
  if (!copies_) {
    const std::string temp = TarvokTempFolder();
    // The copies of earlier runs that another program kept open then.
    RemoveStaleEntryCopies(temp);
    copies_ = std::make_unique<EntryCopies>(temp);
  }
  return copies_->NewFolder();
}

void MainWindow::ShowEntryMenu(POINT at) {
  if (form_.IsBusy()) return;
  int row = -1;
  if (at.x == -1 && at.y == -1) {
    row = SelectedIndex();
    // Below the line's left end, as the Menu key shows it.
    RECT box{};
    if (::SendMessageA(list_, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&box)) == LB_ERR)
      return;
    at = {box.left, box.bottom};
    ::ClientToScreen(list_, &at);
  } else {
    POINT inside = at;
    ::ScreenToClient(list_, &inside);
    const LRESULT hit = ::SendMessageA(list_, LB_ITEMFROMPOINT, 0, MAKELPARAM(inside.x, inside.y));
    // The high word is set when the point is on no line (below the last one).
    if (HIWORD(hit) != 0) return;
    row = LOWORD(hit);
  }
  if (!form_.IsEntryLine(row)) return;
  ::SendMessageA(list_, LB_SETCURSEL, row, 0);
  const HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING, IDM_ENTRY_OPEN, kOpenEntryCaption);
  ::AppendMenuW(menu, MF_STRING, IDM_ENTRY_UNPACK_TO, kUnpackEntryToCaption);
  ::AppendMenuW(menu, MF_STRING, IDM_ENTRY_UNPACK_ALL_TO, kUnpackAllToCaption);
  // The chosen item comes as WM_COMMAND, once the menu has gone.
  ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window_,
                   nullptr);
  ::DestroyMenu(menu);
}

std::optional<std::string> MainWindow::ChooseUnpackFolder() {
  std::string start = last_unpack_folder_;
  if (start.empty()) {
    const std::string packed = FullPathOf(form_.PackedFilePath());
    start = path_rules::FolderPart(packed);
  }
  const FocusKept focus;
  std::optional<std::string> folder = RunFolderDialog(window_, start);
  if (folder && !folder->empty()) last_unpack_folder_ = *folder;
  return folder;
}

void MainWindow::OpenEntry(int row) {
  std::string folder;
  bool made = false;
  Command([&] {
    const std::string copy = form_.OpenEntryCopy(row, [&] { return folder = NewDragFolder(); });
    if (copy.empty()) return;
    made = true;
    const std::string path = FullPathOf(copy);
    MakeReadOnly(path);
    // The copy's own folder as the program's working folder, as Explorer
    // starts a program.
    const std::string where = path_rules::FolderPart(path);
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(window_, nullptr, wide::Wide(path).c_str(), nullptr,
                        wide::Wide(where).c_str(), SW_SHOWNORMAL));
    if (result <= 32) throw Exception(kNoOpenerMessage);
  });
  // A failed unpacking leaves no copy behind.
  if (!made && !folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

LRESULT MainWindow::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      if (!form_.IsBusy()) OnCommand(LOWORD(w), HIWORD(w));
      return 0;
    case kJobCallMessage: {
      const std::unique_ptr<std::function<void()>> call(
          reinterpret_cast<std::function<void()>*>(l));
      (*call)();
      return 0;
    }
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(w) != list_) break;
      ShowEntryMenu(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      return 0;
    case WM_DROPFILES:
      Guarded([&] { OnDropFiles(reinterpret_cast<HDROP>(w)); });
      return 0;
    case WM_CTLCOLORSTATIC:
      ::SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus when the window
      // lost it (to a message, a dialog, another program) has it again,
      // not the window itself.
      if (LOWORD(w) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window_, focus)) last_focus_ = focus;
      } else if (HIWORD(w) == 0) {
        ::SetFocus(last_focus_ != nullptr && ::IsWindow(last_focus_)
                       ? last_focus_
                       : ::GetDlgItem(window_, IDC_BT_OPEN));
      }
      return 0;
    case WM_CLOSE:
      // During a command the job is cancelled, and the window goes once the
      // command has ended.
      if (form_.AskToClose()) ::DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcA(window_, message, w, l);
}

bool MainWindow::TranslateKey(MSG& message) {
  if (window_ == nullptr || (message.hwnd != window_ && !::IsChild(window_, message.hwnd)))
    return false;
  if (shortcuts_ != nullptr && ::TranslateAcceleratorA(window_, shortcuts_, &message)) return true;
  // The Menu key and Shift+F10 on the list: the selected line's menu. Both
  // strokes are taken here, so that the system makes no second menu of them.
  if (message.hwnd == list_ && IsMenuKey(message)) {
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
      ::SendMessageA(window_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list_), MAKELPARAM(-1, -1));
    return true;
  }
  if (message.message != WM_KEYDOWN || form_.IsBusy() || !NoModifierDown()) return false;
  const auto key = message.wParam;
  if (message.hwnd == list_) {
    // Enter does what a double-click on the selected line does.
    if (key == VK_RETURN && SelectedIndex() >= 0) {
      Command([this] { form_.ListBox1DblClick(); });
      return true;
    }
    if (key == VK_DELETE) {
      Command([this] { form_.ListBox1DeleteKey(); });
      return true;
    }
    return false;
  }
  // Enter clicks the focused button as Space does; no button is a default.
  if (key == VK_RETURN && ::GetParent(message.hwnd) == window_ &&
      (::SendMessageA(message.hwnd, WM_GETDLGCODE, 0, 0) &
       (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
    ::SendMessageA(window_, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(message.hwnd), BN_CLICKED),
                   reinterpret_cast<LPARAM>(message.hwnd));
    return true;
  }
  return false;
}

void MainWindow::Dispatch(MSG& message) {
  if (TranslateKey(message)) return;
  if (window_ != nullptr && ::IsDialogMessageA(window_, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageA(&message);
}

void MainWindow::OnCommand(int id, int code) {
  switch (id) {
    case IDM_OPEN:
      OnCommand(IDC_BT_OPEN, BN_CLICKED);
      break;
    case IDM_CREATE:
      OnCommand(IDC_BT_CREATE, BN_CLICKED);
      break;
    case IDM_CUT_ALL:
      OnCommand(IDC_BUTTON1, BN_CLICKED);
      break;
    case IDM_CLOSE:
      ::PostMessageA(window_, WM_CLOSE, 0, 0);
      break;
    case IDM_ENTRY_OPEN:
      OpenEntry(SelectedIndex());
      break;
    case IDM_ENTRY_UNPACK_TO: {
      const int row = SelectedIndex();
      if (!form_.IsEntryLine(row)) break;
      Command([&] {
        if (const std::optional<std::string> folder = ChooseUnpackFolder())
          form_.UnpackEntryTo(row, *folder);
      });
      break;
    }
    case IDM_ENTRY_UNPACK_ALL_TO:
      if (!form_.IsEntryLine(SelectedIndex())) break;
      Command([&] {
        if (const std::optional<std::string> folder = ChooseUnpackFolder())
          form_.UnpackAllTo(*folder);
      });
      break;
    case IDC_BT_OPEN:
      if (code == BN_CLICKED) Command([this] { form_.bt_openClick(); });
      break;
    case IDC_BT_CREATE:
      if (code == BN_CLICKED) Command([this] { form_.bt_createClick(); });
      break;
    case IDC_BT_CUT:
      if (code == BN_CLICKED) Command([this] { form_.bt_cutClick(); });
      break;
    case IDC_LISTBOX1:
      // The first click of the double-click has selected the line.
      if (code == LBN_DBLCLK) Command([this] { form_.ListBox1DblClick(); });
      break;
    case IDC_BUTTON1:
      if (code == BN_CLICKED) Command([this] { form_.Button1Click(); });
      break;
    case IDC_BUTTON2:
      if (code == BN_CLICKED) Command([this] { form_.Button2Click(); });
      break;
    case IDC_BUTTON3:
      if (code == BN_CLICKED) Command([this] { form_.Button3Click(); });
      break;
    case IDC_BUTTON4:
      if (code == BN_CLICKED) Command([this] { form_.Button4Click(); });
      break;
  }
}

// Each dropped file is taken as if chosen in the open dialog: the working
// folder moves to its folder and it is opened. Folders are passed over.
void MainWindow::OnDropFiles(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(wide::Narrow(path));
  }
  ::DragFinish(drop);
  // One command: a drop that comes while another runs is refused whole.
  Command([&] {
    for (const std::string& path : paths) {
      if (form_.IsClosePending()) return;
      const DWORD attributes = ::GetFileAttributesW(wide::LongPath(path).c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        continue;
      form_.TakeFolderOf(path);
      open_dialog_.Remember(path);
      Guarded([&] { form_.OpenChosenFile(path); });
    }
  });
}

void MainWindow::Command(const std::function<void()>& handler) {
  {
    const FocusKept focus;
    form_.RunCommand([&] { Guarded(handler); });
  }
  if (form_.IsClosePending() && !form_.IsBusy() && window_ != nullptr) ::DestroyWindow(window_);
}

// No exception crosses the window procedure into the system's code.
void MainWindow::Guarded(const std::function<void()>& handler) {
  RunShowingFailures(handler);
}

int MainWindow::LineCount() const {
  return static_cast<int>(::SendMessageA(list_, LB_GETCOUNT, 0, 0));
}

std::string MainWindow::Line(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return {};
  return lines_[static_cast<std::size_t>(index)];
}

// The list shows the line's text, in which no byte acts as a control
// character; the line's bytes are kept beside it.
void MainWindow::AppendLine(const std::string& line) {
  const std::wstring shown = wide::Wide(ShownLine(line));
  const LRESULT added =
      ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  if (added != LB_ERR && added != LB_ERRSPACE) lines_.push_back(line);
}

void MainWindow::RemoveLine(int index) {
  if (::SendMessageA(list_, LB_DELETESTRING, index, 0) == LB_ERR) return;
  lines_.erase(lines_.begin() + index);
}

void MainWindow::ClearLines() {
  ::SendMessageA(list_, LB_RESETCONTENT, 0, 0);
  lines_.clear();
}

int MainWindow::SelectedIndex() const {
  const LRESULT index = ::SendMessageA(list_, LB_GETCURSEL, 0, 0);
  return index == LB_ERR ? -1 : static_cast<int>(index);
}

// The label grows to the right to fit its text. It takes its new width
// first: a static control draws its new text at once, within the width it
// has, and a wider size alone repaints only the new strip.
void MainWindow::SetLabelCaption(const std::string& text) {
  const std::wstring caption = wide::Wide(ShownLine(text));
  const HDC context = ::GetDC(label_);
  const HGDIOBJ old_font = ::SelectObject(context, font_);
  SIZE size{};
  ::GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &size);
  ::SelectObject(context, old_font);
  ::ReleaseDC(label_, context);
  ::SetWindowPos(label_, nullptr, 0, 0, size.cx, Scaled(layout::Find("Label1")->height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowTextW(label_, caption.c_str());
  ::InvalidateRect(label_, nullptr, TRUE);
}

bool MainWindow::RunOpenDialog(std::vector<std::string>& paths) {
  const FocusKept focus;
  return open_dialog_.Run(window_, paths);
}
bool MainWindow::RunSaveDialog(std::string& path) {
  const FocusKept focus;
  std::vector<std::string> paths;
  if (!save_dialog_.Run(window_, paths)) return false;
  path = paths.front();
  return true;
}
void MainWindow::ShowMessage(const std::string& text) {
  const FocusKept focus;
  ShowMessageDialog(window_, text);
}
void MainWindow::AskReplace(const ReplaceQuestion& question,
                            std::function<void(const ReplaceAnswer&)> answered) {
  ShowReplaceQuestion(window_, font_, question, std::move(answered));
}
void MainWindow::CloseReplaceQuestion() {
  win32::CloseReplaceQuestion();
}
std::vector<std::string> MainWindow::CommandLineArguments() const {
  return arguments_;
}
std::string MainWindow::ExecutablePath() const {
  return ModulePath();
}
std::string MainWindow::StartFolder() const {
  return start_folder_;
}
bool MainWindow::FollowWorkingFolder(const std::string& folder) {
  return ::SetCurrentDirectoryW(wide::LongPath(folder).c_str()) != 0;
}

void MainWindow::RunStep(const std::function<void()>& step) {
  const FocusKept focus;
  Guarded(step);
}

void MainWindow::PostToGuiThread(std::function<void()> call) {
  auto owned = std::make_unique<std::function<void()>>(std::move(call));
  if (::PostMessageA(window_, kJobCallMessage, 0, reinterpret_cast<LPARAM>(owned.get())))
    owned.release();
}

void MainWindow::WaitForJob(Job& job) {
  const FocusKept focus;
  WaitWithProgress(window_, font_, job);
}

}  // namespace tarvok::ui::win32
