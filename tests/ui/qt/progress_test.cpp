// Long engine work in the window: the progress dialog with the entry and the
// bytes done, and Cancel, which stops the work silently and leaves the
// target as it was.
#include <QProgressBar>

#include "tests/ui/qt/window_fixture.h"
#include "ui/qt/progress_dialog.h"

namespace tarvok::ui::testing {
namespace {

class ProgressTest : public ScriptedWindowTest {
 protected:
  void SetUp() override {
    ScriptedWindowTest::SetUp();
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "out");
  }

  // What the progress dialog showed while it was up.
  struct Seen {
    bool shown = false;
    QString entry;
    QString bytes;
  };

  // Watches for the progress dialog at every turn of events; once it is up
  // and shows the first progress (the dialog may come up before the job
  // reports any), records it and presses Cancel if `cancel` is set.
  QTimer* Watch(Seen& seen, bool cancel) {
    auto* timer = new QTimer(window_.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [&seen, cancel, timer] {
      auto* dialog = ShownProgressDialog();
      if (dialog == nullptr || !dialog->isVisible()) return;
      if (dialog->findChild<QLabel*>("EntryName")->text().isEmpty()) return;
      seen.shown = true;
      seen.entry = dialog->findChild<QLabel*>("EntryName")->text();
      seen.bytes = dialog->findChild<QLabel*>("BytesDone")->text();
      if (cancel) {
        timer->stop();
        QTest::mouseClick(dialog->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
      }
    });
    timer->start();
    return timer;
  }
};

TEST_F(ProgressTest, CancelledCreateLeavesTheTargetAsItWas) {
  const fs::path big = MakeSparseFile(root_ / "src/big.bin", kMaxEntrySize);
  const fs::path target = root_ / "out/target.tvk";
  WriteFile(target, "the packed file as it was");

  MainWindow& window = MakeWindow();
  window.SetProgressDelay(std::chrono::milliseconds(0));
  script_->file_answers = {Q(big), Q(target)};
  Click("bt_open");
  Seen seen;
  Watch(seen, /*cancel=*/true);
  Click("bt_create");

  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.entry, "big.bin");
  EXPECT_TRUE(seen.bytes.endsWith(QLocale().toString(qulonglong{kMaxEntrySize}) + " bytes"))
      << seen.bytes.toStdString();
  // EAbort is silent: no error box and no "Completed!".
  EXPECT_TRUE(script_->errors.empty());
  EXPECT_TRUE(script_->messages.empty());
  ASSERT_EQ(fs::file_size(target), 25u);
  EXPECT_EQ(FolderContents(root_ / "out"), (Contents{{"target.tvk", "the packed file as it was"}}));
  EXPECT_TRUE(window.findChildren<ProgressDialog*>().isEmpty());
}

TEST_F(ProgressTest, UncancelledWorkShowsProgressAndFinishes) {
  // Large enough that the work outlasts the window's first round of events,
  // where the dialog is shown; smaller work can end before it.
  const std::string one(48 << 20, 'x'), two = tarvok::testing::PatternBytes(200000, 2);
  WriteFile(root_ / "src/one.bin", one);
  WriteFile(root_ / "src/two.bin", two);
  // Away from the sources: the entries are unpacked beside it.
  const fs::path pack =
      MakePacked(root_ / "out/pack.tvk", {root_ / "src/one.bin", root_ / "src/two.bin"});
  MainWindow& window = MakeWindow();
  window.SetProgressDelay(std::chrono::milliseconds(0));
  script_->file_answers = {Q(pack)};
  Click("bt_open");

  Seen seen;
  bool dialog_gone_at_message = false;
  script_->on_message = [&](const QString&) {
    dialog_gone_at_message = window.findChildren<ProgressDialog*>().isEmpty();
  };
  Watch(seen, /*cancel=*/false);
  Click("Button1");
  EXPECT_TRUE(seen.shown);
  EXPECT_TRUE(seen.entry == "one.bin" || seen.entry == "two.bin") << seen.entry.toStdString();
  EXPECT_EQ(script_->messages, (std::vector<QString>{"File extracted!"}));
  EXPECT_TRUE(dialog_gone_at_message);
  EXPECT_EQ(fs::current_path(), root_ / "out");
  // Compared whole, without printing 48 MiB when they differ.
  EXPECT_TRUE(ReadFile(root_ / "out/one.bin") == one) << "one.bin is not its source";
  EXPECT_EQ(ReadFile(root_ / "out/two.bin"), two);
}

// The dialog's own view of a report.
TEST(ProgressDialogTest, ShowsTheEntryTheBytesAndTheShareDone) {
  ProgressDialog dialog(nullptr);
  dialog.ShowProgress("movie.mkv", 512, 2048);
  EXPECT_EQ(dialog.windowTitle(), "Tarvok");
  EXPECT_EQ(dialog.findChild<QLabel*>("EntryName")->text(), "movie.mkv");
  EXPECT_EQ(dialog.findChild<QLabel*>("BytesDone")->text(),
            QString("%1 of %2 bytes").arg(QLocale().toString(512), QLocale().toString(2048)));
  EXPECT_EQ(dialog.findChild<QLabel*>("ShareDone")->text(), "25%");
  // A quarter in three seconds: nine seconds left.
  dialog.ShowProgress("movie.mkv", 512, 2048, std::chrono::milliseconds(3000));
  EXPECT_EQ(dialog.findChild<QLabel*>("ShareDone")->text(), "25%, 9 s left");
  auto* bar = dialog.findChild<QProgressBar*>();
  EXPECT_EQ(bar->value() * 4, bar->maximum());
  // The engine's last report names no entry; the name stays.
  dialog.ShowProgress("", 2048, 2048);
  EXPECT_EQ(dialog.findChild<QLabel*>("EntryName")->text(), "movie.mkv");
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(dialog.findChild<QLabel*>("ShareDone")->text(), "100%");
  EXPECT_FALSE(dialog.cancel_requested());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.cancel_requested());
}

// A name from a packed file may hold any byte: the dialog shows it as the
// list and the error box do, every byte that would act escaped, on one line.
TEST(ProgressDialogTest, ShowsNamesThatWouldActEscaped) {
  const struct {
    std::string name;
    QString shown;
  } cases[] = {
      {"two\nlines\r", "two\\x0Alines\\x0D"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {"\xc2\x9bK", "\\xC2\\x9BK"},
      {"invoice\xe2\x80\xaegpj.exe", "invoice\\xE2\\x80\\xAEgpj.exe"},
      {"para\xe2\x80\xa9graph", "para\\xE2\\x80\\xA9graph"},
      {std::string("bad\xff\xfe", 5), "bad\\xFF\\xFE"},
      {std::string("nul\0end", 7), "nul\\x00end"},
  };
  ProgressDialog dialog(nullptr);
  for (const auto& c : cases) {
    dialog.ShowProgress(c.name, 1, 2);
    const QString text = dialog.findChild<QLabel*>("EntryName")->text();
    EXPECT_EQ(text, c.shown);
    for (const QChar ch : text)
      EXPECT_TRUE(ch.isPrint()) << text.toStdString() << ": U+" << std::hex
                                << static_cast<unsigned>(ch.unicode());
  }
}

}  // namespace
}  // namespace tarvok::ui::testing
