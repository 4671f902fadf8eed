/*
 * Runs the GUI thread's message loop for as long as a job works, and lays a window with text, a
 * bar and Cancel over the disabled owner if the job takes long enough. WaitWithProgress gives the
 * job two callbacks, which note the latest report and the end, and a loop that sleeps until a
 * message comes or the window is due. The window itself stops nothing: it sets a flag, which the
 * loop reads after each round of messages and turns into Job::Cancel. The callbacks write plain
 * locals without a lock, so they count on running on the loop's own thread.
 */
#include "ui/win32/progress_window.h"

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/stored_names.h"
#include "engine/wide_text_windows.h"
#include "ui/progress_text.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/replace_question.h"
#include "ui/win32/shown_line.h"

namespace tarvok::ui::win32 {
namespace {

constexpr char kProgressClass[] = "TarvokProgress";
constexpr ULONGLONG kShowAfterMs = 500;
// Steps of the full bar: 1 MiB done of 4 stands at 1 * 1000 / 4 = 250.
constexpr int kBarRange = 1000;

// Has no window until Open. The window procedure finds the object through GWLP_USERDATA, so the
// object must keep its address while the window lives. Its destructor closes too, so an exception
// out of the wait does not leave the owner disabled.
class ProgressWindow {
 public:
  ProgressWindow(HWND owner, HFONT font) : owner_(owner), font_(font) {}
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;
  ~ProgressWindow() { Close(); }

  HWND window() const { return window_; }
  bool cancelled() const { return cancelled_; }
  bool open() const { return window_ != nullptr; }

  // Disables the owner and shows the window with the latest progress.
  void Open(const JobProgress& progress, ULONGLONG elapsed_ms) {
    if (owner_) ::EnableWindow(owner_, FALSE);
    Create();
    // A new window has an empty label and a bar at 0; this fills in what was reported before it
    // existed.
    Show(progress, elapsed_ms);
  }

  // The owner is enabled first, so that activation goes back to it and not
  // to another program's window.
  void Close() {
    // WaitWithProgress closes and then the destructor closes again; the second call must not touch
    // the owner.
    if (!window_) return;
    if (owner_) {
      ::EnableWindow(owner_, TRUE);
      ::SetActiveWindow(owner_);
    }
    ::DestroyWindow(window_);
    window_ = nullptr;
  }

