// The window's modal dialogs on Win32: the open and save dialogs, the folder
// dialog, the message dialog and the error box.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvok::ui::win32 {

inline constexpr const char* kApplicationTitle = "Tarvok";

// OpenDialog1 or SaveDialog1: the common file dialog with its filters,
// default extension and options. It starts from the file chosen last in it.
class FileDialog {
 public:
  enum class Kind { kOpen, kSave };
  explicit FileDialog(Kind kind) : kind_(kind) {}

  // True with the chosen files' full paths when the user accepts: the open
  // dialog takes one or more, in its order, the save dialog one. The dialog
  // itself moves the current working directory to their folder.
  bool Run(HWND owner, std::vector<std::string>& paths);
  // The file that the next run starts from, as if chosen in the dialog.
  void Remember(const std::string& path) { last_path_ = path; }

 private:
  Kind kind_;
  std::string last_path_;
};

// The folder dialog of "Unpack to..." and "Unpack all to...": the system's
// folder picker, starting in `start_folder`. The chosen folder's full path,
// or nothing when the user cancels.
std::optional<std::string> RunFolderDialog(HWND owner, const std::string& start_folder);

// The message dialog: centred on the screen, captioned with the application
// title, no icon, the text word-wrapped at half the screen's width, and one
// OK button that answers Enter, Esc and the close box. The text is shown in
// the system's message font, as ShownLine shows text.
void ShowMessageDialog(HWND owner, const std::string& message);

// The error box: the platform's message box with the error icon, owned by the
// active window, the text as ErrorBoxText makes it, shown by ShownLine.
void ShowErrorBox(const std::string& message);

// Runs `handler` and shows a failure that escapes it in the error box, as the
// application's handler does: its text as FailureMessageOf gives it, an
// EAbort silently. No exception leaves it.
void RunShowingFailures(const std::function<void()>& handler);

// Runs a modal loop for `dialog` with `owner` disabled until `*done` turns
// true. A WM_QUIT met meanwhile is posted again for the main loop.
void RunModalLoop(HWND owner, HWND dialog, const bool* done);

// Serves the messages that wait, passing those of `dialog` through its
// keyboard handling. False when WM_QUIT was met (and posted again).
bool ServePendingMessages(HWND dialog);

}  // namespace tarvok::ui::win32
