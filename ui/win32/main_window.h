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

namespace tarvok::ui::win32 {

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
  static LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM w, LPARAM l,
                                        UINT_PTR id, DWORD_PTR self);
  // Drags the selected line out as the file it carries (Tfrm_main's
  // ListBox1StartDrag), one command; a failed unpacking starts no drag.
  void DragSelectedLine();
  // A new empty folder for one drag's file, in the window's own temporary
  // folder, which goes with the window.
  std::string NewDragFolder();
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
  std::string drag_root_;
  int drags_ = 0;
  HFONT font_ = nullptr;
  HACCEL shortcuts_ = nullptr;
  int dpi_ = 96;
  FileDialog open_dialog_;
  FileDialog save_dialog_;
  Tfrm_main form_;
};

}  // namespace tarvok::ui::win32
