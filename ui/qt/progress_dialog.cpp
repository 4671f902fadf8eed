#include "ui/qt/progress_dialog.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "ui/qt/application.h"

namespace tarvok::ui {
namespace {

constexpr int kBarSteps = 1000;

}  // namespace

ProgressDialog::ProgressDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      entry_label_(new QLabel(this)),
      bytes_label_(new QLabel(this)),
      bar_(new QProgressBar(this)) {
  setObjectName("ProgressDialog");
  setWindowTitle(ApplicationTitle());
  setWindowModality(Qt::ApplicationModal);
  entry_label_->setObjectName("EntryName");
  entry_label_->setTextFormat(Qt::PlainText);
  entry_label_->setMinimumWidth(320);
  bytes_label_->setObjectName("BytesDone");
  bar_->setRange(0, kBarSteps);
  bar_->setTextVisible(false);

  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("CancelButton");
  connect(cancel, &QPushButton::clicked, this, &ProgressDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(entry_label_);
  layout->addWidget(bar_);
  layout->addWidget(bytes_label_);
  layout->addLayout(buttons);
}

void ProgressDialog::ShowProgress(const std::string& entry, std::uint64_t done,
                                  std::uint64_t total) {
  // The engine's closing report names no entry: keep the last one.
  if (!entry.empty()) entry_label_->setText(QString::fromUtf8(entry));
  const QLocale locale;
  bytes_label_->setText(tr("%1 of %2 bytes")
                            .arg(locale.toString(static_cast<qulonglong>(done)),
                                 locale.toString(static_cast<qulonglong>(total))));
  const double part = total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / total;
  bar_->setValue(static_cast<int>(part * kBarSteps));
}

void ProgressDialog::reject() {
  // The dialog stays until the work has stopped; the runner closes it.
  cancel_requested_ = true;
  emit cancelRequested();
}

void WaitWithProgress(QWidget* owner, std::chrono::milliseconds delay, Job& job) {
  if (job.stopped()) return;
  QEventLoop loop;
  std::unique_ptr<ProgressDialog> dialog;
  JobProgress progress;
  job.on_progress = [&](const JobProgress& latest) {
    progress = latest;
    if (dialog) dialog->ShowProgress(progress.entry, progress.done, progress.total);
  };
  job.on_stopped = [&] { loop.quit(); };

  QTimer show_after;
  show_after.setSingleShot(true);
  QObject::connect(&show_after, &QTimer::timeout, [&] {
    dialog = std::make_unique<ProgressDialog>(owner);
    dialog->ShowProgress(progress.entry, progress.done, progress.total);
    QObject::connect(dialog.get(), &ProgressDialog::cancelRequested, [&job] { job.Cancel(); });
    dialog->show();
  });
  show_after.start(delay);
  // The dialog is modal once shown: only it takes input then.
  loop.exec();
  job.on_progress = nullptr;
  job.on_stopped = nullptr;
}

}  // namespace tarvok::ui
