// The context menu of an entry: where it shows, and what "Open",
// "Unpack to..." and "Unpack all to..." leave on disk and on screen.
#include <QContextMenuEvent>
#include <QMenu>
#include <QUrl>
#include <algorithm>

#include "tests/ui/qt/window_fixture.h"
#include "ui/qt/entry_menu.h"

namespace tarvok::ui::testing {
namespace {

const QStringList kEntryMenuItems = {"Open", "Unpack to\u2026", "Unpack all to\u2026"};

class EntryMenuTest : public SamplesAndCacheTest {
 protected:
  void SetUp() override {
    SamplesAndCacheTest::SetUp();
    fs::create_directories(root_ / "dest");
  }

  fs::path Pack() {
    return MakePacked(root_ / "src/pack.tvk", {root_ / "src/a.txt", root_ / "src/b.bin"});
  }
  // The window with the sample packed file shown, its opener recording.
  void ShowPack() {
    MakeWindow({Pack().string()});
    window_->SetDesktopOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return desktop_opens_;
    });
  }

  // A right-click at the point of the list's viewport; when the menu comes
  // up its items are recorded and the item `choose` is taken (none: the
  // menu is dismissed). False when no menu came up.
  bool RightClickAt(const QPoint& at, const QString& choose = {},
                    QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
    QListWidget* list = List();
    shown_items_.clear();
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || menu->objectName() != kEntryMenuName) return;
      watch.stop();
      shown = true;
      QAction* chosen = nullptr;
      for (QAction* action : menu->actions()) {
        shown_items_.push_back(action->text());
        if (action->text() == choose) chosen = action;
      }
      if (chosen != nullptr) {
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
      } else {
        QTest::keyClick(menu, Qt::Key_Escape);
      }
    });
    watch.start(10);
    QContextMenuEvent event(reason, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return shown;
  }
  bool RightClickLine(int row, const QString& choose = {}) {
    return RightClickAt(List()->visualItemRect(List()->item(row)).center(), choose);
  }

  // Every copy below the program's cache folder; the lock is no copy.
  std::vector<fs::path> Copies() {
    std::vector<fs::path> files;
    const fs::path copies = root_ / "cache/tarvok";
    if (!fs::exists(copies)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(copies))
      if (!entry.is_directory() && entry.path().filename() != ".lock")
        files.push_back(entry.path());
    return files;
  }
  // The files of the working directory, the test's folder, at its top.
  std::vector<std::string> WorkingFolderFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  QStringList shown_items_;
  std::vector<QUrl> opened_;
  bool desktop_opens_ = true;
};

TEST_F(EntryMenuTest, TheMenuComesOnlyOnEntriesOfAShownPackedFile) {
  ShowPack();
  ASSERT_EQ(Lines(), (std::vector<std::string>{"a.txt", "b.bin"}));
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(RightClickLine(row));
    EXPECT_EQ(shown_items_, kEntryMenuItems);
    // The line it acts on is shown selected.
    EXPECT_EQ(window_->SelectedIndex(), row);
  }
  // Empty space below the lines.
  const QRect last = List()->visualItemRect(List()->item(1));
  EXPECT_FALSE(RightClickAt(last.center() + QPoint(0, 3 * last.height())));
  // The Menu key asks for the selected line's menu, wherever the pointer is.
  ClickLine(0);
  EXPECT_TRUE(RightClickAt(QPoint(1, 1) + last.bottomLeft() * 3, {}, QContextMenuEvent::Keyboard));
  EXPECT_EQ(shown_items_, kEntryMenuItems);
  EXPECT_EQ(window_->SelectedIndex(), 0);
  List()->clearSelection();
  EXPECT_FALSE(RightClickAt(last.center(), {}, QContextMenuEvent::Keyboard));

  // Collected lines are no entries.
  window_->form().Button2Click();
  window_->form().OpenChosenFile((root_ / "src/a.txt").string());
  EXPECT_FALSE(RightClickLine(0));
  // A dismissed menu did nothing.
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(script_->errors.empty());
  EXPECT_TRUE(Copies().empty());
}

// Each command writes where the user says, never into the working folder,
// and the working folder stays where it was.
TEST_F(EntryMenuTest, UnpackToAndUnpackAllToWriteIntoTheChosenFolderOnly) {
  const struct {
    const char* item;
    std::vector<std::string> written;
  } cases[] = {
      {"Unpack to\u2026", {"b.bin"}},
      {"Unpack all to\u2026", {"a.txt", "b.bin"}},
  };
  ShowPack();
  const fs::path working = fs::current_path();
  const std::vector<std::string> before = WorkingFolderFiles();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    fs::remove_all(root_ / "dest");
    fs::create_directories(root_ / "dest");
    script_->messages.clear();
    script_->folder_answers = {Q(root_ / "dest")};
    ASSERT_TRUE(RightClickLine(1, QString::fromUtf8(c.item)));
    EXPECT_EQ(tarvok::testing::FolderContents(root_ / "dest").size(), c.written.size());
    for (const std::string& name : c.written)
      EXPECT_EQ(ReadFile(root_ / "dest" / name), ReadFile(root_ / "src" / name)) << name;
    EXPECT_EQ(script_->messages, std::vector<QString>{"File extracted!"});
    EXPECT_TRUE(script_->errors.empty());
    EXPECT_EQ(fs::current_path(), working);
    EXPECT_EQ(WorkingFolderFiles(), before);
    // The packed file stays shown.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a.txt", "b.bin"}));
  }
  // The dialog starts in the packed file's folder, then in the one chosen.
  EXPECT_EQ(script_->folder_starts, (std::vector<QString>{Q(root_ / "src"), Q(root_ / "dest")}));
}

