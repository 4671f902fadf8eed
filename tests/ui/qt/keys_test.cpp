// The window by the keyboard alone: real key presses on the focused control.
#include "tests/ui/qt/window_fixture.h"

namespace tarvok::ui::testing {
namespace {

// Sends key presses to one focused control at a time and checks what follows in the list, in the
// label, on disk and in script_, which records messages, errors and file requests. Every test
// calls MakeActiveWindow first, because a control has the focus only in an active window; most
// then take a control by name through Focus and hand it to QTest::keyClick. A test that needs a
// file dialog answered fills script_->file_answers before the key or click that opens it. The
// records in script_ pile up through a test, so loops clear the messages before they compare a
// whole list.
class KeysTest : public SampleFilesTest {
 protected:
  // The window, active, so that its shortcuts answer.
  MainWindow& MakeActiveWindow(std::vector<std::string> arguments = {},
                               std::string start_folder = {}) {
    MainWindow& window = MakeWindow(std::move(arguments), nullptr, std::move(start_folder));
    window.activateWindow();
    // Activation comes from the platform in its own time, so wait for it. EXPECT and not ASSERT,
    // here and in Focus, because GoogleTest's ASSERT macros do not compile in a function that
    // returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }

  // A key press on a control that has the focus, as the user gives it.
  template <typename T = QWidget>
  T* Focus(const char* name) {
    T* control = Control<T>(name);
    control->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(control->hasFocus()) << name;
    return control;
  }

  // An empty string when nothing was said, so that a comparison fails plainly instead of calling
  // back() on an empty vector.
  QString LastMessage() const {
    return script_->messages.empty() ? QString() : script_->messages.back();
  }

  // The order counts: a.txt is row 0 and b.bin row 1 in the tests that select by row.
  fs::path Pack() {
    return MakePacked(root_ / "src/pack.tvk", {root_ / "src/a.txt", root_ / "src/b.bin"});
  }
};

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

// Qt gives the main key and the keypad key different codes, and the keypad one carries a modifier,
// so a handler that asks for Key_Return or for no modifiers at all would miss the second.
const KeyCase kEnterKeys[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier},
    {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
};

TEST_F(KeysTest, EnterOnASelectedEntryCutsItAsADoubleClickDoes) {
  const fs::path pack = Pack();
  MakeActiveWindow({pack.string()}, (root_ / "out").string());
  for (const KeyCase& c : kEnterKeys) {
    SCOPED_TRACE(c.name);
    // The first key's output must go, or the second key would pass on a file it never wrote. In
    // the first round there is nothing to remove, which is no error.
    fs::remove(root_ / "out/b.bin");
    script_->messages.clear();
    QListWidget* list = Focus<QListWidget>("ListBox1");
    list->setCurrentRow(1);
    QTest::keyClick(list, c.key, c.modifiers);
    EXPECT_EQ(script_->messages, (std::vector<QString>{"File extracted!"}));
    EXPECT_EQ(ReadFile(root_ / "out/b.bin"), ReadFile(root_ / "src/b.bin"));
    // Only the selected row 1 was cut, not the whole packed file.
    EXPECT_FALSE(fs::exists(root_ / "out/a.txt"));
    EXPECT_EQ(window_->SelectedIndex(), 1);
  }
}

TEST_F(KeysTest, EnterOnTheListWithNoLineSelectedDoesNothing) {
  MakeActiveWindow({Pack().string()});
  QListWidget* list = Focus<QListWidget>("ListBox1");
  // A line can still be the current one without being selected, so Enter has to go by the
  // selection.
  list->clearSelection();
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(script_->errors.empty());
}

// Each key on a focused button runs that button's own command.
TEST_F(KeysTest, EnterAndSpaceClickTheFocusedButton) {
  const KeyCase keys[] = {kEnterKeys[0], kEnterKeys[1], {"Space", Qt::Key_Space, Qt::NoModifier}};
  MakeActiveWindow();
  for (const KeyCase& key : keys) {
    for (const ButtonRefusal& b : kEmptyWindowRefusals) {
      SCOPED_TRACE(std::string(key.name) + " on " + b.button);
      script_->messages.clear();
      QTest::keyClick(Focus(b.button), key.key, key.modifiers);
      EXPECT_EQ(script_->messages, (std::vector<QString>{b.message}));
    }
    // Clear by key empties a collection.
    window_->form().OpenChosenFile((root_ / "src/a.txt").string());
    // This also leaves the window empty again for the next key, whose refusals depend on it.
    QTest::keyClick(Focus("Button2"), key.key, key.modifiers);
    EXPECT_TRUE(Lines().empty()) << key.name;
  }
  EXPECT_TRUE(script_->file_requests.empty());
}

TEST_F(KeysTest, DeleteTakesTheSelectedCollectedLineOut) {
  const fs::path a = root_ / "src/a.txt", b = root_ / "src/b.bin";
  MakeActiveWindow();
  // One answer for each click. The same file twice gives two lines, and both must outlive the
  // removal of b between them.
  script_->file_answers = {Q(a), Q(b), Q(a)};
  for (int i = 0; i < 3; ++i) Click("bt_open");
  ASSERT_EQ(LabelText(), "Count: 3");

  QListWidget* list = Focus<QListWidget>("ListBox1");
  list->setCurrentRow(1);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(Lines(), (std::vector<std::string>{a.string(), a.string()}));
  EXPECT_EQ(LabelText(), "Count: 2");
  // The form's own count must drop with the label: were it still 3, the next opening would show 4
  // instead of 3.
  EXPECT_EQ(window_->form().FileCount(), 2);
  EXPECT_TRUE(script_->messages.empty());

  // Opening goes on counting from there.
  script_->file_answers = {Q(b)};
  Click("bt_open");
  EXPECT_EQ(LabelText(), "Count: 3");
}

TEST_F(KeysTest, DeleteLeavesTheEntriesOfAShownPackedFile) {
  const fs::path pack = Pack();
  MakeActiveWindow({pack.string()});
  QListWidget* list = Focus<QListWidget>("ListBox1");
  list->setCurrentRow(0);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a.txt", "b.bin"}));
  EXPECT_EQ(LabelText(), "Count: 2");
  EXPECT_TRUE(fs::exists(pack));
  EXPECT_TRUE(script_->messages.empty());
}

// The shortcuts answer wherever the focus is.
TEST_F(KeysTest, CtrlKeysOpenCreateAndCutAll) {
  const fs::path a = root_ / "src/a.txt", target = root_ / "out/new.tvk";
  MakeActiveWindow();
  for (const char* focus : {"ListBox1", "Button4"}) {
    SCOPED_TRACE(focus);
    script_->messages.clear();
    QWidget* control = Focus(focus);
    QTest::keyClick(control, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(script_->messages, (std::vector<QString>{"Can't unpack this!"}));
    QTest::keyClick(control, Qt::Key_S, Qt::ControlModifier);
    // Two messages are recorded by now, so only the last is compared.
    EXPECT_EQ(LastMessage(), "Can't create packed file from nothing!");
  }

  script_->file_answers = {Q(a)};
  QTest::keyClick(Focus("ListBox1"), Qt::Key_O, Qt::ControlModifier);
  // Exactly one request also shows that the refused Ctrl+S presses above asked for no file.
  // ASSERT, because back() needs an element.
  ASSERT_EQ(script_->file_requests.size(), 1u);
  EXPECT_EQ(script_->file_requests.back().kind, FileDialogRequest::Kind::kOpen);
  EXPECT_EQ(Lines(), (std::vector<std::string>{a.string()}));

  script_->file_answers = {Q(target)};
  QTest::keyClick(Focus("bt_open"), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(script_->file_requests.size(), 2u);
  EXPECT_EQ(script_->file_requests.back().kind, FileDialogRequest::Kind::kSave);
  EXPECT_EQ(LastMessage(), "Completed!");
  ASSERT_TRUE(fs::exists(target));

  script_->file_answers = {Q(target)};
  Click("bt_open");
  QTest::keyClick(Focus("Button2"), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(LastMessage(), "File extracted!");
  // Into the folder of the packed file just opened.
  EXPECT_EQ(ReadFile(root_ / "out/a.txt"), "alpha text\n");
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(script_->errors.empty());
}

TEST_F(KeysTest, CtrlQClosesTheWindow) {
  MainWindow& window = MakeActiveWindow();
  QTest::keyClick(Focus("ListBox1"), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window.isVisible());
}

// Plain letters and the keys' own modifiers alone run no command.
TEST_F(KeysTest, OtherKeysRunNoCommand) {
  MakeActiveWindow();
  // On an empty window a command that ran by mistake would show itself: E by its refusal message,
  // O by a file request.
  const KeyCase others[] = {{"O", Qt::Key_O, Qt::NoModifier},
                            {"Shift+Ctrl+E", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier},
                            {"Alt+E", Qt::Key_E, Qt::AltModifier},
                            {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier}};
  for (const KeyCase& c : others) QTest::keyClick(Focus("bt_cut"), c.key, c.modifiers);
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(script_->file_requests.empty());
  EXPECT_TRUE(window_->isVisible());
}

// After a listing the first line is the current one, shown with the focus
// mark and not selected; the first Down selects it, the next the second line.
TEST_F(KeysTest, TheFirstDownAfterAListingSelectsTheFirstLine) {
  const fs::path pack = Pack();
  MakeActiveWindow({pack.string()});
  QListWidget* list = List();
  list->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(list->hasFocus());
  EXPECT_EQ(window_->SelectedIndex(), -1);
  EXPECT_EQ(list->currentRow(), 0);

  // The focus mark: the first line looks other than without the focus.
  const QRect first = list->visualItemRect(list->item(0));
  // Taken before any Down, since a selected line would be painted differently for another reason
  // than the focus.
  const QImage focused = list->viewport()->grab(first).toImage();
  Control<QPushButton>("bt_open")->setFocus(Qt::OtherFocusReason);
  const QImage unfocused = list->viewport()->grab(first).toImage();
  EXPECT_NE(focused, unfocused) << "no focus mark on the current line";

  list->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(list, Qt::Key_Down);
  // Moving on from current row 0 would land on row 1 and pass over the first line.
  EXPECT_EQ(window_->SelectedIndex(), 0);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(window_->SelectedIndex(), 1);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(window_->SelectedIndex(), 0);
}

}  // namespace
}  // namespace tarvok::ui::testing
