// The window while a job runs on its worker thread: it repaints, takes no
// other command or drop, and closing it cancels the job and closes it once
// the job has stopped.
#include <QDragEnterEvent>
#include <QMimeData>
#include <QWindow>

#include "tests/ui/qt/window_fixture.h"
#include "ui/qt/progress_dialog.h"

namespace tarvok::ui::testing {
namespace {

// Calls `on_paint` at each paint of the watched widget.
class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(std::function<void()> on_paint) : on_paint_(std::move(on_paint)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) on_paint_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> on_paint_;
};

class JobWindowTest : public ScriptedWindowTest {
 protected:
  void SetUp() override {
    ScriptedWindowTest::SetUp();
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "out");
  }

  fs::path MakeBig() { return MakeSparseFile(root_ / "src/big.bin", kMaxEntrySize); }
};

// A click queued and a drop offered while Create runs are refused, the window
// repaints meanwhile, and a close cancels the job and closes the window once
// it has stopped, leaving the old target.
TEST_F(JobWindowTest, DuringAJobTheWindowRepaintsRefusesCommandsAndClosesAfterIt) {
  const fs::path big = MakeBig();
  const fs::path target = root_ / "out/target.tvk";
  WriteFile(target, "the packed file as it was");
  MainWindow& window = MakeWindow();
  // No progress dialog: the main window itself is what the user reaches.
  window.SetProgressDelay(std::chrono::minutes(10));
  script_->file_answers = {Q(big), Q(target)};
  Click("bt_open");

  bool busy_at_start = false;
  bool drop_accepted = true;
  bool painted_during_job = false;
  PaintWatch paints([&] {
    if (!window.form().IsBusy() || painted_during_job) return;
    painted_during_job = true;
    // After the click that waits in the queue: close, as the close box does.
    QMetaObject::invokeMethod(&window, "close", Qt::QueuedConnection);
  });
  window.installEventFilter(&paints);
  QTimer::singleShot(0, &window, [&] {
    busy_at_start = window.form().IsBusy();
    QMimeData data;
    data.setData("text/uri-list", "file://" + QByteArray::fromStdString(big.string()) + "\r\n");
    QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    drop_accepted = enter.isAccepted();
    // Clear, clicked from the event queue as a late click or a shortcut is.
    QMetaObject::invokeMethod(Control<QPushButton>("Button2"), "click", Qt::QueuedConnection);
    window.update();
  });
  Click("bt_create");

  EXPECT_TRUE(busy_at_start);
  EXPECT_FALSE(drop_accepted);
  EXPECT_TRUE(painted_during_job);
  // Clear did not run, inside the job or after it.
  EXPECT_EQ(Lines(), std::vector<std::string>{big.string()});
  EXPECT_EQ(LabelText(), "Count: 1");
  // Cancelled: silent, and the target as it was.
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(script_->errors.empty());
  ASSERT_EQ(fs::file_size(target), 25u);
  EXPECT_EQ(FolderContents(root_ / "out"), (Contents{{"target.tvk", "the packed file as it was"}}));
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.form().IsBusy());
}

// With the progress dialog up, no window is modal in Qt's sense, for Qt drops
// a window manager's close request to a window that a modal one blocks. The
// main window still takes no click meanwhile, and its close (the close box,
// Alt+F4) cancels the job and closes it once the job has stopped.
TEST_F(JobWindowTest, WithTheProgressDialogUpAClosesTheWindowAndCancelsTheJob) {
  const fs::path big = MakeBig();
  const fs::path target = root_ / "out/target.tvk";
  WriteFile(target, "the packed file as it was");
  MainWindow& window = MakeWindow();
  window.SetProgressDelay(std::chrono::milliseconds(0));
  script_->file_answers = {Q(big), Q(target)};
  Click("bt_open");

  bool seen = false;
  QWindow* modal_window = nullptr;
  int clear_clicks = 0;
  QObject::connect(Control<QPushButton>("Button2"), &QPushButton::clicked, [&] { ++clear_clicks; });
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (ShownProgressDialog() == nullptr) return;
    watch.stop();
    seen = true;
    modal_window = QGuiApplication::modalWindow();
    // The user's input does not reach the main window meanwhile.
    QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton);
    window.close();
  });
  watch.start(0);
  Click("bt_create");

  EXPECT_TRUE(seen);
  EXPECT_EQ(modal_window, nullptr);
  EXPECT_EQ(clear_clicks, 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{big.string()});
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(script_->errors.empty());
  EXPECT_EQ(FolderContents(root_ / "out"), (Contents{{"target.tvk", "the packed file as it was"}}));
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.findChildren<ProgressDialog*>().isEmpty());
}

