#include "ui/qt/main_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "ui/layout.h"
#include "ui/qt/drag_copies.h"
#include "ui/qt/drag_selection.h"
#include "ui/qt/failure_box.h"
#include "ui/qt/process.h"
#include "ui/qt/progress_dialog.h"
#include "ui/qt/replace_question.h"
#include "ui/qt/screen_place.h"
#include "ui/qt/shown_text.h"

namespace tarvok::ui {
namespace {

// The stored bytes of a list line, beside the printable text it shows.
constexpr int kLineBytesRole = Qt::UserRole;
constexpr const char* kUriListFormat = "text/uri-list";

// The buttons' handlers, by the buttons' names in the layout.
const struct {
  const char* name;
  void (Tfrm_main::*handler)();
} kButtons[] = {
    {"bt_open", &Tfrm_main::bt_openClick}, {"bt_create", &Tfrm_main::bt_createClick},
    {"bt_cut", &Tfrm_main::bt_cutClick},   {"Button1", &Tfrm_main::Button1Click},
    {"Button2", &Tfrm_main::Button2Click}, {"Button3", &Tfrm_main::Button3Click},
    {"Button4", &Tfrm_main::Button4Click},
};

void (Tfrm_main::*HandlerOf(const char* name))() {
  for (const auto& button : kButtons)
    if (qstrcmp(button.name, name) == 0) return button.handler;
  return nullptr;
}

QRect GeometryOf(const layout::Control& control) {
  return {control.left, control.top, control.width, control.height};
}

// Keys that press a button from anywhere in the window.
const struct {
  const char* keys;
  const char* button;
} kButtonShortcuts[] = {
    {"Ctrl+O", "bt_open"},
    {"Ctrl+S", "bt_create"},
    {"Ctrl+E", "Button1"},
};
constexpr const char* kCloseShortcut = "Ctrl+Q";

// ListBox1, whose drags the window makes itself: of the line that was under
// the pointer when the button went down.
class LineList final : public QListWidget {
 public:
  LineList(QWidget* parent, std::function<void(int row)> start_drag,
           std::function<void(int row, const QPoint& global)> show_menu)
      : QListWidget(parent), start_drag_(std::move(start_drag)), show_menu_(std::move(show_menu)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    pressed_row_ = indexAt(event->position().toPoint()).row();
    QListWidget::mousePressEvent(event);
  }
  void startDrag(Qt::DropActions) override { start_drag_(pressed_row_); }
  // The menu of the line under the pointer, or of the selected line when
  // the keyboard asks for it.
  void contextMenuEvent(QContextMenuEvent* event) override {
    int row = indexAt(event->pos()).row();
    QPoint global = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
      const QModelIndexList selected = selectionModel()->selectedIndexes();
      row = selected.isEmpty() ? -1 : selected.front().row();
      if (row >= 0) global = viewport()->mapToGlobal(visualRect(selected.front()).center());
    }
    event->accept();
    show_menu_(row, global);
  }

 private:
  std::function<void(int row)> start_drag_;
  std::function<void(int row, const QPoint& global)> show_menu_;
  int pressed_row_ = -1;
};

bool IsEnterKey(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Every line of ListBox1 is one fixed height.
class LineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(layout::kLineHeight);
    // No wider than the list, which then gives every line its own width, so
    // that a long line is shortened to fit rather than cut at the edge.
    size.setWidth(1);
    return size;
  }
  // The current line shows its focus mark whenever the list has the focus,
  // not only after a key moved the focus there, as standard list boxes do.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shown(option);
    if (shown.state & QStyle::State_HasFocus) shown.state |= QStyle::State_KeyboardFocusChange;
    QStyledItemDelegate::paint(painter, shown, index);
  }
  // A line cut short shows its whole text as a tooltip; a line shown whole
  // has none, as the list itself has none.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip || view == nullptr)
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem line(option);
    initStyleOption(&line, index);
    const QStyle* style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &line, view).width();
    if (line.fontMetrics.horizontalAdvance(line.text) <= room - 2 * margin) {
      QToolTip::hideText();
      return true;
    }
    QToolTip::showText(event->globalPos(), line.text, view->viewport(), line.rect);
    return true;
  }
};

