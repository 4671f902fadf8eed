// Lines dragged out of the window by the mouse: where the files they carry
// come from, what a failure leaves and how long the copies last. The drop
// itself, in another program, is the Xvfb test's.
#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "tests/ui/qt/window_fixture.h"
#include "ui/qt/drag_copies.h"

namespace tarvok::ui::testing {
namespace {

class DragTest : public SamplesAndCacheTest {
 protected:
  // Press on the line, then move far enough to start a drag, and let go.
  void DragLine(int row) {
    QListWidget* list = List();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    for (int step = 1; step <= 4; ++step)
      QTest::mouseMove(list->viewport(), at + QPoint(10 * step, 5 * step));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at + QPoint(40, 20));
  }

  // Every copy below the program's cache folder, by path relative to it;
  // the lock that marks a folder as held is no copy.
  std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> files;
    if (!fs::exists(copies_)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(copies_))
      if (!entry.is_directory() && entry.path().filename() != ".lock")
        files.push_back(fs::relative(entry.path(), copies_));
    return files;
  }
  bool NoCopyFolders() { return !fs::exists(copies_) || fs::is_empty(copies_); }

  const fs::path copies_ = root_ / "cache/tarvok";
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
  EXPECT_EQ(ReadFile(copies_ / files[0]), ReadFile(root_ / "src/b.bin"));
  // Only the owner may look into it.
  const fs::perms others = fs::perms::group_all | fs::perms::others_all;
  EXPECT_EQ(fs::status(copies_).permissions() & others, fs::perms::none);
  EXPECT_EQ(fs::status(copies_ / fs::path(files[0]).begin()->string()).permissions() & others,
            fs::perms::none);
  // Nothing was unpacked into the working directory, nothing was said.
  EXPECT_FALSE(fs::exists(root_ / "b.bin"));
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(script_->errors.empty());

  // A second drag of the same line gets a copy of its own.
  DragLine(1);
  EXPECT_EQ(TemporaryFiles().size(), 2u);

  window_.reset();
  EXPECT_TRUE(NoCopyFolders());
}

// The line that goes is the line under the pointer where the drag began,
// and that line is the one shown selected, whatever was selected before.
TEST_F(DragTest, TheLinePressedIsTheOneSelectedAndDragged) {
  const fs::path pack =
      MakePacked(root_ / "src/pack.tvk", {root_ / "src/a.txt", root_ / "src/b.bin"});
  MakeWindow({pack.string()});
  ClickLine(0);
  ASSERT_EQ(window_->SelectedIndex(), 0);
  DragLine(1);
  EXPECT_EQ(window_->SelectedIndex(), 1);
  const std::vector<std::string> files = TemporaryFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(fs::path(files[0]).filename(), "b.bin");
}

// Folders of earlier runs that no running program holds go at start; a
// folder that a running program holds stays, and so does anything else.
TEST(DragCopiesTest, StaleFoldersGoAndHeldOnesStay) {
  tarvok::testing::ScratchFolder scratch;
  const fs::path cache = scratch.path() / "tarvok";
  fs::create_directories(cache / "drag-old1/1");
  WriteFile(cache / "drag-old1/.lock", "");
  WriteFile(cache / "drag-old1/1/movie.mkv", "left by a run that was killed");
  fs::create_directories(cache / "drag-old2");
  WriteFile(cache / "drag-old2/.lock", "");
  // Being made right now: no lock file yet.
  fs::create_directories(cache / "drag-new");
  WriteFile(cache / "notes.txt", "not ours");
  std::optional<DragCopies> running(std::in_place, cache.string());
  const fs::path held = running->path();
  WriteFile(fs::path(running->NewFolder()) / "a.txt", "a copy");

  RemoveStaleDragCopies(cache.string());
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(cache)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"drag-new", held.filename().string(), "notes.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(ReadFile(held / "1/a.txt"), "a copy");

  // Gone once its program is.
  running.reset();
  EXPECT_FALSE(fs::exists(held));
  RemoveStaleDragCopies(cache.string());
  EXPECT_TRUE(fs::exists(cache / "notes.txt"));
}

TEST(DragCopiesTest, TheCacheFolderIsXdgCacheHomeElseTheHomeFolders) {
  const QByteArray old_cache = qgetenv("XDG_CACHE_HOME"), old_home = qgetenv("HOME");
  const bool had_cache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
  qputenv("HOME", "/home/someone");
  qputenv("XDG_CACHE_HOME", "/srv/cache");
  EXPECT_EQ(TarvokCacheFolder(), "/srv/cache/tarvok");
  // A relative path is no base directory.
  qputenv("XDG_CACHE_HOME", "cache");
  EXPECT_EQ(TarvokCacheFolder(), "/home/someone/.cache/tarvok");
  qunsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(TarvokCacheFolder(), "/home/someone/.cache/tarvok");
  qputenv("HOME", old_home);
  if (had_cache) qputenv("XDG_CACHE_HOME", old_cache);
}

TEST_F(DragTest, ACollectedLineMakesNoCopy) {
  MakeWindow();
  window_->form().OpenChosenFile((root_ / "src/a.txt").string());
  DragLine(0);
  EXPECT_EQ(window_->SelectedIndex(), 0);
  EXPECT_TRUE(TemporaryFiles().empty());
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
