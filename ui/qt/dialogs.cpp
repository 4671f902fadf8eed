#include "ui/qt/dialogs.h"

#include <algorithm>

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/qt/application.h"

namespace tarvok::ui {
namespace {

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
    // Open takes one or more existing files; save takes any name and
    // replaces an existing file without asking.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, save);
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

  void ShowMessage(QWidget* owner, const QString& text) override {
    QScreen* const screen_of_owner = ScreenOf(owner);
    MessageDialog dialog(owner, screen_of_owner);
    dialog.setObjectName("MessageDialog");
    dialog.setWindowTitle(ApplicationTitle());
    dialog.setModal(true);

    auto* label = new QLabel(text, &dialog);
    label->setObjectName("MessageText");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Lines as long as the text needs, wrapped at half the screen's width.
    const QRect screen = screen_of_owner->geometry();
    const int wrap_width = screen.width() / 2;
    const QRect text_box =
        label->fontMetrics().boundingRect(QRect(0, 0, wrap_width, 1 << 20), Qt::TextWordWrap, text);
    label->setFixedWidth(std::max(text_box.width(), 1));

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
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
};

}  // namespace

std::unique_ptr<Dialogs> MakeQtDialogs() {
  return std::make_unique<QtDialogs>();
}

}  // namespace tarvok::ui