// Every way of closing, used while the progress dialog is up, whichever of
// the two windows it goes to: the job is cancelled and the main window
// closes once it has stopped. Esc and Cancel alone keep the window.
TEST_F(JobWindowTest, EveryCloseDuringAJobCancelsItAndClosesTheWindow) {
  const struct {
    const char* what;
    std::function<void(MainWindow&, ProgressDialog&)> close;
  } cases[] = {
      {"the dialog's close box or Alt+F4",
       [](MainWindow&, ProgressDialog& dialog) { dialog.close(); }},
      {"Ctrl+Q in the dialog",
       [](MainWindow&, ProgressDialog& dialog) {
         QTest::keyClick(&dialog, Qt::Key_Q, Qt::ControlModifier);
       }},
      {"Ctrl+Q in the main window",
       [](MainWindow& window, ProgressDialog&) {
         QTest::keyClick(window.findChild<QWidget*>("ListBox1"), Qt::Key_Q, Qt::ControlModifier);
       }},
      {"the main window's close box or Alt+F4",
       [](MainWindow& window, ProgressDialog&) { window.close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path big = MakeBig();
    const fs::path target = root_ / "out/target.tvk";
    WriteFile(target, "the packed file as it was");
    MainWindow& window = MakeWindow();
    window.SetProgressDelay(std::chrono::milliseconds(0));
    script_->file_answers = {Q(big), Q(target)};
    Click("bt_open");

    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      ProgressDialog* dialog = ShownProgressDialog();
      if (dialog == nullptr) return;
      watch.stop();
      seen = true;
      c.close(window, *dialog);
    });
    watch.start(0);
    Click("bt_create");

    EXPECT_TRUE(seen);
    EXPECT_TRUE(script_->messages.empty());
    EXPECT_TRUE(script_->errors.empty());
    EXPECT_EQ(FolderContents(root_ / "out"),
              (Contents{{"target.tvk", "the packed file as it was"}}));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.form().IsBusy());
    EXPECT_TRUE(window.findChildren<ProgressDialog*>().isEmpty());
    window_.reset();
  }
}

// Esc in the progress dialog cancels the job only: the window stays.
TEST_F(JobWindowTest, EscInTheProgressDialogCancelsTheJobAndKeepsTheWindow) {
  const fs::path big = MakeBig();
  const fs::path target = root_ / "out/target.tvk";
  WriteFile(target, "the packed file as it was");
  MainWindow& window = MakeWindow();
  window.SetProgressDelay(std::chrono::milliseconds(0));
  script_->file_answers = {Q(big), Q(target)};
  Click("bt_open");
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ProgressDialog* dialog = ShownProgressDialog();
    if (dialog == nullptr) return;
    watch.stop();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  watch.start(0);
  Click("bt_create");

  EXPECT_FALSE(watch.isActive());
  EXPECT_EQ(FolderContents(root_ / "out"), (Contents{{"target.tvk", "the packed file as it was"}}));
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.form().IsBusy());
  EXPECT_EQ(Lines(), std::vector<std::string>{big.string()});
}

// With no job the close box closes at once.
TEST_F(JobWindowTest, WithoutACommandTheWindowClosesAtOnce) {
  MainWindow& window = MakeWindow();
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

// Cut all cancelled in the progress dialog keeps the entries it completed.
TEST_F(JobWindowTest, CancelledCutAllKeepsTheCompleteEntries) {
  // The second entry is of the largest size, its data a hole in the packed
  // file: no disk for the packed file, and unpacking it outlasts by far the
  // turn of events in which the key comes, even on a busy machine. (A
  // smaller entry was seen to be unpacked whole before the key came.)
  const std::string first = "first.txt\\12";
  const std::string second = "second.bin\\" + std::to_string(kMaxEntrySize);
  std::string front{static_cast<char>(2), static_cast<char>(first.size()),
                    static_cast<char>(second.size())};
  front += first + "first entry\n" + second;
  const fs::path pack = root_ / "src/pack.tvk";
  WriteFile(pack, front);
  fs::resize_file(pack, front.size() + kMaxEntrySize);
  MainWindow& window = MakeWindow({pack.string()}, nullptr, (root_ / "out").string());
  window.SetProgressDelay(std::chrono::milliseconds(0));

  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = ShownProgressDialog();
    if (dialog == nullptr || dialog->findChild<QLabel*>("EntryName")->text() != "second.bin")
      return;
    watch.stop();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  watch.start(0);
  Click("Button1");

  EXPECT_FALSE(watch.isActive());
  EXPECT_TRUE(script_->messages.empty()) << script_->messages.front().toStdString();
  // The names first: a second.bin of 2 GiB is not to be read or printed.
  ASSERT_EQ(tarvok::testing::FilesIn(root_ / "out"), std::vector<std::string>{"first.txt"});
  EXPECT_EQ(ReadFile(root_ / "out/first.txt"), "first entry\n");
  // No reset: the packed file is still shown.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"first.txt", "second.bin"}));
  EXPECT_TRUE(window.findChildren<ProgressDialog*>().isEmpty());
}

}  // namespace
}  // namespace tarvok::ui::testing
