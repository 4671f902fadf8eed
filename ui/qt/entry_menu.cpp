/*
 * Shows the context menu of a list line and carries out the command picked there. ShowEntryMenu
 * gives the work to form_ inside Run, so a failure reaches the error box and control still comes
 * back here. form_ takes paths as bytes while Qt and the dialogs take QString, so paths are
 * converted at each crossing.
 */
#include "ui/qt/entry_menu.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QUrl>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/errors.h"
#include "ui/qt/main_window.h"
#include "ui/qt/shown_text.h"

namespace tarvok::ui {
namespace {

std::string BytesOf(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString NameOf(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

}  // namespace

EntryCommand RunEntryMenu(QWidget* owner, const QPoint& global) {
  QMenu menu(owner);
  menu.setObjectName(kEntryMenuName);
  QAction* open = menu.addAction(ShownText(kOpenEntryCaption));
  QAction* unpack_to = menu.addAction(ShownText(kUnpackEntryToCaption));
  QAction* unpack_all_to = menu.addAction(ShownText(kUnpackAllToCaption));
  // exec gives null when the menu is dismissed; that matches no action and falls through to kNone.
  const QAction* chosen = menu.exec(global);
  if (chosen == open) return EntryCommand::kOpen;
  if (chosen == unpack_to) return EntryCommand::kUnpackTo;
  if (chosen == unpack_all_to) return EntryCommand::kUnpackAllTo;
  return EntryCommand::kNone;
}

bool OpenWithDesktop(const QUrl& url) {
  return QDesktopServices::openUrl(url);
}

void MakeReadOnly(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Replaces the whole mode rather than removing bits, so execute bits go as well as write bits.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace, error);
  if (error) throw EInOutError("Can't make the copy read-only", error.value(), path);
}

void MainWindow::SetDesktopOpener(DesktopOpener opener) {
  open_with_desktop_ = std::move(opener);
}

void MainWindow::ShowEntryMenu(int row, const QPoint& global) {
  // The list passes row -1 when no line is under the pointer or selected, so the row is checked
  // before anything uses it.
  if (form_.IsBusy() || !form_.IsEntryLine(row)) return;
  // The line the commands act on is the one shown selected.
  list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  switch (RunEntryMenu(this, global)) {
    case EntryCommand::kNone:
      return;
    case EntryCommand::kOpen:
      OpenEntry(row);
      return;
    case EntryCommand::kUnpackTo:
      // The folder dialog runs inside the command too; cancelling it unpacks nothing.
      Run([&] {
        if (const std::optional<QString> folder = ChooseUnpackFolder())
          form_.UnpackEntryTo(row, BytesOf(*folder));
      });
      return;
    case EntryCommand::kUnpackAllTo:
      Run([&] {
        if (const std::optional<QString> folder = ChooseUnpackFolder())
          form_.UnpackAllTo(BytesOf(*folder));
      });
      return;
  }
}

// For a packed file /data/x.tvk the first dialog starts in /data. Cancelling leaves
// last_unpack_folder_ as it was, so only a real choice moves the next start.
std::optional<QString> MainWindow::ChooseUnpackFolder() {
  // First the packed file's folder, then the folder chosen last.
  const QString start = last_unpack_folder_.isEmpty()
                            ? QFileInfo(NameOf(form_.PackedFilePath())).absolutePath()
                            : last_unpack_folder_;
  const std::optional<QString> folder = dialogs_->RunFolderDialog(DialogOwner(), start);
  if (!folder || folder->isEmpty()) return std::nullopt;
  last_unpack_folder_ = *folder;
  return folder;
}

void MainWindow::OpenEntry(int row) {
  std::string folder;
  bool made = false;
  Run([&] {
    // The callback also notes the new folder in `folder`, so the cleanup after Run knows it even
    // when the unpacking throws.
    const std::string copy = form_.OpenEntryCopy(row, [&] { return folder = NewDragFolder(); });
    if (copy.empty()) return;
    // Set before the steps below: if one of them throws, the unpacked copy stays until the drag
    // copies are removed.
    made = true;
    const std::string path = std::filesystem::absolute(copy).string();
    MakeReadOnly(path);
    const DesktopOpener& opener = open_with_desktop_ ? open_with_desktop_ : OpenWithDesktop;
    if (!opener(QUrl::fromLocalFile(NameOf(path)))) throw Exception(kNoOpenerMessage);
  });
  // A failed unpacking leaves no copy behind.
  if (!made && !folder.empty()) QDir(NameOf(folder)).removeRecursively();
}

}  // namespace tarvok::ui
