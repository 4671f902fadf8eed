// The window's wait for a job that runs on its worker thread: events are
// served meanwhile, and a job that runs long gets a modal progress dialog
// with Cancel.
#pragma once

#include <QDialog>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/job.h"

class QLabel;
class QProgressBar;

namespace tarvok::ui {

class ProgressDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressDialog(QWidget* owner);

  void ShowProgress(const std::string& entry, std::uint64_t done, std::uint64_t total);
  // Cancel, Esc or the close box was used.
  bool cancel_requested() const { return cancel_requested_; }

 signals:
  void cancelRequested();

 protected:
  void reject() override;

 private:
  QLabel* entry_label_;
  QLabel* bytes_label_;
  QProgressBar* bar_;
  bool cancel_requested_ = false;
};

// Serves events until the job has stopped. Once it has run for `delay`, a
// ProgressDialog over `owner` shows its progress; its Cancel cancels the job.
void WaitWithProgress(QWidget* owner, std::chrono::milliseconds delay, Job& job);

}  // namespace tarvok::ui
