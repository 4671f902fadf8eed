// Engine work run on the GUI thread with the window kept alive: events are
// served at every progress report, and work that runs long gets a modal
// progress dialog with Cancel.
#pragma once

#include <QDialog>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/packed_file.h"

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

 protected:
  void reject() override;

 private:
  QLabel* entry_label_;
  QLabel* bytes_label_;
  QProgressBar* bar_;
  bool cancel_requested_ = false;
};

// Runs the work with a monitor that serves events at every report and, once
// the work has run for `delay`, shows a ProgressDialog whose Cancel makes the
// monitor answer cancelled. Exceptions from the work pass through.
void RunWithProgress(QWidget* owner, std::chrono::milliseconds delay,
                     const std::function<void(const JobMonitor&)>& work);

}  // namespace tarvok::ui