bool IsUpOrDownKey(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down) &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QFont WindowFont() {
  QFont font;
  font.setFamilies({"Tahoma", "sans-serif"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  font.setWeight(QFont::Normal);
  return font;
}

std::string BytesOf(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

MainWindow::MainWindow(ProcessInfo process, RegistryOpener open_registry,
                       std::unique_ptr<Dialogs> dialogs)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      process_(std::move(process)),
      dialogs_(dialogs ? std::move(dialogs) : MakeQtDialogs()),
      form_(*this, std::move(open_registry)) {
  if (process_.start_folder.empty()) process_.start_folder = CurrentFolder();
  setObjectName("frm_main");
  setWindowTitle(layout::kCaption);
  setFont(WindowFont());
  BuildControls();
  // A fixed frame: the client area keeps its size and every control sits at
  // its place from the top-left corner, whatever the window manager does.
  setFixedSize(layout::kClientWidth, layout::kClientHeight);
  PlaceOnScreen(*this, QPoint(layout::kWindowLeft, layout::kWindowTop));
  setAcceptDrops(true);
  AddShortcuts();
  Run([this] { form_.FormCreate(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::RemoveDragCopies() {
  drag_copies_.reset();
}

void MainWindow::BuildControls() {
  // Made in tab order, Label1 (no focus) last.
  QWidget* previous = nullptr;
  for (const layout::Control& c : layout::kControls) {
    QWidget* control = nullptr;
    switch (c.kind) {
      case layout::Control::Kind::kLabel:
        label_ = new QLabel(c.caption, this);
        label_->setTextFormat(Qt::PlainText);
        label_->setAccessibleDescription("Number of files in the list");
        control = label_;
        break;
      case layout::Control::Kind::kList:
        list_ = new LineList(
            this, [this](int row) { DragLine(row); },
            [this](int row, const QPoint& global) { ShowEntryMenu(row, global); });
        list_->setAccessibleName("Files");
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setSortingEnabled(false);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list_->setDragDropMode(QAbstractItemView::DragOnly);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // A long line shows its start and its end, the name's own part and
        // its extension; resting the pointer on it shows it whole
        // (LineDelegate).
        list_->setTextElideMode(Qt::ElideMiddle);
        list_->setWordWrap(false);
        list_->setUniformItemSizes(true);
        list_->setItemDelegate(new LineDelegate(list_));
        connect(list_, &QListWidget::itemDoubleClicked, this,
                [this] { Run([this] { form_.ListBox1DblClick(); }); });
        list_->installEventFilter(this);
        control = list_;
        break;
      case layout::Control::Kind::kButton: {
        auto* button = new QPushButton(c.caption, this);
        button->setToolTip(c.hint);
        button->setAutoDefault(false);
        button->setDefault(false);
        const auto handler = HandlerOf(c.name);
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Run([&] { (form_.*handler)(); }); });
        button->installEventFilter(this);
        control = button;
        break;
      }
    }
    control->setObjectName(c.name);
    control->setGeometry(GeometryOf(c));
    if (!c.tab_stop) continue;
    if (previous != nullptr) setTabOrder(previous, control);
    previous = control;
  }
}

void MainWindow::AddShortcuts() {
  for (const auto& shortcut : kButtonShortcuts) {
    auto* keys = new QShortcut(QKeySequence(shortcut.keys), this);
    keys->setAutoRepeat(false);
    auto* button = findChild<QPushButton*>(shortcut.button);
    connect(keys, &QShortcut::activated, button, &QPushButton::click);
  }
  auto* close_keys = new QShortcut(QKeySequence(kCloseShortcut), this);
  close_keys->setAutoRepeat(false);
  connect(close_keys, &QShortcut::activated, this, &QWidget::close);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (watched == list_) {
    // Enter does what a double-click on the selected line does.
    if (IsEnterKey(key) && SelectedIndex() >= 0) {
      Run([this] { form_.ListBox1DblClick(); });
      return true;
    }
    if (key.key() == Qt::Key_Delete && key.modifiers() == Qt::NoModifier) {
      Run([this] { form_.ListBox1DeleteKey(); });
      return true;
    }
    // With no line selected, the first Up or Down selects the current line
    // (the first one after a listing) rather than the next one.
    if (IsUpOrDownKey(key) && SelectedIndex() < 0 && LineCount() > 0) {
      list_->setCurrentRow(std::max(list_->currentRow(), 0), QItemSelectionModel::ClearAndSelect);
      return true;
    }
  } else if (auto* button = qobject_cast<QPushButton*>(watched); button && IsEnterKey(key)) {
    // Enter clicks the focused button as Space does; no button is a default.
    if (!key.isAutoRepeat()) button->click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::Run(const std::function<void()>& handler) {
  form_.RunCommand([&] { RunCommand(*dialogs_, DialogOwner(), handler); });
  // Only a command shows or leaves a packed file.
  setWindowTitle(ShownText(WindowCaption(form_.PackedFilePath())));
  if (form_.IsClosePending() && !form_.IsBusy()) close();
}

QWidget* MainWindow::DialogOwner() {
  return isVisible() ? this : nullptr;
}

int MainWindow::LineCount() const {
  return list_->count();
}

std::string MainWindow::Line(int index) const {
  return list_->item(index)->data(kLineBytesRole).toByteArray().toStdString();
}

void MainWindow::AppendLine(const std::string& line) {
  const QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
  // Shown so that no byte of it acts as a control character: a name from a
  // packed file may hold any.
  const QString shown = ShownText(line);
  auto* item = new QListWidgetItem(shown);
  item->setData(kLineBytesRole, bytes);
  list_->addItem(item);
  // The first line is the current one, unselected, as in a standard list box.
  if (list_->currentRow() < 0) list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void MainWindow::RemoveLine(int index) {
  delete list_->takeItem(index);
}

void MainWindow::ClearLines() {
  list_->clear();
}

int MainWindow::SelectedIndex() const {
  const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

void MainWindow::SetLabelCaption(const std::string& caption) {
  const QString text = ShownText(caption);
  label_->setText(text);
  // A screen reader announces the count as shown.
  label_->setAccessibleName(text);
  // Sized to its text, growing to the right of its fixed left edge.
  const layout::Control& place = *layout::Find("Label1");
  label_->setGeometry(place.left, place.top, label_->sizeHint().width(), place.height);
}

bool MainWindow::RunOpenDialog(std::vector<std::string>& paths) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::kOpen;
  request.filters = {"Tarvok packed file (*.tvk)", "Others (*)"};
  return RunFileDialog(std::move(request), last_open_file_, paths);
}

bool MainWindow::RunSaveDialog(std::string& path) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::kSave;
  request.filters = {"Tarvok packed file (*.tvk)"};
  request.default_suffix = "tvk";
  std::vector<std::string> paths;
  if (!RunFileDialog(std::move(request), last_save_file_, paths)) return false;
  path = paths.front();
  return true;
}

bool MainWindow::RunFileDialog(FileDialogRequest request, QString& last_chosen,
                               std::vector<std::string>& paths) {
  request.start_file = last_chosen;
  const std::optional<QStringList> chosen = dialogs_->RunFileDialog(this, request);
  if (!chosen || chosen->isEmpty()) return false;
  paths.clear();
  for (const QString& file : *chosen) paths.push_back(BytesOf(file));
  // The files of one choice share a folder; the last is remembered, as if
  // each had been chosen in turn.
  last_chosen = chosen->back();
  return true;
}

void MainWindow::ShowMessage(const std::string& text) {
  dialogs_->ShowMessage(DialogOwner(), ShownText(text));
}

void MainWindow::AskReplace(const ReplaceQuestion& question,
                            std::function<void(const ReplaceAnswer&)> answered) {
  question_ = new ReplaceQuestionDialog(this, question, std::move(answered));
}

void MainWindow::CloseReplaceQuestion() {
  if (question_) question_->Withdraw();
}

std::vector<std::string> MainWindow::CommandLineArguments() const {
  return process_.arguments;
}

std::string MainWindow::ExecutablePath() const {
  return process_.executable_path;
}

std::string MainWindow::StartFolder() const {
  return process_.start_folder;
}

bool MainWindow::FollowWorkingFolder(const std::string& folder) {
  return EnterFolder(folder);
}

void MainWindow::RunStep(const std::function<void()>& step) {
  RunCommand(*dialogs_, DialogOwner(), step);
}

void MainWindow::PostToGuiThread(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void MainWindow::WaitForJob(Job& job) {
  WaitWithProgress(this, progress_delay_, job);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!form_.IsBusy() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  std::vector<std::string> paths;
  if (data->hasFormat(kUriListFormat)) {
    // The raw list keeps the bytes of names that are no valid UTF-8.
    paths = LocalPathsOfUriList(data->data(kUriListFormat));
  } else {
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) paths.push_back(BytesOf(url.toLocalFile()));
  }
  if (form_.IsBusy() || paths.empty()) return;
  event->acceptProposedAction();
  // Taken after the drop has ended, so that dialogs never run inside it.
  QTimer::singleShot(0, this, [this, paths] { OpenDroppedFiles(paths); });
}

void MainWindow::OpenDroppedFiles(const std::vector<std::string>& paths) {
  // One command: a drop that comes while another runs is refused whole.
  Run([&] {
    bool folder_dropped = false;
    for (const std::string& path : paths) {
      if (form_.IsClosePending()) return;
      const QString name = QFile::decodeName(QByteArray::fromStdString(path));
      // The open dialog yields files only.
      if (QFileInfo(name).isDir()) {
        folder_dropped = true;
        continue;
      }
      last_open_file_ = name;
      form_.TakeFolderOf(path);
      RunStep([&] { form_.OpenChosenFile(path); });
    }
    // Once for the whole drop, after the files it brought.
    if (folder_dropped && !form_.IsClosePending()) ShowMessage(kFolderDropMessage);
  });
}

void MainWindow::DragLine(int row) {
  if (form_.IsBusy() || row < 0 || row >= LineCount()) return;
  // The line that goes is the one shown selected.
  list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  std::string folder;
  bool made = false;
  // One command: the unpacking and the drag. Meanwhile the window takes no
  // other command and no drop, and a close waits for the drag's end.
  Run([&] {
    std::string path = form_.ListBox1StartDrag(row, [&] { return folder = NewDragFolder(); });
    made = true;
    if (path.empty()) return;
    path = std::filesystem::absolute(path).string();
    auto* data = new QMimeData;
    data->setData(kUriListFormat, UriListOfLocalPaths({path}));
    // Qt deletes the drag once it has ended.
    auto* drag = new QDrag(list_);
    drag->setMimeData(data);
    ClaimDragSelection();
    drag->exec(Qt::CopyAction, Qt::CopyAction);
  });
  // A failed unpacking leaves nothing that a drag could carry.
  if (!made && !folder.empty())
    QDir(QFile::decodeName(QByteArray::fromStdString(folder))).removeRecursively();
}

std::string MainWindow::NewDragFolder() {
  if (!drag_copies_) drag_copies_ = std::make_unique<DragCopies>(TarvokCacheFolder());
  return drag_copies_->NewFolder();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // During a command the job is cancelled, and the window closes once the
  // command has ended.
  if (form_.AskToClose())
    event->accept();
  else
    event->ignore();
}

std::vector<std::string> LocalPathsOfUriList(const QByteArray& uri_list) {
  std::vector<std::string> paths;
  for (QByteArray line : uri_list.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (!line.toLower().startsWith("file:")) continue;
    QByteArray rest = line.mid(5);
    if (rest.startsWith("//")) {
      // file://host/path: only this machine's files.
      const qsizetype slash = rest.indexOf('/', 2);
      if (slash < 0) continue;
      const QByteArray host = rest.mid(2, slash - 2);
      if (!host.isEmpty() && host.toLower() != "localhost") continue;
      rest = rest.mid(slash);
    }
    if (!rest.startsWith('/')) continue;
    paths.push_back(QByteArray::fromPercentEncoding(rest).toStdString());
  }
  return paths;
}

QByteArray UriListOfLocalPaths(const std::vector<std::string>& paths) {
  QByteArray uri_list;
  for (const std::string& path : paths)
    uri_list += "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
  return uri_list;
}

}  // namespace tarvok::ui