  // The entry escaped as the list shows it, the mebibytes done, the share
  // done and the time left at the pace kept since the job began.
  void Show(const JobProgress& progress, ULONGLONG elapsed_ms) {
    // Reports also arrive before the window is due; they are dropped here, and WaitWithProgress
    // keeps the last one for Open.
    if (!window_) return;
    const std::uint64_t done = progress.done, total = progress.total;
    // An empty job counts as full, which also avoids a division by zero. The product is 64 bits
    // wide and is taken before the division; the other order would give 0 until the very end.
    const int position = total == 0 ? kBarRange : static_cast<int>(done * kBarRange / total);
    ::SendMessageA(bar_, PBM_SETPOS, position, 0);
    // Room enough: even the largest 64-bit count prints as 17592186044416.0, so two of them with
    // the words take 42 characters.
    char bytes[96];
    std::snprintf(bytes, sizeof bytes, "%.1f of %.1f MiB, ", done / 1048576.0, total / 1048576.0);
    // A name comes from a packed file: none of its bytes may act on the text.
    const std::string text =
        (progress.entry.empty() ? std::string()
                                : ShownLine(stored_names::Decoded(progress.entry)) + "\n") +
        ShownLine(bytes + ShareAndTimeLeft(done, total, std::chrono::milliseconds(elapsed_ms)));
    // Reports can come faster than the rounded figures change; setting the same text again would
    // only repaint the label.
    if (text != shown_) {
      ::SetWindowTextW(text_, wide::Wide(text).c_str());
      shown_ = text;
    }
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // Null for the messages that CreateWindowExA sends before Create has stored the pointer; those
    // get the default handling.
    auto* self = reinterpret_cast<ProgressWindow*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    // Returning 0 for WM_CLOSE keeps the default handling from destroying the window: it stays up
    // until the job has really stopped and Close runs.
    if (self && ((message == WM_COMMAND && (LOWORD(w) == IDCANCEL)) || message == WM_CLOSE)) {
      self->cancelled_ = true;
      return 0;
    }
    if (message == WM_CTLCOLORSTATIC) {
      ::SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    return ::DefWindowProcA(window, message, w, l);
  }

  void Create() {
    // A static, so the class is registered once per process however many jobs show a window; a
    // second registration of the same name would fail.
    static const bool registered = [] {
      WNDCLASSEXA type{};
      type.cbSize = sizeof type;
      type.lpfnWndProc = Procedure;
      type.hInstance = ::GetModuleHandleA(nullptr);
      type.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
      type.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
      type.lpszClassName = kProgressClass;
      return ::RegisterClassExA(&type) != 0;
    }();
    (void)registered;
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // Sizes are written for 96 dpi: at 144 dpi, 320 becomes 480.
    const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
    RECT frame{0, 0, scaled(320), scaled(110)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    // Over its owner, or with none (a batch command) over the work area.
    RECT owner_box{};
    if (owner_ == nullptr || !::GetWindowRect(owner_, &owner_box))
      ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &owner_box, 0);
    // AdjustWindowRectEx grows the client area outwards and makes left and top negative, so the
    // outer size is the difference of the edges.
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    window_ = ::CreateWindowExA(WS_EX_DLGMODALFRAME, kProgressClass, kApplicationTitle, style,
                                owner_box.left + (owner_box.right - owner_box.left - width) / 2,
                                owner_box.top + (owner_box.bottom - owner_box.top - height) / 2,
                                width, height, owner_, nullptr, instance, nullptr);
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Wide, to show every character of a name.
    text_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                              scaled(12), scaled(8), scaled(296), scaled(28), window_, nullptr,
                              instance, nullptr);
    bar_ = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, scaled(12), scaled(40),
                             scaled(296), scaled(18), window_, nullptr, instance, nullptr);
    ::SendMessageA(bar_, PBM_SETRANGE32, 0, kBarRange);
    const HWND cancel = ::CreateWindowExA(
        0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, scaled(233),
        scaled(70), scaled(75), scaled(25), window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance, nullptr);
    // The bar draws no text and needs no font.
    for (const HWND control : {text_, cancel})
      ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    ::ShowWindow(window_, SW_SHOW);
    ::SetFocus(cancel);
  }

  HWND owner_;
  HFONT font_;
  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HWND bar_ = nullptr;
  std::string shown_;
  // Never reset: once set, the loop calls Job::Cancel after each further round until the job
  // stops.
  bool cancelled_ = false;
};

}  // namespace

// Returns only after on_stopped has run; a cancel asks the job to end but does not leave the loop
// by itself.
void WaitWithProgress(HWND owner, HFONT font, Job& job) {
  ProgressWindow progress(owner, font);
  JobProgress latest;
  bool stopped = false;
  // The time shown counts from here, not from the opening of the window, and includes any time a
  // question was up.
  const ULONGLONG start = ::GetTickCount64();
  JobWatch watch;
  watch.on_progress = [&](const JobProgress& report) {
    latest = report;
    progress.Show(latest, ::GetTickCount64() - start);
  };
  watch.on_stopped = [&stopped] { stopped = true; };
  job.Watch(std::move(watch), [&] {
    while (!stopped) {
      DWORD wait = INFINITE;
      // Not over a question that waits for the user: once it has gone.
      if (!progress.open() && !job.awaiting_reply()) {
        // After 200 ms the wait is limited to 300 ms, so the window opens on time even if no
        // message comes. Once it is open the wait has no limit, and the end is noticed when a
        // message wakes the thread.
        const ULONGLONG ran = ::GetTickCount64() - start;
        if (ran >= kShowAfterMs)
          progress.Open(latest, ran);
        else
          wait = static_cast<DWORD>(kShowAfterMs - ran);
      }
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
      // A WM_QUIT met here ends the job; the main loop meets it again.
      const HWND question = ReplaceQuestionWindow();
      // Dialog keys go to the question while one is up, even with the progress window open beneath
      // it.
      if (!ServePendingMessages(question != nullptr ? question : progress.window())) job.Cancel();
      if (progress.cancelled()) job.Cancel();
    }
  });
  progress.Close();
}

}  // namespace tarvok::ui::win32
