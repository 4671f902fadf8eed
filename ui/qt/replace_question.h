// The question an unpacking asks before it replaces a file of the user's:
// Replace, Keep both, Skip or Cancel, with a box for all the rest. Like the
// progress dialog it is not modal in Qt's sense, so that a close of the main
// window still reaches it; it keeps the main window's input away itself
// (InputBlocker) while it is up.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "ui/main.h"

class QCheckBox;

namespace tarvok::ui {

class InputBlocker;

class ReplaceQuestionDialog final : public QDialog {
  Q_OBJECT

 public:
  // Shown over `owner` at once; `answered` is called once, when a button,
  // Esc or the close box answers (the last two Cancel). The dialog is then
  // hidden and deletes itself later.
  ReplaceQuestionDialog(QWidget* owner, ReplaceQuestion question,
                        std::function<void(const ReplaceAnswer&)> answered);
  ~ReplaceQuestionDialog() override;

  const ReplaceQuestion& question() const { return question_; }
  // Takes the dialog down unanswered.
  void Withdraw();

 protected:
  void reject() override;

 private:
  void Answer(ReplaceChoice choice);

  ReplaceQuestion question_;
  std::function<void(const ReplaceAnswer&)> answered_;
  QCheckBox* for_all_ = nullptr;
  std::unique_ptr<InputBlocker> blocker_;
};

}  // namespace tarvok::ui
