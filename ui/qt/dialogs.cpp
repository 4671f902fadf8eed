#include "ui/qt/dialogs.h"

#include <algorithm>

#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/qt/application.h"

namespace tarvok::ui {
namespace {

// Runs longer than this many characters without a blank get a break
// opportunity after each character, so that a long escaped name wraps
// instead of being cut: word wrap alone breaks only at blanks.
constexpr int kLongestUnbrokenRun = 24;
constexpr QChar kZeroWidthSpace(0x200B);

QString BreakableText(const QString& text) {
  QString shown;
  shown.reserve(text.size() * 2);
  int run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    run = ch.isSpace() ? 0 : run + 1;
    shown += ch;
    // Never between the halves of a surrogate pair.
    if (run >= kLongestUnbrokenRun && !ch.isHighSurrogate() && i + 1 < text.size() &&
        !text[i + 1].isSpace())
      shown += kZeroWidthSpace;
  }
  return shown;
}

// How wide a dialog must be for the window manager to show `caption` whole
// in its title bar, beside the title bar's icon and buttons.
int CaptionRoom(const QWidget& dialog, const QString& caption) {
  QFont title_font = dialog.font();
  title_font.setBold(true);
  const int buttons = 5 * dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
  return QFontMetrics(title_font).horizontalAdvance(caption) + buttons;
}

QScreen* ScreenOf(QWidget* owner) {
  if (owner != nullptr && owner->screen() != nullptr) return owner->screen();
  return QGuiApplication::primaryScreen();
}

// Centred on its screen, its frame included once the frame is known.
class MessageDialog final : public QDialog {
 public:
  MessageDialog(QWidget* owner, QScreen* screen)
      : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
        screen_(screen) {}

  void Centre() {
    QRect frame = frameGeometry();
    frame.moveCenter(screen_->geometry().center());
    move(frame.topLeft());
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    Centre();
  }

 private:
  QScreen* screen_;
};

class QtDialogs final : public Dialogs {
 public:
  std::optional<QStringList> RunFileDialog(QWidget* owner,
                                           const FileDialogRequest& request) override {
    const bool save = request.kind == FileDialogRequest::Kind::kSave;
    QFileDialog dialog(owner);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open takes one or more existing files; save takes any name, and asks
    // before it names an existing file, which Create would replace.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFiles);
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty()) dialog.selectNameFilter(request.filters.front());
    dialog.setDefaultSuffix(request.default_suffix);
    if (!request.start_file.isEmpty()) dialog.selectFile(request.start_file);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    if (save) chosen.erase(chosen.begin() + 1, chosen.end());
    return chosen;
  }

  std::optional<QString> RunFolderDialog(QWidget* owner, const QString& start_folder) override {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!start_folder.isEmpty()) dialog.setDirectory(start_folder);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
  }

  void ShowMessage(QWidget* owner, const QString& text) override {
    QScreen* const screen_of_owner = ScreenOf(owner);
    MessageDialog dialog(owner, screen_of_owner);
    dialog.setObjectName("MessageDialog");
    dialog.setWindowTitle(ApplicationTitle());
    dialog.setModal(true);

    const QString shown = BreakableText(text);
    auto* label = new QLabel(shown, &dialog);
    label->setObjectName("MessageText");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Lines as long as the text needs, wrapped at half the screen's width.
    const QRect screen = screen_of_owner->geometry();
    const int wrap_width = screen.width() / 2;
    const QRect text_box = label->fontMetrics().boundingRect(QRect(0, 0, wrap_width, 1 << 20),
                                                             Qt::TextWordWrap, shown);
    // Never narrower than the caption needs, beside the layout's margins.
    const QStyle& style = *dialog.style();
    const int caption_width = CaptionRoom(dialog, ApplicationTitle()) -
                              style.pixelMetric(QStyle::PM_LayoutLeftMargin) -
                              style.pixelMetric(QStyle::PM_LayoutRightMargin);
    label->setFixedWidth(std::max({text_box.width(), caption_width, 1}));

    auto* ok = new QPushButton(QObject::tr("OK"), &dialog);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(label);
    layout->addLayout(buttons);

    layout->activate();
    dialog.adjustSize();
    dialog.Centre();
    // Esc and the close box reject, Enter and OK accept: every way closes it.
    dialog.exec();
  }

  void ShowError(QWidget* owner, const QString& text) override {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), BreakableText(text), QMessageBox::Ok,
                    owner);
    box.setTextFormat(Qt::PlainText);
    // Never narrower than the caption needs in the title bar, which the
    // window manager would shorten otherwise ("Ta… k").
    // A row of its own under the box's grid holds it that wide.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
      grid->addItem(new QSpacerItem(CaptionRoom(box, ApplicationTitle()), 0, QSizePolicy::Minimum,
                                    QSizePolicy::Fixed),
                    grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
  }
};

}  // namespace

std::unique_ptr<Dialogs> MakeQtDialogs() {
  return std::make_unique<QtDialogs>();
}

}  // namespace tarvok::ui
