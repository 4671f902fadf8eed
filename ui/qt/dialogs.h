// The modal dialogs the window runs: the file dialogs, the message dialog and
// the error box. The window reaches them through Dialogs, so tests can answer
// them in place of a user.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace tarvok::ui {

// One run of a file dialog, as the window asks for it.
struct FileDialogRequest {
  enum class Kind { kOpen, kSave };
  Kind kind = Kind::kOpen;
  // Display texts with their patterns, e.g. "Others (*.*)"; the first is
  // selected when the dialog opens.
  QStringList filters;
  // Appended with a "." to a name typed without an extension; empty for none.
  QString default_suffix;
  // The file-name field's text when the dialog opens: the file chosen last.
  QString start_file;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen files' full paths, or nothing when the user cancels. The open
  // dialog takes one or more existing files and gives them in its order; the
  // save dialog gives one file.
  virtual std::optional<QStringList> RunFileDialog(QWidget* owner,
                                                   const FileDialogRequest& request) = 0;
  // The chosen existing folder's full path, or nothing when the user
  // cancels; `start_folder` is shown first when it is not empty.
  virtual std::optional<QString> RunFolderDialog(QWidget* owner, const QString& start_folder) = 0;
  // Returns once the user has closed the message dialog.
  virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
  virtual void ShowError(QWidget* owner, const QString& text) = 0;
};

// The dialogs of the platform through Qt.
std::unique_ptr<Dialogs> MakeQtDialogs();

}  // namespace tarvok::ui
