/*
 * Puts up the window's modal dialogs, converting between the program's byte strings and the wide
 * text that Windows takes. The file and folder pickers run the system's own loops and return
 * paths. The message dialog is built by hand: its procedure only sets a flag, RunModalLoop pumps
 * messages until it sees that flag, and ShowMessageDialog then destroys the window. Failures
 * thrown in a handler, those of the folder picker included, become an error box in
 * RunShowingFailures.
 */
#include "ui/win32/dialogs.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "engine/errors.h"
#include "engine/wide_text_windows.h"
#include "ui/failure_message.h"
#include "ui/win32/chosen_files.h"
#include "ui/win32/shown_line.h"

namespace tarvok::ui::win32 {
namespace {

constexpr char kMessageClass[] = "TarvokMessageDialog";
// Pairs of a caption and a pattern, each ended by a NUL. The literal's own closing NUL is the
// second one that ends the list.
constexpr wchar_t kOpenFilter[] = L"Tarvok packed file\0*.tvk\0Others\0*.*\0";
constexpr wchar_t kSaveFilter[] = L"Tarvok packed file\0*.tvk\0";

// The folder part of a full path, without its last separator.
std::string FolderOf(const std::string& path) {
  std::wstring full(32768, L'\0');
  wchar_t* name = nullptr;
  const DWORD length = ::GetFullPathNameW(wide::Wide(path).c_str(), static_cast<DWORD>(full.size()),
                                          full.data(), &name);
  // The call returns 0 on failure, and the size it needs when the buffer is too small. The name
  // stays null when the path ends in a separator, so such a path gives an empty result too.
  if (length == 0 || length >= full.size() || name == nullptr) return {};
  return wide::Narrow(full.substr(0, static_cast<std::size_t>(name - full.data())));
}

// Lives on the stack of ShowMessageDialog, which destroys the window before it returns; the
// procedure reaches it through the window's user data.
struct MessageDialogState {
  bool done = false;
};

LRESULT CALLBACK MessageProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  // Null for the messages sent while CreateWindowExA still runs, since the pointer is stored only
  // afterwards.
  auto* state = reinterpret_cast<MessageDialogState*>(::GetWindowLongPtrA(dialog, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      // IDOK comes from the button or Enter; IDCANCEL is what IsDialogMessageA sends for Esc.
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        if (state) state->done = true;
        return 0;
      }
      break;
    case WM_CLOSE:
      // Not passed on to DefWindowProcA, which would destroy the window while the modal loop still
      // uses it.
      if (state) state->done = true;
      return 0;
    case WM_CTLCOLORSTATIC:
      ::SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
      // Gives the label the dialog's own background. The brush belongs to the system and is not
      // deleted.
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
  }
  return ::DefWindowProcA(dialog, message, w, l);
}

void RegisterMessageClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXA type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = MessageProcedure;
  type.hInstance = ::GetModuleHandleA(nullptr);
  type.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  type.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  type.lpszClassName = kMessageClass;
  // The flag stays false when registration fails, so the next message dialog tries again.
  registered = ::RegisterClassExA(&type) != 0;
}

// The caller deletes the font it gets; GDI allows that for the stock font of the fallback too.
HFONT MessageFont() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  return ::CreateFontIndirectA(&metrics.lfMessageFont);
}

}  // namespace

