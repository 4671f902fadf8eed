/*
 * Puts one question at a time over the owner and hands the user's choice to a callback.
 * ShowReplaceQuestion builds the window, records it in `shown` and returns at once; the caller's
 * message loop then brings the click to Procedure, which maps it to a choice for Answer. Answer
 * and CloseReplaceQuestion both end in TakeDown, the one place that gives the owner back and
 * destroys the window. `shown` has no lock, so all of this belongs on the GUI thread.
 */
#include "ui/win32/replace_question.h"

#include <string>
#include <utility>

#include "ui/win32/dialogs.h"
#include "ui/win32/shown_line.h"

namespace tarvok::ui::win32 {
namespace {

// Differs from the ids of the buttons, so a click on the check box matches none of them in
// Procedure and answers nothing; the box toggles itself and is read in Answer.
constexpr int kForAllId = 100;
// The buttons' ids, in the order of kReplaceButtonCaptions; Cancel is
// IDCANCEL, which Esc and the close box send too.
constexpr int kButtonIds[] = {101, 102, 103, IDCANCEL};
// Parallel to kButtonIds and the captions: index 1 is id 102 and kKeepBoth. A change of order must
// be made in all three, and the loops count on four entries.
constexpr ReplaceChoice kChoices[] = {ReplaceChoice::kReplace, ReplaceChoice::kKeepBoth,
                                      ReplaceChoice::kSkip, ReplaceChoice::kCancel};

// A null window means that no question is up; the other fields then have no meaning.
struct Question {
  HWND window = nullptr;
  HWND owner = nullptr;
  // Whether this question disabled the owner (a progress window may have).
  bool disabled_owner = false;
  std::function<void(const ReplaceAnswer&)> answered;
};
// The one question up; the GUI thread's alone.
Question shown;

// The handle is cleared before the owner is activated and the window destroyed, since both send
// messages: Procedure then no longer takes the window for the current question, and a nested call
// returns at once.
void TakeDown() {
  if (shown.window == nullptr) return;
  const HWND window = shown.window;
  shown.window = nullptr;
  if (shown.disabled_owner) {
    ::EnableWindow(shown.owner, TRUE);
    ::SetActiveWindow(shown.owner);
  }
  ::DestroyWindow(window);
}

// Reads the check box while the window still exists, and calls back last, from a local copy: the
// callback may show the next question, which fills `shown` anew.
void Answer(ReplaceChoice choice) {
  if (shown.window == nullptr) return;
  const ReplaceAnswer answer{choice, ::IsDlgButtonChecked(shown.window, kForAllId) == BST_CHECKED};
  std::function<void(const ReplaceAnswer&)> answered = std::move(shown.answered);
  // A moved-from std::function may still hold something, so it is emptied explicitly.
  shown.answered = nullptr;
  TakeDown();
  if (answered) answered(answer);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      // The comparison with `shown` ignores clicks for a window that is not the current question,
      // such as one still being built or already being taken down.
      for (int i = 0; i < 4; ++i)
        if (LOWORD(w) == kButtonIds[i] && window == shown.window) {
          Answer(kChoices[i]);
          return 0;
        }
      break;
    case WM_CLOSE:
      // The default handling would destroy the window without an answer; here Answer destroys it
      // through TakeDown.
      if (window == shown.window) Answer(ReplaceChoice::kCancel);
      return 0;
    case WM_CTLCOLORSTATIC:
      ::SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
  }
  return ::DefWindowProcA(window, message, w, l);
}

void Register() {
  static const bool registered = [] {
    WNDCLASSEXA type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = Procedure;
    type.hInstance = ::GetModuleHandleA(nullptr);
    type.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    type.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = kReplaceQuestionClass;
    return ::RegisterClassExA(&type) != 0;
  }();
  (void)registered;
}

}  // namespace

// A question still up is taken down first, and its callback is overwritten without being called.
void ShowReplaceQuestion(HWND owner, HFONT font, const ReplaceQuestion& question,
                         std::function<void(const ReplaceAnswer&)> answered) {
  TakeDown();
  Register();
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
  RECT frame{0, 0, scaled(400), scaled(124)};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  RECT owner_box{};
  if (owner == nullptr || !::GetWindowRect(owner, &owner_box))
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &owner_box, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const HINSTANCE instance = ::GetModuleHandleA(nullptr);
  const HWND window =
      ::CreateWindowExA(WS_EX_DLGMODALFRAME, kReplaceQuestionClass, kApplicationTitle, style,
                        owner_box.left + (owner_box.right - owner_box.left - width) / 2,
                        owner_box.top + (owner_box.bottom - owner_box.top - height) / 2, width,
                        height, owner, nullptr, instance, nullptr);
  // A name comes from a packed file: none of its bytes may act on the text.
  std::string text;
  // Each line is escaped by itself and the breaks are added afterwards, so a line break inside a
  // name cannot pass for one of them.
  for (const std::string& line : ReplaceQuestionLines(question))
    text += (text.empty() ? "" : "\r\n") + ShownLine(line);
  const HWND label = ::CreateWindowExA(
      0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, scaled(12),
      scaled(10), scaled(376), scaled(44), window, nullptr, instance, nullptr);
  const HWND for_all = ::CreateWindowExA(
      0, "BUTTON", kForAllTheRestCaption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
      scaled(12), scaled(60), scaled(376), scaled(18), window,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kForAllId)), instance, nullptr);
  ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ::SendMessageA(for_all, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND skip = nullptr;
  // Left edges at 70, 150, 230 and 310, each button 75 wide: the last ends at 385 of the 400
  // before scaling.
  for (int i = 0; i < 4; ++i) {
    const HWND button = ::CreateWindowExA(
        0, "BUTTON", kReplaceButtonCaptions[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
        scaled(70 + 80 * i), scaled(88), scaled(75), scaled(25), window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonIds[i])), instance, nullptr);
    ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (kChoices[i] == ReplaceChoice::kSkip) skip = button;
  }
  // Recorded only now, with all the controls made; TakeDown above has already cleared the previous
  // question.
  shown.window = window;
  shown.owner = owner;
  shown.answered = std::move(answered);
  // Under a progress window the owner is disabled already, and stays so.
  shown.disabled_owner = owner != nullptr && ::IsWindowEnabled(owner);
  if (shown.disabled_owner) ::EnableWindow(owner, FALSE);
  ::ShowWindow(window, SW_SHOW);
  ::SetForegroundWindow(window);
  // Nothing is replaced by a stray Enter: the focus starts on Skip.
  ::SetFocus(skip);
}

// TakeDown does not call the callback; emptying it here releases what it captured. Does no harm
// when no question is up.
void CloseReplaceQuestion() {
  shown.answered = nullptr;
  TakeDown();
}

// WaitWithProgress asks for this in each round, as the question can come and go while the job
// runs.
HWND ReplaceQuestionWindow() {
  return shown.window;
}

}  // namespace tarvok::ui::win32
