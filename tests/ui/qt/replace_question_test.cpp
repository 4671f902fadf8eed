// The replace question in the Qt window: what it shows, that the main window
// takes no input while it is up but still its close, and every way of
// stopping the unpacking there.
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include "tests/ui/qt/window_fixture.h"
#include "ui/qt/replace_question.h"

namespace tarvok::ui::testing {
namespace {

// The question on screen, or null.
ReplaceQuestionDialog* ShownQuestion() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* question = qobject_cast<ReplaceQuestionDialog*>(widget);
        question && question->isVisible())
      return question;
  return nullptr;
}

// src/a.txt and src/b.bin packed into src/ab.tvk, shown in a window started
// in out/, where the user's own a.txt lies.
class ReplaceQuestionWindowTest : public SampleFilesTest {
 protected:
  // The questions are these tests' own to answer.
  void SetUp() override {
    SampleFilesTest::SetUp();
    script_->answer_questions = false;
  }
  MainWindow& StartOverOwnFile() {
    MakePacked(root_ / "src/ab.tvk", {root_ / "src/a.txt", root_ / "src/b.bin"});
    WriteFile(root_ / "out/a.txt", "mine");
    return MakeWindow({(root_ / "src/ab.tvk").string()}, nullptr, (root_ / "out").string());
  }
  // Runs `at_question` once, as soon as the question is up.
  void WhenAsked(std::function<void(ReplaceQuestionDialog*)> at_question) {
    QObject::connect(&watch_, &QTimer::timeout, [this, at_question] {
      ReplaceQuestionDialog* question = ShownQuestion();
      if (question == nullptr) return;
      watch_.stop();
      ++asked_;
      at_question(question);
    });
    watch_.start(0);
  }
  QTimer watch_;
  int asked_ = 0;
};

// The question names the file and its folder, offers the four answers and
// the box, and holds the main window's input away without being modal.
TEST_F(ReplaceQuestionWindowTest, TheQuestionNamesTheFileAndHoldsTheWindowsInput) {
  MainWindow& window = StartOverOwnFile();
  int clear_clicks = 0;
  QObject::connect(Control<QPushButton>("Button2"), &QPushButton::clicked, [&] { ++clear_clicks; });
  QString text;
  QStringList captions;
  QString box;
  QWindow* modal = nullptr;
  QPointer<ReplaceQuestionDialog> asked;
  WhenAsked([&](ReplaceQuestionDialog* question) {
    asked = question;
    text = question->findChild<QLabel*>("QuestionText")->text();
    for (const char* name : {"ReplaceButton", "KeepBothButton", "SkipButton", "CancelButton"})
      captions.push_back(question->findChild<QPushButton*>(name)->text());
    box = question->findChild<QCheckBox*>("ForAllTheRest")->text();
    modal = QGuiApplication::modalWindow();
    QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton);
    QTest::mouseClick(question->findChild<QPushButton*>("SkipButton"), Qt::LeftButton);
  });
  Click("Button1");

  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(text, "A file named \"a.txt\" is already in the folder \"" + Q(root_ / "out") +
                      "\".\nReplace it with the one from the packed file?");
  EXPECT_EQ(captions, (QStringList{"Replace", "Keep both", "Skip", "Cancel"}));
  EXPECT_EQ(box, "Do the same for all the rest");
  EXPECT_EQ(modal, nullptr);
  EXPECT_EQ(clear_clicks, 0);
  EXPECT_EQ(ReadFile(root_ / "out/a.txt"), "mine");
  EXPECT_EQ(ReadFile(root_ / "out/b.bin"), ReadFile(root_ / "src/b.bin"));
  EXPECT_EQ(script_->messages, std::vector<QString>{"File extracted!"});
  // The question has gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(asked.isNull());
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(window.isVisible());
}

// Cancel, Esc, the question's close box and a close of the main window all
// stop the unpacking at the question: the user's file as it was, the entry
// after it not written, nothing said, the question gone. The close of the
// main window closes it once the job has stopped; otherwise the packed file
// stays shown.
TEST_F(ReplaceQuestionWindowTest, EveryCancelAtTheQuestionStopsTheUnpacking) {
  const struct {
    const char* how;
    std::function<void(MainWindow&, ReplaceQuestionDialog*)> cancel;
    bool window_closes;
  } cases[] = {
      {"Cancel",
       [](MainWindow&, ReplaceQuestionDialog* q) {
         QTest::mouseClick(q->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
       },
       false},
      {"Esc", [](MainWindow&, ReplaceQuestionDialog* q) { QTest::keyClick(q, Qt::Key_Escape); },
       false},
      {"its close box", [](MainWindow&, ReplaceQuestionDialog* q) { q->close(); }, false},
      {"the window's close", [](MainWindow& w, ReplaceQuestionDialog*) { w.close(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove(root_ / "out/b.bin");
    script_->messages.clear();
    asked_ = 0;
    MainWindow& window = StartOverOwnFile();
    watch_.disconnect();
    WhenAsked([&](ReplaceQuestionDialog* question) { c.cancel(window, question); });
    Click("Button1");
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(ReadFile(root_ / "out/a.txt"), "mine");
    EXPECT_FALSE(fs::exists(root_ / "out/b.bin"));
    EXPECT_TRUE(script_->messages.empty());
    EXPECT_TRUE(script_->errors.empty());
    EXPECT_EQ(ShownQuestion(), nullptr);
    EXPECT_FALSE(window.form().IsBusy());
    EXPECT_EQ(window.isVisible(), !c.window_closes);
    if (!c.window_closes) {
      EXPECT_EQ(Lines(), (std::vector<std::string>{"a.txt", "b.bin"}));
    }
  }
}

}  // namespace
}  // namespace tarvok::ui::testing
