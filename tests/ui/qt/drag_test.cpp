// Lines dragged out of the window by the mouse: where the files they carry
// come from, what a failure leaves and how long the copies last. The drop
// itself, in another program, is the Xvfb test's.
#include <QByteArray>
#include <cstdlib>

#include "tests/ui/qt/window_fixture.h"

namespace tarvok::ui::testing {
namespace {

class DragTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "tmp");
    WriteFile(root_ / "src/a.txt", "alpha text\n");
    WriteFile(root_ / "src/b.bin", std::string("\x00\x01\x5c\xff binary", 11));
    // The window's temporary folders go here.
    had_tmpdir_ = qEnvironmentVariableIsSet("TMPDIR");
    old_tmpdir_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString((root_ / "tmp").string()));
  }
  void TearDown() override {
    FormTest::TearDown();
    if (had_tmpdir_)
      qputenv("TMPDIR", old_tmpdir_);
    else
      qunsetenv("TMPDIR");
  }

  // Press on the line, then move far enough to start a drag, and let go.
  void DragLine(int row) {
    QListWidget* list = List();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    for (int step = 1; step <= 4; ++step)
      QTest::mouseMove(list->viewport(), at + QPoint(10 * step, 5 * step));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at + QPoint(40, 20));
  }

  // Every file below the temporary folder, by path relative to it.
  std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "tmp"))
      if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root_ / "tmp"));
    return files;
  }

  bool had_tmpdir_ = false;
  QByteArray old_tmpdir_;
};

TEST_F(DragTest, AnEntryIsUnpackedIntoAPrivateFolderThatGoesWithTheWindow) {
  const fs::path pack =
      MakePacked(root_ / "src/pack.tvk", {root_ / "src/a.txt", root_ / "src/b.bin"});
  MakeWindow({pack.string()});
  DragLine(1);
  EXPECT_EQ(window_->SelectedIndex(), 1);
  const std::vector<std::string> files = TemporaryFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(fs::path(files[0]).filename(), "b.bin");
  EXPECT_EQ(ReadFile(root_ / "tmp" / files[0]), ReadFile(root_ / "src/b.bin"));
  // Only the owner may look into it.
  const fs::perms others = fs::perms::group_all | fs::perms::others_all;
  EXPECT_EQ(fs::status(root_ / "tmp" / fs::path(files[0]).begin()->string()).permissions() & others,
            fs::perms::none);
  // Nothing was unpacked into the working directory, nothing was said.
  EXPECT_FALSE(fs::exists(root_ / "b.bin"));
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(script_->errors.empty());

  // A second drag of the same line gets a copy of its own.
  DragLine(1);
  EXPECT_EQ(TemporaryFiles().size(), 2u);

  window_.reset();
  EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

TEST_F(DragTest, ACollectedLineMakesNoCopy) {
  MakeWindow();
  window_->form().OpenChosenFile((root_ / "src/a.txt").string());
  DragLine(0);
  EXPECT_EQ(window_->SelectedIndex(), 0);
  EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
  EXPECT_TRUE(script_->errors.empty());
}

TEST_F(DragTest, AFailedUnpackShowsTheErrorBoxAndLeavesNothing) {
  const fs::path pack =
      MakePacked(root_ / "src/pack.tvk", {root_ / "src/a.txt", root_ / "src/b.bin"});
  const std::string bytes = ReadFile(pack);
  WriteFile(pack, bytes.substr(0, bytes.size() - 3));
  MakeWindow({pack.string()});
  ASSERT_EQ(script_->errors, (std::vector<QString>{"Read beyond end of file."}));
  ASSERT_EQ(Lines(), (std::vector<std::string>{"a.txt", "b.bin"}));
  DragLine(1);
  EXPECT_EQ(script_->errors,
            (std::vector<QString>{"Read beyond end of file.", "Read beyond end of file."}));
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_TRUE(script_->messages.empty());
}

TEST(UriListTest, NamesLocalPathsAsBytes) {
  EXPECT_EQ(UriListOfLocalPaths({"/tmp/a b.txt", "/srv/k\xff%#?.tvk"}),
            "file:///tmp/a%20b.txt\r\nfile:///srv/k%FF%25%23%3F.tvk\r\n");
  // What the window takes from a drop, it gives in a drag.
  const std::vector<std::string> paths = {"/x/\x01\x7f\x80 odd", "/"};
  EXPECT_EQ(LocalPathsOfUriList(UriListOfLocalPaths(paths)), paths);
}

}  // namespace
}  // namespace tarvok::ui::testing
