// The window's wait for a job that runs on its worker thread: events are
// served meanwhile, and a job that runs long gets a progress dialog with
// Cancel. The dialog is not modal in Qt's sense, for Qt would then drop the
// window manager's close request of the main window; it keeps the main
// window's input away itself, and a close of the main window cancels the job.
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

// Keeps the user's input away from one window and its controls while it
// lives, as a modal dialog over it would; every other event passes, the
// window manager's close request among them.
class InputBlocker final : public QObject {
 public:
  explicit InputBlocker(QWidget* window);
  ~InputBlocker() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};

class ProgressDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressDialog(QWidget* owner);

  // The entry escaped, the bytes done of the total, the share done and, from
  // `elapsed` since the job began, the time left.
  void ShowProgress(const std::string& entry, std::uint64_t done, std::uint64_t total,
                    std::chrono::milliseconds elapsed = std::chrono::milliseconds(0));
  // Cancel or Esc was used, or the dialog was closed with no owner.
  bool cancel_requested() const { return cancel_requested_; }

 signals:
  void cancelRequested();

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A close of the dialog is a close of the window it belongs to.
  void CloseOwner();

  QLabel* entry_label_;
  QLabel* bytes_label_;
  QLabel* share_label_;
  QProgressBar* bar_;
  bool cancel_requested_ = false;
};

// Serves events until the job has stopped. Once it has run for `delay`, a
// ProgressDialog over `owner` shows its progress (not while the job awaits a
// reply: then once that has come); its Cancel and Esc cancel the job.
// Closing the dialog (its close box, Alt+F4) or Ctrl+Q in it closes the
// owner's window, as the same keys there do: the job is cancelled and the
// window closes once it has stopped. With no owner they cancel the job.
// While the dialog is up, the owner's window takes no mouse or key input;
// a close request and its shortcuts still reach it.
void WaitWithProgress(QWidget* owner, std::chrono::milliseconds delay, Job& job);

}  // namespace tarvok::ui
