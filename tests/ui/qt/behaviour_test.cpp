// The behaviour table run against the Qt window offscreen: clicks, keys and
// drops as events on its real widgets, the dialogs answered in place of the
// user.
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>

#include "tests/support/scratch.h"
#include "tests/ui/behaviour_table.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/main_window.h"
#include "ui/qt/replace_question.h"

namespace tarvok::ui::behaviour {
namespace {

// What the user answers and what came up, shared with the window's dialogs.
struct Script {
  // Two levels of choice: a queued nullopt is a dialog the user cancels, and an empty queue counts
  // as cancelled too.
  std::deque<std::optional<QStringList>> open_answers;
  std::deque<std::optional<QStringList>> save_answers;
  // One log for dialogs, messages and replace questions, so a scenario can check the order in
  // which they came up.
  std::vector<std::string> shown;
  // The start file of the latest open request; save requests leave it alone.
  QString open_offered;
};

// Answers the window's dialogs from the Script without showing anything. The window owns this
// object, while the driver keeps queueing answers and reading the log through the same shared
// Script.
class ScriptDialogs final : public Dialogs {
 public:
  explicit ScriptDialogs(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  // Logs the request first, so a cancelled dialog is recorded as well, then takes the next answer
  // from the queue of its kind. With one answer of two files queued, the first call returns both
  // and the second returns nullopt.
  std::optional<QStringList> RunFileDialog(QWidget*, const FileDialogRequest& request) override {
    const bool open = request.kind == FileDialogRequest::Kind::kOpen;
    script_->shown.push_back(open ? "open" : "save");
    if (open) script_->open_offered = request.start_file;
    auto& answers = open ? script_->open_answers : script_->save_answers;
    if (answers.empty()) return std::nullopt;
    // Taken apart, for GCC 12 sees a copy of the optional as maybe unset.
    const bool accepted = answers.front().has_value();
    // Copied before pop_front, which destroys the element that front() refers to.
    const QStringList files = accepted ? *answers.front() : QStringList();
    answers.pop_front();
    if (!accepted) return std::nullopt;
    return files;
  }
  // Logged and then cancelled, as no answers are queued for folders.
  std::optional<QString> RunFolderDialog(QWidget*, const QString&) override {
    script_->shown.push_back("folder");
    return std::nullopt;
  }
  // Returns at once, so no box waits for a click that would never come.
  void ShowMessage(QWidget*, const QString& text) override {
    script_->shown.push_back("message: " + text.toStdString());
  }
  void ShowError(QWidget*, const QString& text) override {
    script_->shown.push_back("error: " + text.toStdString());
  }

 private:
  std::shared_ptr<Script> script_;
};

QStringList Files(const std::vector<std::string>& paths) {
  QStringList files;
  for (const std::string& path : paths) files.push_back(QString::fromStdString(path));
  return files;
}

// The user at the replace question: each one that comes up is recorded and
// answered from the queue, by a click on its check box and its button.
class QuestionAnswerer {
 public:
  // Polls every 10 ms, because a question comes up while the window is busy with a command. The
  // timer fires only while an event loop of this thread runs.
  explicit QuestionAnswerer(std::shared_ptr<Script> script) : script_(std::move(script)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerShown(); });
    timer_.start(10);
  }
  void Queue(Reply reply, bool for_all) { answers_.push_back({reply, for_all}); }

 private:
  // Looks through the top-level widgets for a visible question not yet answered, logs the file's
  // last path component and clicks the reply. At most one question is answered per tick.
  void AnswerShown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* question = qobject_cast<ReplaceQuestionDialog*>(widget);
      if (question == nullptr || !question->isVisible() || question == answering_) continue;
      // Set before the clicks, so that a later tick does not answer the same question again while
      // it is still visible.
      answering_ = question;
      script_->shown.push_back("replace: " + FinalComponent(question->question().file));
      // The fallback for a question without a queued reply: the test is marked failed, but the
      // question is still cancelled, so the run does not hang on it.
      std::pair<Reply, bool> answer{Reply::kCancel, false};
      if (answers_.empty()) {
        ADD_FAILURE() << "a replace question came that the row did not answer";
      } else {
        answer = answers_.front();
        answers_.pop_front();
      }
      // Indexed by the numeric value of Reply, so this order must follow its enumerators.
      static constexpr const char* kButtons[] = {"ReplaceButton", "KeepBothButton", "SkipButton",
                                                 "CancelButton"};
      // The check box comes before the button, since the button gives the answer and the choice
      // must be made by then.
      if (answer.second)
        QTest::mouseClick(question->findChild<QCheckBox*>("ForAllTheRest"), Qt::LeftButton);
      QTest::mouseClick(question->findChild<QPushButton*>(kButtons[static_cast<int>(answer.first)]),
                        Qt::LeftButton);
      return;
    }
  }

  std::shared_ptr<Script> script_;
  std::deque<std::pair<Reply, bool>> answers_;
  QTimer timer_;
  // A QPointer turns null when the dialog is deleted, so a later question at the same address is
  // not mistaken for the answered one.
  QPointer<ReplaceQuestionDialog> answering_;
};