TEST_F(EntryMenuTest, ACancelledFolderDialogDoesNothing) {
  ShowPack();
  const auto before = tarvok::testing::FolderContents(root_);
  const auto dest_before = tarvok::testing::FolderContents(root_ / "dest");
  for (const char* item : {"Unpack to\u2026", "Unpack all to\u2026"}) {
    SCOPED_TRACE(item);
    script_->folder_answers = {std::nullopt};
    ASSERT_TRUE(RightClickLine(0, QString::fromUtf8(item)));
    EXPECT_TRUE(script_->folder_answers.empty());
  }
  EXPECT_EQ(tarvok::testing::FolderContents(root_), before);
  EXPECT_EQ(tarvok::testing::FolderContents(root_ / "dest"), dest_before);
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(script_->errors.empty());
}

TEST_F(EntryMenuTest, AFailingUnpackShowsTheErrorBox) {
  const fs::path pack = Pack();
  const std::string bytes = ReadFile(pack);
  WriteFile(pack, bytes.substr(0, bytes.size() - 3));
  MakeWindow({pack.string()});
  window_->SetDesktopOpener([this](const QUrl& url) {
    opened_.push_back(url);
    return true;
  });
  ASSERT_EQ(script_->errors, (std::vector<QString>{"Read beyond end of file."}));
  ASSERT_EQ(Lines(), (std::vector<std::string>{"a.txt", "b.bin"}));
  for (const char* item : {"Open", "Unpack to\u2026", "Unpack all to\u2026"}) {
    SCOPED_TRACE(item);
    script_->errors.clear();
    script_->folder_answers = {Q(root_ / "dest")};
    if (std::string(item) == "Open") script_->folder_answers.clear();
    // "Unpack to" left what there was of b.bin in dest: "Unpack all to"
    // asks before it replaces it.
    const bool asked = std::string(item) == "Unpack all to\u2026";
    if (asked) script_->replace_answers = {ReplaceAnswer{ReplaceChoice::kReplace}};
    script_->asked.clear();
    ASSERT_TRUE(RightClickLine(1, QString::fromUtf8(item)));
    EXPECT_EQ(script_->asked, asked ? std::vector<std::string>{(root_ / "dest/b.bin").string()}
                                    : std::vector<std::string>{});
    EXPECT_EQ(script_->errors, std::vector<QString>{"Read beyond end of file."});
    EXPECT_TRUE(script_->messages.empty());
  }
  // A copy that failed is no copy, and nothing was opened.
  EXPECT_TRUE(Copies().empty());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(EntryMenuTest, OpenAsksTheDesktopToOpenAReadOnlyCopyThatGoesWithTheWindow) {
  ShowPack();
  const auto before = WorkingFolderFiles();
  ASSERT_TRUE(RightClickLine(1, "Open"));
  const std::vector<fs::path> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].filename(), "b.bin");
  EXPECT_EQ(ReadFile(copies[0]), ReadFile(root_ / "src/b.bin"));
  const fs::perms all = fs::perms::all;
  EXPECT_EQ(fs::status(copies[0]).permissions() & all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(opened_, std::vector<QUrl>{QUrl::fromLocalFile(Q(copies[0]))});
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(script_->errors.empty());
  EXPECT_EQ(WorkingFolderFiles(), before);

  // Each Open has its own copy; all stay until the window goes.
  ASSERT_TRUE(RightClickLine(1, "Open"));
  EXPECT_EQ(Copies().size(), 2u);
  EXPECT_EQ(opened_.size(), 2u);
  window_.reset();
  EXPECT_TRUE(Copies().empty());
}

TEST_F(EntryMenuTest, AnOpenThatTheDesktopRefusesShowsTheErrorBox) {
  ShowPack();
  desktop_opens_ = false;
  ASSERT_TRUE(RightClickLine(0, "Open"));
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_EQ(script_->errors, std::vector<QString>{"The desktop cannot open this file."});
}

// While a command runs (here its message is shown), the menu stays away.
TEST_F(EntryMenuTest, NoMenuWhileACommandRuns) {
  ShowPack();
  script_->folder_answers = {Q(root_ / "dest")};
  bool menu_during_command = true;
  script_->on_message = [&](const QString&) { menu_during_command = RightClickLine(0); };
  ASSERT_TRUE(RightClickLine(1, "Unpack to\u2026"));
  EXPECT_EQ(script_->messages, std::vector<QString>{"File extracted!"});
  EXPECT_FALSE(menu_during_command);
}

}  // namespace
}  // namespace tarvok::ui::testing
