#include "ui/win32/batch_run.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/partial_file.h"
#include "engine/stored_names.h"
#include "ui/job.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/progress_window.h"
#include "ui/win32/shown_line.h"

namespace tarvok::ui::win32 {
namespace {

constexpr char kCallsClass[] = "TarvokBatchCalls";
constexpr UINT kJobCallMessage = WM_APP + 1;

using Call = std::function<void()>;

// A hidden window of this thread that makes the calls the job sends. It is a
// top-level window, not a message-only one, so that it hears of the end of
// the session (log-off, shut-down), which only top-level windows are told:
// then what the command has under way is removed before the system ends the
// process.
class MessageOnlyGui final : public GuiThread {
 public:
  MessageOnlyGui() {
    static const bool registered = [] {
      WNDCLASSEXA type{};
      type.cbSize = sizeof type;
      type.lpfnWndProc = Procedure;
      type.hInstance = ::GetModuleHandleA(nullptr);
      type.lpszClassName = kCallsClass;
      return ::RegisterClassExA(&type) != 0;
    }();
    (void)registered;
    window_ = ::CreateWindowExA(WS_EX_TOOLWINDOW, kCallsClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, ::GetModuleHandleA(nullptr), nullptr);
  }
  ~MessageOnlyGui() override {
    // Calls still queued are dropped with their owners.
    MSG message;
    while (::PeekMessageA(&message, window_, kJobCallMessage, kJobCallMessage, PM_REMOVE))
      delete reinterpret_cast<Call*>(message.lParam);
    ::DestroyWindow(window_);
  }
  MessageOnlyGui(const MessageOnlyGui&) = delete;
  MessageOnlyGui& operator=(const MessageOnlyGui&) = delete;

  void PostToGuiThread(Call call) override {
    auto owned = std::make_unique<Call>(std::move(call));
    if (::PostMessageA(window_, kJobCallMessage, 0, reinterpret_cast<LPARAM>(owned.get())))
      owned.release();
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == kJobCallMessage) {
      const std::unique_ptr<Call> call(reinterpret_cast<Call*>(l));
      (*call)();
      return 0;
    }
    if (message == WM_QUERYENDSESSION) return TRUE;
    if (message == WM_CLOSE) {
      // Asked to end from outside (taskkill, a task manager's End task):
      // ended as the session's end would end it.
      partial_file::RemoveMarked();
      RemoveUnfinishedWork();
      ::TerminateProcess(::GetCurrentProcess(), 1);
      return 0;
    }
    if (message == WM_ENDSESSION) {
      // The session ends, and with it the process, at any moment after this
      // returns: the work goes first, and the process with it, before a
      // failure of the stopped work can show a box.
      if (w) {
        partial_file::RemoveMarked();
        RemoveUnfinishedWork();
        ::TerminateProcess(::GetCurrentProcess(), 1);
      }
      return 0;
    }
    return ::DefWindowProcA(window, message, w, l);
  }

  HWND window_ = nullptr;
};

// The window's face, Tahoma 8 pt, for the progress window.
HFONT WindowFont() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return ::CreateFontA(-::MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
}

// The message that lists the entries written under another name than their
// own, in one line, as the message dialog shows every text.
std::string RenamedMessage(const std::vector<std::string>& renamed) {
  std::string text = "Unpacked under other names: ";
  for (std::size_t i = 0; i < renamed.size(); ++i) text += (i == 0 ? "" : "; ") + renamed[i];
  return text;
}

}  // namespace

int RunBatchCommand(const StartOptions& options) {
  const HFONT font = WindowFont();
  bool succeeded = false;
  std::mutex renamed_lock;
  std::vector<std::string> renamed;
  RunShowingFailures([&] {
    MessageOnlyGui gui;
    Job job(gui, [&](Job& self) {
      if (options.command == StartCommand::kExtractHere) {
        JobMonitor monitor = self.monitor();
        monitor.renamed = [&](const std::string& entry, const std::string& output) {
          const std::lock_guard<std::mutex> held(renamed_lock);
          renamed.push_back(stored_names::Decoded(entry) + " as " + output);
        };
        ExtractHere(options.files, monitor);
      } else {
        PackHere(options.files, self.monitor());
      }
    });
    WaitWithProgress(nullptr, font, job);
    const bool cancelled = job.cancel_requested();
    try {
      job.Finish();
    } catch (const EBatchFailed&) {
      // One box for every file that failed, a line for each.
      std::string text;
      for (const std::string& line : BatchFailureLines(std::current_exception()))
        text += (text.empty() ? "" : "\n") + ShownLine(line);
      ::MessageBoxA(nullptr, text.c_str(), kApplicationTitle, MB_OK | MB_ICONERROR);
      return;
    }
    succeeded = !cancelled;
    // A list of what was renamed, even when a later failure stopped the
    // work: those files are there.
    if (!renamed.empty()) ShowMessageDialog(nullptr, RenamedMessage(renamed));
  });
  if (font) ::DeleteObject(font);
  return succeeded ? 0 : 1;
}

}  // namespace tarvok::ui::win32