// Carries out a scenario's steps as events on the real widgets, and reads the results from the
// widgets and the shared Script.
class QtDriver final : public ViewDriver {
 public:
  void Start(const std::vector<std::string>& arguments, const std::string& start_folder) override {
    window_ =
        std::make_unique<MainWindow>(ProcessInfo{arguments, "/opt/tarvok/bin/tarvok", start_folder},
                                     nullptr, std::make_unique<ScriptDialogs>(script_));
    window_->show();
    window_->activateWindow();
    // Keys go to the application's focus widget, which exists only once the window is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  // An empty list of paths stands for cancelling the dialog.
  void AnswerOpen(const std::vector<std::string>& paths) override {
    script_->open_answers.push_back(paths.empty() ? std::nullopt
                                                  : std::optional<QStringList>(Files(paths)));
  }
  void AnswerSave(const std::string& path) override {
    script_->save_answers.push_back(path.empty() ? std::nullopt
                                                 : std::optional<QStringList>(Files({path})));
  }
  void Click(Control control) override { QTest::mouseClick(Widget(control), Qt::LeftButton); }
  // Sent to the viewport, because that is the widget that takes an item view's mouse events and
  // visualItemRect gives its coordinates.
  void ClickLine(int line) override {
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, LineCentre(line));
  }
  void DoubleClickLine(int line) override {
    // Worked out once, so that all the events below hit the same point even if the first click
    // changes the list.
    const QPoint at = LineCentre(line);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, at);
  }
  void Focus(Control control) override { Widget(control)->setFocus(Qt::MouseFocusReason); }
  void Press(Key key) override {
    QWidget* focused = QApplication::focusWidget();
    // Stops here when nothing has the focus, before a key is sent to a null widget.
    ASSERT_NE(focused, nullptr);
    switch (key) {
      case Key::kEnter:
        return QTest::keyClick(focused, Qt::Key_Return);
      case Key::kSpace:
        return QTest::keyClick(focused, Qt::Key_Space);
      case Key::kDelete:
        return QTest::keyClick(focused, Qt::Key_Delete);
      case Key::kTab:
        return QTest::keyClick(focused, Qt::Key_Tab);
      case Key::kShiftTab:
        // Qt reports Shift+Tab as Key_Backtab with Shift held, not as Key_Tab.
        return QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
      case Key::kCtrlO:
        return QTest::keyClick(focused, Qt::Key_O, Qt::ControlModifier);
      case Key::kCtrlS:
        return QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
      case Key::kCtrlE:
        return QTest::keyClick(focused, Qt::Key_E, Qt::ControlModifier);
    }
  }
  void Drop(const std::vector<std::string>& paths) override {
    QMimeData data;
    data.setData("text/uri-list", UriListOfLocalPaths(paths));
    const QPointF at(200, 150);
    // The enter event goes first, as in a real drag, where a window accepts the data before the
    // drop arrives. Both events are sent synchronously and only point to the data, which lives
    // until this method returns.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The window takes the drop once its event has ended.
    QApplication::processEvents();
  }
  void AnswerReplace(Reply reply, bool for_all) override { questions_.Queue(reply, for_all); }
  std::vector<std::string> Lines() override {
    std::vector<std::string> lines;
    for (int i = 0; i < window_->LineCount(); ++i) lines.push_back(window_->Line(i));
    return lines;
  }
  std::string Label() override { return Label1()->text().toStdString(); }
  std::vector<std::string> Shown() override { return script_->shown; }
  std::optional<std::string> Focused() override {
    QWidget* focused = QApplication::focusWidget();
    // Gives "(none)" rather than nullopt when nothing has the focus, so a scenario can compare
    // that case too.
    return focused ? focused->objectName().toStdString() : std::string("(none)");
  }
  std::optional<std::string> OpenOffered() override { return script_->open_offered.toStdString(); }
  // The label is at least as wide as its caption needs.
  std::optional<bool> LabelWhole() override {
    return Label1()->width() >= Label1()->sizeHint().width();
  }

 private:
  QWidget* Widget(Control control) {
    // Found by object name, so the names in the window must match NameOf; a mismatch fails the
    // test here.
    QWidget* widget = window_->findChild<QWidget*>(NameOf(control));
    EXPECT_NE(widget, nullptr) << NameOf(control);
    return widget;
  }
  QListWidget* List() { return static_cast<QListWidget*>(Widget(Control::kList)); }
  QLabel* Label1() { return window_->findChild<QLabel*>("Label1"); }
  QPoint LineCentre(int line) { return List()->visualItemRect(List()->item(line)).center(); }

  // Member order matters: questions_ is built from script_, and window_, declared last, is
  // destroyed first, while the other two still exist.
  std::shared_ptr<Script> script_ = std::make_shared<Script>();
  QuestionAnswerer questions_{script_};
  std::unique_ptr<MainWindow> window_;
};

class QtBehaviour : public ::testing::TestWithParam<Scenario> {
 protected:
  // Each row gets a new fixture and so its own folder, and no row sees files written by another.
  tarvok::testing::ScratchFolder scratch_;
};

TEST_P(QtBehaviour, Row) {
  MakeSamples(scratch_.path());
  // Created after the samples, and destroyed before the fixture's folder, so the window is gone
  // when the folder is.
  QtDriver view;
  RunScenario(view, scratch_.path(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, QtBehaviour, ::testing::ValuesIn(kScenarios), RowName);

}  // namespace
}  // namespace tarvok::ui::behaviour
