// frm_main: the program's one window. A thin Qt view that lays out the
// controls, implements WindowPort for the logic of Tfrm_main and binds each
// control event to its handler.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/main.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/entry_menu.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tarvok::ui {

class DragCopies;
class ReplaceQuestionDialog;

// What the window takes from the process.
struct ProcessInfo {
  // The command-line arguments without the program's name, as bytes.
  std::vector<std::string> arguments;
  std::string executable_path;
  // The folder the program was started in; the current working directory
  // when the window is made, when empty.
  std::string start_folder;
};

class MainWindow final : public QWidget, public WindowPort {
  Q_OBJECT

 public:
  // Builds the window and runs FormCreate before it is first shown. Without
  // `dialogs` the platform's dialogs are used.
  MainWindow(ProcessInfo process, RegistryOpener open_registry,
             std::unique_ptr<Dialogs> dialogs = nullptr);
  ~MainWindow() override;

  Tfrm_main& form() { return form_; }
  // Removes the copies unpacked for drags, now (they go with the window too).
  void RemoveDragCopies();
  // How long engine work runs before the progress dialog appears.
  void SetProgressDelay(std::chrono::milliseconds delay) { progress_delay_ = delay; }
  // What "Open" asks to open a copy with; the desktop's default application
  // unless set.
  void SetDesktopOpener(DesktopOpener opener);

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

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The keys of the list and the buttons.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  // Runs one handler under the application's failure handler, unless a
  // command runs already; closes the window afterwards when that was asked
  // for meanwhile.
  void Run(const std::function<void()>& handler);
  // The dialog and the error box belong to the window once it is on screen.
  QWidget* DialogOwner();
  bool RunFileDialog(FileDialogRequest request, QString& last_chosen,
                     std::vector<std::string>& paths);
  void OpenDroppedFiles(const std::vector<std::string>& paths);
  void AddShortcuts();
  // Drags the line at `row` (the one under the pointer where the drag
  // began) out of the window, as the file it carries; the line is shown
  // selected first.
  void DragLine(int row);
  // A new empty folder for the file of one drag, inside the window's own
  // folder of drag copies.
  std::string NewDragFolder();
  // The context menu of the list line at `row`, shown at the global point:
  // only on an entry of a shown packed file, and never during a command
  // (entry_menu.cpp).
  void ShowEntryMenu(int row, const QPoint& global);
  void OpenEntry(int row);
  // The folder dialog of "Unpack to..." and "Unpack all to...".
  std::optional<QString> ChooseUnpackFolder();

  ProcessInfo process_;
  std::unique_ptr<Dialogs> dialogs_;
  QListWidget* list_ = nullptr;
  QLabel* label_ = nullptr;
  QString last_open_file_;
  QString last_save_file_;
  std::chrono::milliseconds progress_delay_{500};
  // Holds the files unpacked for drags until the window goes.
  std::unique_ptr<DragCopies> drag_copies_;
  DesktopOpener open_with_desktop_;
  QString last_unpack_folder_;
  // The replace question while it is up (replace_question.cpp).
  QPointer<ReplaceQuestionDialog> question_;
  Tfrm_main form_;
};

// The file paths that a drop of "text/uri-list" data names, as bytes, in
// drop order; non-local entries are left out.
std::vector<std::string> LocalPathsOfUriList(const QByteArray& uri_list);
// The "text/uri-list" data naming the absolute paths, given as bytes.
QByteArray UriListOfLocalPaths(const std::vector<std::string>& paths);

}  // namespace tarvok::ui
