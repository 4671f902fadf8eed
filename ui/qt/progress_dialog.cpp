/*
 * Waits for a job in a nested event loop and, once a delay has passed, puts up a progress dialog
 * while an application-wide event filter holds input back from the owner's window. Progress
 * reports are kept from the start, so a dialog that appears late opens with the latest figures.
 * Cancelling only asks the job to stop; the dialog goes when the wait ends, not when the user
 * dismisses it.
 */
#include "ui/qt/progress_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "ui/progress_text.h"
#include "ui/qt/application.h"
#include "ui/qt/shown_text.h"

namespace tarvok::ui {
namespace {

// Byte counts are 64-bit while QProgressBar takes int, so the bar shows a share in thousandths
// instead of bytes.
constexpr int kBarSteps = 1000;

}  // namespace

InputBlocker::InputBlocker(QWidget* window) : window_(window) {
  qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
  qApp->removeEventFilter(this);
}

// Sits on the application object and so sees events before their receivers do; returning true
// swallows one. Types not listed, such as Close and Paint, pass untouched.
bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      break;
    default:
      return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // The progress dialog is a child of the owner but a window of its own, so window() differs there
  // and its input passes.
  return widget != nullptr && window_ != nullptr && widget->window() == window_;
}

ProgressDialog::ProgressDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      entry_label_(new QLabel(this)),
      bytes_label_(new QLabel(this)),
      share_label_(new QLabel(this)),
      bar_(new QProgressBar(this)) {
  setObjectName("ProgressDialog");
  setWindowTitle(ApplicationTitle());
  setWindowModality(Qt::NonModal);
  entry_label_->setObjectName("EntryName");
  entry_label_->setTextFormat(Qt::PlainText);
  entry_label_->setMinimumWidth(320);
  bytes_label_->setObjectName("BytesDone");
  share_label_->setObjectName("ShareDone");
  bar_->setRange(0, kBarSteps);
  bar_->setTextVisible(false);

  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("CancelButton");
  connect(cancel, &QPushButton::clicked, this, &ProgressDialog::reject);

  // The main window's Ctrl+Q, which would not reach it while the dialog has
  // the focus.
  auto* quit = new QShortcut(QKeySequence("Ctrl+Q"), this);
  quit->setAutoRepeat(false);
  connect(quit, &QShortcut::activated, this, &ProgressDialog::CloseOwner);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  // Keeps the dialog at its size hint, so it follows the labels as their texts change.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(entry_label_);
  layout->addWidget(bar_);
  layout->addWidget(bytes_label_);
  layout->addWidget(share_label_);
  layout->addLayout(buttons);
}

void ProgressDialog::ShowProgress(const std::string& entry, std::uint64_t done, std::uint64_t total,
                                  std::chrono::milliseconds elapsed) {
  // The engine's closing report names no entry: keep the last one. A name
  // comes from a packed file; none of its bytes may act on the text.
  if (!entry.empty()) entry_label_->setText(ShownText(entry));
  const QLocale locale;
  bytes_label_->setText(tr("%1 of %2 bytes")
                            .arg(locale.toString(static_cast<qulonglong>(done)),
                                 locale.toString(static_cast<qulonglong>(total))));
  // An empty job counts as complete, which also avoids dividing by zero, and min() keeps the bar
  // within its range. For example, 300 of 1200 bytes gives 0.25 and bar value 250.
  const double part = total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / total;
  bar_->setValue(static_cast<int>(part * kBarSteps));
  share_label_->setText(ShownText(ShareAndTimeLeft(done, total, elapsed)));
}

// Leaves out QDialog::reject, which would hide the dialog. Both the Cancel button and Esc arrive
// here.
void ProgressDialog::reject() {
  // The dialog stays until the work has stopped; the runner closes it.
  cancel_requested_ = true;
  emit cancelRequested();
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
  // The dialog stays until the work has stopped, whoever asks.
  event->ignore();
  CloseOwner();
}

void ProgressDialog::CloseOwner() {
  QWidget* owner = parentWidget();
  if (owner == nullptr) {
    reject();
    return;
  }
  owner->window()->close();
}

void WaitWithProgress(QWidget* owner, std::chrono::milliseconds delay, Job& job) {
  if (job.stopped()) return;
  QEventLoop loop;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  };
  // Locals are destroyed in reverse order: the timer first, then the dialog, and the blocker last,
  // so the owner takes input again only after the dialog is gone.
  std::unique_ptr<InputBlocker> blocker;
  std::unique_ptr<ProgressDialog> dialog;
  JobProgress progress;
  JobWatch watch;
  watch.on_progress = [&](const JobProgress& latest) {
    progress = latest;
    // Until the timer has made the dialog, a report is only stored.
    if (dialog) dialog->ShowProgress(progress.entry, progress.done, progress.total, elapsed());
  };
  watch.on_stopped = [&] { loop.quit(); };

  QTimer show_after;
  show_after.setSingleShot(true);
  QObject::connect(&show_after, &QTimer::timeout, [&] {
    // Not over a question that waits for the user: looked at again later.
    if (job.awaiting_reply()) {
      // The timer is single-shot, so it has to be started again to get another look after a
      // further full delay.
      show_after.start(delay);
      return;
    }
    if (owner != nullptr) blocker = std::make_unique<InputBlocker>(owner->window());
    dialog = std::make_unique<ProgressDialog>(owner);
    dialog->ShowProgress(progress.entry, progress.done, progress.total, elapsed());
    QObject::connect(dialog.get(), &ProgressDialog::cancelRequested, [&job] { job.Cancel(); });
    dialog->show();
  });
  show_after.start(delay);
  // Once the dialog is shown, only it takes input.
  job.Watch(std::move(watch), [&] { loop.exec(); });
}

}  // namespace tarvok::ui