bool FileDialog::Run(HWND owner, std::vector<std::string>& paths) {
  // Room for a folder and many names when several files are chosen.
  std::vector<wchar_t> file(256 * 1024, L'\0');
  const std::wstring last = wide::Wide(last_path_);
  // Leaves at least the last element as a NUL; a longer path is cut to fit.
  std::copy_n(last.begin(), std::min(last.size(), file.size() - 1), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.nFilterIndex = 1;
  // Neither sets OFN_NOCHANGEDIR: accepting moves the working directory.
  if (kind_ == Kind::kOpen) {
    dialog.lpstrFilter = kOpenFilter;
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                   OFN_FILEMUSTEXIST | OFN_ENABLESIZING;
  } else {
    dialog.lpstrFilter = kSaveFilter;
    dialog.lpstrDefExt = L"tvk";
    // Asks before it names an existing file, which Create would replace.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_OVERWRITEPROMPT;
  }
  const BOOL accepted =
      kind_ == Kind::kOpen ? ::GetOpenFileNameW(&dialog) : ::GetSaveFileNameW(&dialog);
  // On a cancel or a failure, the caller's paths and the remembered file stay as they were.
  if (!accepted) return false;
  paths.clear();
  for (const std::wstring& chosen : ChosenFiles(file.data(), file.size(), dialog.nFileOffset))
    paths.push_back(wide::Narrow(chosen));
  if (paths.empty()) return false;
  if (kind_ == Kind::kSave) paths.resize(1);
  // As if each had been chosen in turn: the last is remembered.
  const std::string& path = paths.back();
  last_path_ = path;
  // Newer Windows versions leave the working directory alone after an open
  // dialog whatever its options; it moves here as with the older ones.
  const std::string folder = FolderOf(path);
  if (!folder.empty() && !::SetCurrentDirectoryW(wide::LongPath(folder).c_str())) {
    // It stays where it was. The window keeps a working folder of its own
    // and never reads this one back, so nothing it does changes.
  }
  return true;
}

bool ServePendingMessages(HWND dialog) {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageA has taken the WM_QUIT off the queue, so it is posted again for the outer loop
    // to end on.
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    // A message that the dialog's keyboard handling has used must not be dispatched a second time.
    if (dialog != nullptr && ::IsDialogMessageA(dialog, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return true;
}

void RunModalLoop(HWND owner, HWND dialog, const bool* done) {
  if (owner) ::EnableWindow(owner, FALSE);
  MSG message;
  while (!*done) {
    const BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
    // 0 means WM_QUIT and -1 an error; both end the loop although the flag is still false.
    if (got <= 0) {
      if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (::IsDialogMessageA(dialog, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  // The owner is enabled while the dialog still exists. Were the dialog destroyed first, Windows
  // could activate another program's window instead of the disabled owner.
  if (owner) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
}

// The folder picker of Vista and later, IFileOpenDialog with
// FOS_PICKFOLDERS, rather than SHBrowseForFolder's tree: it is the dialog
// Explorer's users know, it takes a typed or pasted path, and MinGW-w64's
// headers and Wine 8 both have it (Wine shows it as a "#32770" dialog with a
// file-name box, which is how the tests answer it).
std::optional<std::string> RunFolderDialog(HWND owner, const std::string& start_folder) {
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Balances CoInitializeEx only if it succeeded, which includes S_FALSE for a thread already
  // initialised. Declared before the interface holders, it is destroyed after them, so COM is
  // still up when they release their objects.
  struct ComKept {
    HRESULT result;
    ~ComKept() {
      if (SUCCEEDED(result)) ::CoUninitialize();
    }
  } com_kept{com};
  IFileOpenDialog* dialog = nullptr;
  HRESULT result = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&dialog));
  if (FAILED(result)) throw Exception("Can't show the folder dialog");
  struct Released {
    IUnknown* object;
    ~Released() {
      if (object) object->Release();
    }
  } dialog_kept{dialog};
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // FOS_FORCEFILESYSTEM limits the choice to items with a file system path, which is asked for
  // below. Unlike the file dialogs, this one leaves the working directory alone.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                     FOS_NOCHANGEDIR);
  if (!start_folder.empty()) {
    IShellItem* start = nullptr;
    // A start folder that can't be resolved, for instance one deleted since, is passed over, and
    // the dialog opens where the system chooses.
    if (SUCCEEDED(::SHCreateItemFromParsingName(wide::Wide(start_folder).c_str(), nullptr,
                                                IID_PPV_ARGS(&start)))) {
      dialog->SetFolder(start);
      start->Release();
    }
  }
  result = dialog->Show(owner);
  // A cancel arrives as a failure code, so it is told apart before the other failures throw.
  if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  if (FAILED(result)) throw Exception("Can't show the folder dialog");
  IShellItem* chosen = nullptr;
  if (FAILED(dialog->GetResult(&chosen))) return std::nullopt;
  const Released chosen_kept{chosen};
  wchar_t* name = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &name))) return std::nullopt;
  const std::string folder = wide::Narrow(name);
  ::CoTaskMemFree(name);
  if (folder.empty()) return std::nullopt;
  return folder;
}

void ShowMessageDialog(HWND owner, const std::string& message) {
  const std::wstring text = wide::Wide(ShownLine(message));
  RegisterMessageClass();
  const HFONT font = MessageFont();
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  // Sizes are given for 96 dpi: at 144 dpi a margin of 12 becomes 18.
  const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
  // The text's size, wrapped at half the screen's width.
  RECT text_box{0, 0, ::GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  // Measured in the font that the label gets, so that the lines break in the same places when
  // shown.
  const HGDIOBJ old_font = ::SelectObject(screen, font);
  ::DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &text_box,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(screen, old_font);
  ::ReleaseDC(nullptr, screen);

  const int margin = scaled(12);
  const int button_width = scaled(75);
  const int button_height = scaled(25);
  const int text_width = std::max<int>(text_box.right, button_width);
  const int text_height = std::max<int>(text_box.bottom, scaled(13));
  // Three margins in height: above the text, between text and button, and below the button. At 96
  // dpi a text of 200 by 13 gives a client area of 224 by 74, which is then grown by the caption
  // and borders.
  RECT frame{0, 0, text_width + 2 * margin, text_height + button_height + 3 * margin};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD ex_style = WS_EX_DLGMODALFRAME;
  ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;

  MessageDialogState state;
  const HWND dialog =
      ::CreateWindowExA(ex_style, kMessageClass, kApplicationTitle, style, left, top, width, height,
                        owner, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ::SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  const HWND label = ::CreateWindowExW(
      0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin, margin,
      text_width, text_height, dialog, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  // For a child window the menu argument is its identifier, so a click reaches MessageProcedure as
  // WM_COMMAND with IDOK.
  const HWND ok = ::CreateWindowExA(
      0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
      margin + (text_width - button_width) / 2, text_height + 2 * margin, button_width,
      button_height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)),
      ::GetModuleHandleA(nullptr), nullptr);
  for (const HWND control : {label, ok})
    ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ::ShowWindow(dialog, SW_SHOW);
  ::SetFocus(ok);
  RunModalLoop(owner, dialog, &state.done);
  ::DestroyWindow(dialog);
  ::DeleteObject(font);
}

void ShowErrorBox(const std::string& message) {
  // The whole message, past any NUL byte, with no byte of it acting.
  const std::wstring text = wide::Wide(ShownLine(ErrorBoxText(message)));
  ::MessageBoxW(::GetActiveWindow(), text.c_str(), L"Tarvok", MB_OK | MB_ICONERROR);
}

void RunShowingFailures(const std::function<void()>& handler) {
  try {
    // The inner block shows the handler's failure, or nothing when FailureMessageOf gives no
    // message. The outer one catches what is thrown while that text is made, and its own box uses
    // fixed strings, which need no allocation here.
    try {
      handler();
    } catch (...) {
      if (const std::optional<FailureMessage> failure = FailureMessageOf(std::current_exception()))
        ShowErrorBox(failure->text);
    }
  } catch (...) {
    // The error box's text could not be made: no memory was left.
    ::MessageBoxA(::GetActiveWindow(), "Out of memory.", kApplicationTitle, MB_OK | MB_ICONERROR);
  }
}

}  // namespace tarvok::ui::win32
