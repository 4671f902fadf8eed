/*
 * Asks what to do about one existing file and hands the choice to a callback exactly when the user
 * decides. The constructor builds the widgets, blocks the owner's window and shows the dialog.
 * Button clicks and reject() meet in Answer, which takes the callback out, takes the dialog down
 * through Withdraw and then calls it. An empty answered_ marks a dialog that has been answered or
 * withdrawn, so later events do nothing.
 */
#include "ui/qt/replace_question.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "ui/qt/application.h"
#include "ui/qt/progress_dialog.h"
#include "ui/qt/shown_text.h"

namespace tarvok::ui {
namespace {

// The buttons by their object names, in the order of kReplaceButtonCaptions.
const struct {
  // "SkipButton" is also what the constructor looks up for the first focus; a new name here needs
  // the same change there, or the lookup gives null.
  const char* name;
  ReplaceChoice choice;
} kButtons[] = {
    {"ReplaceButton", ReplaceChoice::kReplace},
    {"KeepBothButton", ReplaceChoice::kKeepBoth},
    {"SkipButton", ReplaceChoice::kSkip},
    {"CancelButton", ReplaceChoice::kCancel},
};

}  // namespace

ReplaceQuestionDialog::ReplaceQuestionDialog(QWidget* owner, ReplaceQuestion question,
                                             std::function<void(const ReplaceAnswer&)> answered)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      question_(std::move(question)),
      answered_(std::move(answered)) {
  setObjectName("ReplaceQuestion");
  setWindowTitle(ApplicationTitle());
  setWindowModality(Qt::NonModal);
  // The top-level window is blocked, even when the owner is a child widget in it. Without an owner
  // there is nothing to block.
  if (owner != nullptr) blocker_ = std::make_unique<InputBlocker>(owner->window());

  // A name comes from a packed file: none of its bytes may act on the text.
  QString text;
  for (const std::string& line : ReplaceQuestionLines(question_))
    text += (text.isEmpty() ? "" : "\n") + ShownText(line);
  auto* label = new QLabel(text, this);
  label->setObjectName("QuestionText");
  // Left to guess, QLabel could take a file name that looks like markup for rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setMinimumWidth(360);

  for_all_ = new QCheckBox(kForAllTheRestCaption, this);
  for_all_->setObjectName("ForAllTheRest");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    auto* button = new QPushButton(kReplaceButtonCaptions[i], this);
    button->setObjectName(kButtons[i].name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one.
    button->setAutoDefault(false);
    const ReplaceChoice choice = kButtons[i].choice;
    connect(button, &QPushButton::clicked, this, [this, choice] { Answer(choice); });
    buttons->addWidget(button);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(label);
  layout->addWidget(for_all_);
  layout->addLayout(buttons);

  show();
  raise();
  activateWindow();
  // Nothing is replaced by a stray Enter: the focus starts on Skip.
  findChild<QPushButton*>("SkipButton")->setFocus(Qt::OtherFocusReason);
}

// Defined here because the header only declares InputBlocker, and unique_ptr needs the whole type
// to delete it.
ReplaceQuestionDialog::~ReplaceQuestionDialog() = default;

void ReplaceQuestionDialog::Withdraw() {
  answered_ = nullptr;
  blocker_.reset();
  hide();
  // Deleted later because this can run inside the clicked signal of one of the dialog's own
  // buttons.
  deleteLater();
}

void ReplaceQuestionDialog::reject() {
  Answer(ReplaceChoice::kCancel);
}

void ReplaceQuestionDialog::Answer(ReplaceChoice choice) {
  if (!answered_) return;
  const std::function<void(const ReplaceAnswer&)> answered = std::move(answered_);
  const ReplaceAnswer answer{choice, for_all_->isChecked()};
  // The tick is read and the callback moved to a local before this, so the owner takes input again
  // by the time the callback runs.
  Withdraw();
  answered(answer);
}

}  // namespace tarvok::ui
