// The main window frm_main as a Win32 window: its controls, and the
// WindowPort through which the window's logic (ui/main) drives them.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/main.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/entry_copies.h"

namespace tarvok::ui::win32 {

// The captions of the context menu of an entry.
inline constexpr const wchar_t* kOpenEntryCaption = L"Open";
inline constexpr const wchar_t* kUnpackEntryToCaption = L"Unpack to\u2026";
inline constexpr const wchar_t* kUnpackAllToCaption = L"Unpack all to\u2026";

// The failure of an "Open" that the system refused (ShellExecute).
inline constexpr const char* kNoOpenerMessage = "The system cannot open this file";

class MainWindow final : public WindowPort {
 public:
  // The window of a program started with `arguments` in `start_folder`, or
  // in the current working directory when that is empty.
  MainWindow(HINSTANCE instance, std::vector<std::string> arguments, std::string start_folder = {});
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow() override;

  // Creates the window and its controls and runs FormCreate; the window is
  // not shown yet.
  void Create();
  void Show(int show_command);
  HWND handle() const { return window_; }
  // The window's own keys: the shortcuts, and Enter and Delete on the list
  // and Enter on a button. True when the message was one and has been
  // handled; it then goes no further.
  bool TranslateKey(MSG& message);
  // Hands one message of the event loop on: the window's own keys first,
  // then its keyboard handling (Tab moves the focus), then the control.
  void Dispatch(MSG& message);

  // WindowPort.
  int LineCount() const override;
  std::string Line(int index) const override;
  void AppendLine(const std::string& line) override;
  void RemoveLine(int index) override;
  void ClearLines() override;
  int SelectedIndex() const override;
  void SetLabelCaption(const std::string& caption) override;
  bool RunOpenDialog(std::vector<std::string>& paths) override;
  bool RunSaveDialog(std::string& path) override;
  void ShowMessage(const std::string& text) override;
  void AskReplace(const ReplaceQuestion& question,
                  std::function<void(const ReplaceAnswer&)> answered) override;
  void CloseReplaceQuestion() override;
  std::vector<std::string> CommandLineArguments() const override;
  std::string ExecutablePath() const override;
  std::string StartFolder() const override;
  bool FollowWorkingFolder(const std::string& folder) override;
  void RunStep(const std::function<void()>& step) override;
  void PostToGuiThread(std::function<void()> call) override;
  void WaitForJob(Job& job) override;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
  // ListBox1's own messages first: a press of the button followed by a move
  // beyond the drag distance drags the selected line out.
  static LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                        DWORD_PTR self);
  // Drags the selected line out as the file it carries (Tfrm_main's
  // ListBox1StartDrag), one command; a failed unpacking starts no drag.
  void DragSelectedLine();
  // A new empty folder for one drag's or one "Open"'s file, in the
  // window's own folder of copies (entry_copies.h), which goes with the
  // window.
  std::string NewDragFolder();
  // The context menu of the list line at the screen point `at`, or of the
  // selected line when `at` is (-1, -1) (the Menu key, Shift+F10): only on
  // an entry of a shown packed file, and only while no command runs. It
  // selects its line; its commands come back as WM_COMMAND and act on the
  // selected line.
  void ShowEntryMenu(POINT at);
  // "Open": the selected entry unpacked alone into a fresh folder and opened
  // read-only with the system's default program for it.
  void OpenEntry(int row);
  // The folder dialog of the unpack commands: it starts in the packed
  // file's folder, later in the folder chosen last.
  std::optional<std::string> ChooseUnpackFolder();
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void CreateControls();
  HWND AddControl(const char* kind, const char* caption, DWORD style, int id, int left, int top,
                  int width, int height);
  void AddHint(HWND control, const char* hint);
  void OnCommand(int id, int code);
  void OnDropFiles(HDROP drop);
  // Runs a handler; a failure that escapes it goes to the error box.
  void Guarded(const std::function<void()>& handler);
  // Runs a handler as one command, guarded, unless a command runs already;
  // then the focus goes back where it was, and the window is destroyed when
  // a close was asked for meanwhile.
  void Command(const std::function<void()>& handler);
  int Scaled(int pixels) const;

  HINSTANCE instance_;
  std::vector<std::string> arguments_;
  std::string start_folder_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  // The bytes of each line of list_, which shows them printable.
  std::vector<std::string> lines_;
  HWND label_ = nullptr;
  HWND tooltip_ = nullptr;
  // The control that had the focus when the window was last deactivated.
  HWND last_focus_ = nullptr;
  // Where the button went down on the list, while it may become a drag.
  std::optional<POINT> press_;
  std::unique_ptr<EntryCopies> copies_;
  std::string last_unpack_folder_;
  HFONT font_ = nullptr;
  HACCEL shortcuts_ = nullptr;
  int dpi_ = 96;
  FileDialog open_dialog_;
  FileDialog save_dialog_;
  Tfrm_main form_;
};

}  // namespace tarvok::ui::win32
