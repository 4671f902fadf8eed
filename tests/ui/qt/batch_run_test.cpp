// The batch commands of the window program under Qt, with no main window:
// nothing shown on success, the error box on a failure, the progress dialog
// with Cancel for long work, and the exit code.
#include "ui/qt/batch_run.h"

#include "tests/ui/qt/window_fixture.h"
#include "ui/qt/progress_dialog.h"

namespace tarvok::ui::testing {
namespace {

class BatchRunTest : public ScriptedWindowTest {
 protected:
  int Run(StartCommand command, std::vector<std::string> files,
          std::chrono::milliseconds delay = std::chrono::milliseconds(500)) {
    StartOptions options;
    options.command = command;
    options.files = std::move(files);
    ScriptedDialogs dialogs(script_);
    return RunBatchCommand(options, dialogs, delay);
  }
};

TEST_F(BatchRunTest, SuccessShowsNothing) {
  WriteFile(root_ / "a.txt", "abc");
  WriteFile(root_ / "b.txt", "de");
  EXPECT_EQ(Run(StartCommand::kPack, {(root_ / "a.txt").string(), (root_ / "b.txt").string()}), 0);
  const fs::path packed = root_ / (root_.filename().string() + ".tvk");
  EXPECT_EQ(Run(StartCommand::kExtractHere, {packed.string()}), 0);
  EXPECT_EQ(FolderContents(root_ / root_.filename()),
            (Contents{{"a.txt", "abc"}, {"b.txt", "de"}}));
  EXPECT_TRUE(script_->errors.empty());
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// As a shell in photos/ hands them over: "./" paths name the packed file
// after photos/, and one named in capitals, as Windows leaves it, is
// unpacked into a folder of its name without ".TVK".
TEST_F(BatchRunTest, PackFromRelativePathsAndExtractACapitalName) {
  WriteFile(root_ / "photos/a.jpg", "abc");
  WriteFile(root_ / "photos/b.jpg", "de");
  const fs::path before = fs::current_path();
  fs::current_path(root_ / "photos");
  EXPECT_EQ(Run(StartCommand::kPack, {"./a.jpg", "./b.jpg"}), 0);
  EXPECT_EQ(FolderContents(root_ / "photos"),
            (Contents{{"a.jpg", "abc"},
                      {"b.jpg", "de"},
                      {"photos.tvk",
                       tarvok::testing::PackedBytes({{"a.jpg", "abc"}, {"b.jpg", "de"}})}}));
  fs::rename(root_ / "photos/photos.tvk", root_ / "photos/PHOTOS.TVK");
  EXPECT_EQ(Run(StartCommand::kExtractHere, {"PHOTOS.TVK"}), 0);
  EXPECT_EQ(FolderContents(root_ / "photos/PHOTOS"), (Contents{{"a.jpg", "abc"}, {"b.jpg", "de"}}));
  fs::current_path(before);
  EXPECT_TRUE(script_->errors.empty());
}

// One error box, a line for each file that failed with its cause; the other
// files are done, and the exit code is 1.
TEST_F(BatchRunTest, FailuresAreListedInOneErrorBox) {
  const std::string damaged = tarvok::testing::PackedBytes({{"a", "1"}, {"b", "22"}});
  const std::string one = tarvok::testing::PackedBytes({{"c", "3"}});
  WriteFile(root_ / "p.tvk", damaged.substr(0, damaged.size() - 1));
  WriteFile(root_ / "q.tvk", one);
  const std::string p = (root_ / "p.tvk").string();
  const std::string gone = (root_ / "gone.tvk").string();
  EXPECT_EQ(Run(StartCommand::kExtractHere, {p, gone, (root_ / "q.tvk").string()}), 1);
  ASSERT_EQ(script_->errors.size(), 1u);
  EXPECT_EQ(script_->errors[0].toStdString(), "2 of 3 packed files were not unpacked:\n" + p +
                                                  ": Read beyond end of file.\n" + gone +
                                                  ": File not found.");
  EXPECT_EQ(ReadFile(root_ / "c"), "3");
  EXPECT_EQ(FolderContents(root_).size(), 3u);

  fs::create_directories(root_ / "folder");
  EXPECT_EQ(Run(StartCommand::kPack, {(root_ / "c").string(), (root_ / "folder").string()}), 1);
  ASSERT_EQ(script_->errors.size(), 2u);
  EXPECT_EQ(script_->errors[1].toStdString(),
            "1 of 2 files were not packed; the others are in " + (root_ / "c.tvk").string() +
                ":\n" + (root_ / "folder").string() +
                ": Can't pack a folder: a packed file holds files only!");
  EXPECT_EQ(ReadFile(root_ / "c.tvk"), one);
  EXPECT_TRUE(script_->messages.empty());
}

// Names from a packed file's path act in no line of the box.
TEST_F(BatchRunTest, EachLineOfTheBoxIsShownPrintable) {
  const std::string name = (root_ / "bad\x1B[2J.tvk").string();
  EXPECT_EQ(Run(StartCommand::kExtractHere, {name}), 1);
  ASSERT_EQ(script_->errors.size(), 1u);
  EXPECT_EQ(
      script_->errors[0].toStdString(),
      "The packed file was not unpacked:\n" + root_.string() + "/bad\\x1B[2J.tvk: File not found.");
}

TEST_F(BatchRunTest, CancelInTheProgressDialogLeavesNothing) {
  const fs::path big = MakeSparseFile(root_ / "big.bin", kMaxEntrySize);
  bool shown = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ProgressDialog* dialog = ShownProgressDialog();
    if (dialog == nullptr || !dialog->isVisible()) return;
    shown = true;
    watch.stop();
    QTest::mouseClick(dialog->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
  });
  watch.start();
  EXPECT_EQ(Run(StartCommand::kPack, {big.string()}, std::chrono::milliseconds(0)), 1);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(script_->errors.empty());
  // The folder holds the source alone.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"big.bin"});
}

}  // namespace
}  // namespace tarvok::ui::testing
