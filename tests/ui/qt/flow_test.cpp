// Whole uses of the window by clicks and double-clicks, the dialogs answered
// by the test: packing, opening, unpacking, the failures' error box, drops
// and the file-type buttons.
#include <QDropEvent>
#include <QMimeData>
#include <map>

#include "shell/association.h"
#include "tests/ui/fake_registry.h"
#include "tests/ui/qt/window_fixture.h"

namespace tarvok::ui::testing {
namespace {

using FlowTest = SampleFilesTest;

TEST_F(FlowTest, CollectTwoFilesCreateOpenTheResultAndUnpack) {
  MakeWindow();
  const fs::path a = root_ / "src/a.txt", b = root_ / "src/b.bin", pack = root_ / "out/pack.tvk";

  script_->file_answers = {Q(a), Q(b)};
  Click("bt_open");
  Click("bt_open");
  EXPECT_EQ(Lines(), (std::vector<std::string>{a.string(), b.string()}));
  EXPECT_EQ(LabelText(), "Count: 2");
  // Both times the open dialog, the second starting with the first choice.
  ASSERT_EQ(script_->file_requests.size(), 2u);
  for (const FileDialogRequest& request : script_->file_requests) {
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::kOpen);
    EXPECT_EQ(request.filters, QStringList({"Tarvok packed file (*.tvk)", "Others (*)"}));
    EXPECT_TRUE(request.default_suffix.isEmpty());
  }
  EXPECT_TRUE(script_->file_requests[0].start_file.isEmpty());
  EXPECT_EQ(script_->file_requests[1].start_file, Q(a));
  EXPECT_EQ(fs::current_path(), root_ / "src");

  script_->file_answers = {Q(pack)};
  Click("bt_create");
  const FileDialogRequest& save = script_->file_requests.back();
  EXPECT_EQ(save.kind, FileDialogRequest::Kind::kSave);
  EXPECT_EQ(save.filters, QStringList({"Tarvok packed file (*.tvk)"}));
  EXPECT_EQ(save.default_suffix, "tvk");
  EXPECT_EQ(script_->messages, (std::vector<QString>{"Completed!"}));
  EXPECT_TRUE(script_->errors.empty());
  ASSERT_TRUE(fs::exists(pack));
  EXPECT_EQ(fs::current_path(), root_ / "out");
  // Create changes nothing in the window.
  EXPECT_EQ(Lines(), (std::vector<std::string>{a.string(), b.string()}));
  // A second Create offers the previous target; the save dialog keeps its
  // own last file, apart from the open dialog's.
  EXPECT_TRUE(save.start_file.isEmpty());
  script_->file_answers = {std::nullopt};
  Click("bt_create");
  EXPECT_EQ(script_->file_requests.back().kind, FileDialogRequest::Kind::kSave);
  EXPECT_EQ(script_->file_requests.back().start_file, Q(pack));
  EXPECT_EQ(script_->messages, (std::vector<QString>{"Completed!"}));

  script_->file_answers = {Q(pack)};
  Click("bt_open");
  EXPECT_EQ(script_->file_requests.back().start_file, Q(b));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a.txt", "b.bin"}));
  EXPECT_EQ(LabelText(), "Count: 2");
  EXPECT_EQ(window_->SelectedIndex(), -1);

  // Cut selected on the second line writes that entry alone, beside the
  // packed file, where the working directory now is.
  ClickLine(1);
  Click("bt_cut");
  EXPECT_EQ(script_->messages.back(), "File extracted!");
  EXPECT_EQ(ReadFile(root_ / "out/b.bin"), ReadFile(b));
  EXPECT_FALSE(fs::exists(root_ / "out/a.txt"));

  // A double-click on the first line does the same for it.
  DoubleClickLine(0);
  EXPECT_EQ(script_->messages.back(), "File extracted!");
  EXPECT_EQ(ReadFile(root_ / "out/a.txt"), ReadFile(a));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a.txt", "b.bin"}));

  // Cut all writes every entry; the list is emptied only after its message.
  fs::remove(root_ / "out/a.txt");
  fs::remove(root_ / "out/b.bin");
  int lines_during_message = -1;
  script_->on_message = [&](const QString&) { lines_during_message = window_->LineCount(); };
  Click("Button1");
  EXPECT_EQ(script_->messages.back(), "File extracted!");
  EXPECT_EQ(lines_during_message, 2);
  EXPECT_EQ(ReadFile(root_ / "out/a.txt"), ReadFile(a));
  EXPECT_EQ(ReadFile(root_ / "out/b.bin"), ReadFile(b));
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(LabelText(), "Count: 0");
  EXPECT_TRUE(window_->form().PackedFilePath().empty());
  EXPECT_TRUE(script_->errors.empty());
}

// Several files chosen in one Open are taken in the dialog's order, as if
// opened in turn: the packed file among them is shown, and the file after it
// starts a new collection.
TEST_F(FlowTest, SeveralFilesInOneOpenAreTakenInTurn) {
  const fs::path a = root_ / "src/a.txt", b = root_ / "src/b.bin";
  const fs::path pack = MakePacked(root_ / "src/pack.tvk", {a});
  MakeWindow();
  script_->file_answers = {QStringList{Q(a), Q(pack)}};
  Click("bt_open");
  EXPECT_EQ(Lines(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(window_->form().PackedFilePath(), pack.string());
  script_->file_answers = {QStringList{Q(pack), Q(b), Q(a)}};
  Click("bt_open");
  EXPECT_EQ(Lines(), (std::vector<std::string>{b.string(), a.string()}));
  EXPECT_EQ(LabelText(), "Count: 2");
  EXPECT_TRUE(window_->form().PackedFilePath().empty());
  EXPECT_EQ(fs::current_path(), root_ / "src");
  EXPECT_TRUE(script_->errors.empty());
  // The next Open starts with the last of them.
  script_->file_answers = {std::nullopt};
  Click("bt_open");
  EXPECT_EQ(script_->file_requests.back().start_file, Q(a));
}

TEST_F(FlowTest, ClearEmptiesAShownPackedFile) {
  const fs::path pack =
      MakePacked(root_ / "src/pack.tvk", {root_ / "src/a.txt", root_ / "src/b.bin"});
  MakeWindow({pack.string()});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a.txt", "b.bin"}));
  Click("Button2");
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(LabelText(), "Count: 0");
  Click("Button1");
  EXPECT_EQ(script_->messages, (std::vector<QString>{"Can't unpack this!"}));
  EXPECT_TRUE(script_->file_requests.empty());
}

TEST_F(FlowTest, CancelledDialogsChangeNothing) {
  MakeWindow();
  script_->file_answers = {Q(root_ / "src/a.txt"), std::nullopt, std::nullopt};
  Click("bt_open");
  Click("bt_open");
  Click("bt_create");
  EXPECT_EQ(Lines(), (std::vector<std::string>{(root_ / "src/a.txt").string()}));
  EXPECT_EQ(LabelText(), "Count: 1");
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_EQ(fs::current_path(), root_ / "src");
  // A cancelled dialog forgets nothing: the next starts with the last choice.
  script_->file_answers = {std::nullopt};
  Click("bt_open");
  EXPECT_EQ(script_->file_requests.back().start_file, Q(root_ / "src/a.txt"));
}

// Each button reaches its own handler: with nothing collected or shown, each
// command answers with its own refusal.
TEST_F(FlowTest, EachCommandButtonRefusesOnAnEmptyWindowInItsOwnWords) {
  MakeWindow();
  for (const ButtonRefusal& c : kEmptyWindowRefusals) {
    script_->messages.clear();
    Click(c.button);
    EXPECT_EQ(script_->messages, (std::vector<QString>{c.message})) << c.button;
  }
  EXPECT_TRUE(script_->file_requests.empty());
  EXPECT_TRUE(script_->errors.empty());
}

// A failure that escapes a command or the start shows the error box with the
// engine's message, no result message follows, and the window goes on.
class ErrorBoxTest;
struct ErrorFlow {
  const char* name;
  // Makes the files and the window, and drives it into the failure.
  std::function<void(ErrorBoxTest&)> fail;
  const char* error;
  // What the failure left.
  std::function<void(ErrorBoxTest&)> check;
};

void PrintTo(const ErrorFlow& flow, std::ostream* out) {
  *out << flow.name;
}

class ErrorBoxTest : public FlowTest, public ::testing::WithParamInterface<ErrorFlow> {
 public:
  using FlowTest::Click;
  using FlowTest::LabelText;
  using FlowTest::Lines;
  using FlowTest::MakePacked;
  using FlowTest::MakeWindow;
  using FlowTest::root_;
  using FlowTest::script_;
  using FlowTest::window_;
};

const ErrorFlow kErrorFlows[] = {
    {"Create",
     [](ErrorBoxTest& t) {
       const fs::path gone = t.root_ / "src/gone.txt";
       WriteFile(gone, "soon removed");
       t.MakeWindow();
       t.script_->file_answers = {Q(gone), Q(t.root_ / "out/never.tvk")};
       t.Click("bt_open");
       fs::remove(gone);
       t.Click("bt_create");
     },
     "File not found.",
     [](ErrorBoxTest& t) { EXPECT_FALSE(fs::exists(t.root_ / "out/never.tvk")); }},
    {"Start", [](ErrorBoxTest& t) { t.MakeWindow({(t.root_ / "missing.tvk").string()}); },
     "File not found.",
     [](ErrorBoxTest& t) {
       EXPECT_EQ(t.LabelText(), "Count: 0");
       EXPECT_TRUE(t.Lines().empty());
     }},
    {"Damaged",
     [](ErrorBoxTest& t) {
       const fs::path pack =
           t.MakePacked(t.root_ / "src/pack.tvk", {t.root_ / "src/a.txt", t.root_ / "src/b.bin"});
       const std::string bytes = ReadFile(pack);
       WriteFile(pack, bytes.substr(0, bytes.size() - 3));
       t.MakeWindow();
       t.script_->file_answers = {Q(pack)};
       t.Click("bt_open");
     },
     "Read beyond end of file.",
     // The failed listing leaves its path shown.
     [](ErrorBoxTest& t) {
       EXPECT_EQ(t.window_->form().PackedFilePath(), (t.root_ / "src/pack.tvk").string());
     }},
    // The whole message, past a NUL byte: the size text "1x", NUL, "ab".
    {"SizeWithNul",
     [](ErrorBoxTest& t) {
       const fs::path pack = t.root_ / "src/nul.tvk";
       WriteFile(pack, std::string("\x01\x0B", 2) + std::string("a.txt\\1x\0ab", 11) + "data");
       t.MakeWindow();
       t.script_->file_answers = {Q(pack)};
       t.Click("bt_open");
     },
     "'1x\\x00ab' is not a valid integer value.", [](ErrorBoxTest&) {}},
};

TEST_P(ErrorBoxTest, ShowsTheMessageAndTheWindowGoesOn) {
  const ErrorFlow& flow = GetParam();
  flow.fail(*this);
  EXPECT_EQ(script_->errors, std::vector<QString>{flow.error});
  EXPECT_TRUE(script_->messages.empty());
  EXPECT_TRUE(window_->isVisible());
  flow.check(*this);
  // The window still works.
  Click("Button2");
  EXPECT_EQ(LabelText(), "Count: 0");
  script_->file_answers = {Q(root_ / "src/a.txt")};
  Click("bt_open");
  EXPECT_EQ(Lines(), std::vector<std::string>{(root_ / "src/a.txt").string()});
  EXPECT_EQ(LabelText(), "Count: 1");
  EXPECT_EQ(script_->errors.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxTest, ::testing::ValuesIn(kErrorFlows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlowTest, NamesThatWouldActShowEscapedAndUnpackAsStored) {
  const std::string names[] = {"two\nlines", "\x1b]0;title\x07", "\xe2\x80\xaetxt.exe"};
  for (const std::string& name : names) WriteFile(root_ / "src" / name, "content of " + name);
  MakePacked(root_ / "src/odd.tvk",
             {root_ / "src" / names[0], root_ / "src" / names[1], root_ / "src" / names[2]});
  MakeWindow({(root_ / "src/odd.tvk").string()}, nullptr, (root_ / "out").string());
  EXPECT_EQ(Lines(), (std::vector<std::string>{names[0], names[1], names[2]}));
  QStringList shown;
  for (int i = 0; i < List()->count(); ++i) shown << List()->item(i)->text();
  EXPECT_EQ(shown, QStringList({"two\\x0Alines", "\\x1B]0;title\\x07", "\\xE2\\x80\\xAEtxt.exe"}));

  DoubleClickLine(1);
  EXPECT_EQ(script_->messages, (std::vector<QString>{"File extracted!"}));
  EXPECT_EQ(ReadFile(root_ / "out" / names[1]), "content of " + names[1]);
}

// What a drop of the given uri-list on the window delivers.
void DropOn(QWidget& window, const QByteArray& uri_list) {
  QMimeData data;
  data.setData("text/uri-list", uri_list);
  const QPointF at(200, 150);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  ASSERT_TRUE(drop.isAccepted());
  QApplication::processEvents();
}

TEST_F(FlowTest, DroppedFilesAreTakenInOrderAsIfChosenInTheOpenDialog) {
  const std::string odd = (root_ / "src").string() + "/odd\xff\xfe.txt";
  WriteFile(odd, "not UTF-8");
  MakeWindow();
  const QByteArray folder =
      QByteArray::fromStdString((root_ / "src").string()).toPercentEncoding("/");
  DropOn(*window_, "file://" + folder + "/b.bin\r\nfile://" + folder + "/odd%FF%FE.txt\r\n" +
                       "file://" + folder + "\r\n");
  // The folder itself is no file: refused in words, the files taken.
  EXPECT_EQ(Lines(), (std::vector<std::string>{(root_ / "src/b.bin").string(), odd}));
  EXPECT_EQ(script_->messages, (std::vector<QString>{kFolderDropMessage}));
  EXPECT_EQ(LabelText(), "Count: 2");
  EXPECT_EQ(fs::current_path(), root_ / "src");

  const fs::path pack = MakePacked(root_ / "out/pack.tvk", {root_ / "src/a.txt"});
  fs::current_path(root_);
  DropOn(*window_, "file://" + QByteArray::fromStdString(pack.string()) + "\r\n");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(fs::current_path(), root_ / "out");
  EXPECT_EQ(window_->form().WorkingFolder(), (root_ / "out/").string());
  // The open dialog then starts with the dropped file.
  script_->file_answers = {std::nullopt};
  Click("bt_open");
  EXPECT_EQ(script_->file_requests.back().start_file, Q(pack));
}

// However many folders one drop holds, the refusal is said once, after the
// files of the drop are in; a drop of files alone says nothing.
TEST_F(FlowTest, FoldersOfADropAreRefusedOnceInWords) {
  fs::create_directories(root_ / "src/one");
  fs::create_directories(root_ / "src/two");
  MakeWindow();
  const QByteArray folder =
      QByteArray::fromStdString((root_ / "src").string()).toPercentEncoding("/");
  std::vector<std::string> lines_at_message;
  script_->on_message = [&](const QString&) { lines_at_message = Lines(); };
  DropOn(*window_, "file://" + folder + "/one\r\nfile://" + folder + "/a.txt\r\nfile://" + folder +
                       "/two\r\n");
  EXPECT_EQ(script_->messages, (std::vector<QString>{kFolderDropMessage}));
  EXPECT_EQ(lines_at_message, (std::vector<std::string>{(root_ / "src/a.txt").string()}));
  EXPECT_EQ(LabelText(), "Count: 1");

  DropOn(*window_, "file://" + folder + "/b.bin\r\n");
  EXPECT_EQ(script_->messages.size(), 1u);
  EXPECT_EQ(LabelText(), "Count: 2");
}

TEST(UriListTest, YieldsLocalPathsAsBytesInOrder) {
  const struct {
    const char* list;
    std::vector<std::string> paths;
  } cases[] = {
      {"file:///tmp/a%20b.txt\r\nfile:///tmp/c.tvk\r\n", {"/tmp/a b.txt", "/tmp/c.tvk"}},
      {"file://localhost/srv/x\n", {"/srv/x"}},
      {"file:/single/slash", {"/single/slash"}},
      {"# comment\r\nfile:///k%FF\r\n", {"/k\xff"}},
      {"file://elsewhere/srv/x\r\nhttp://example.org/y\r\nfile:relative\r\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalPathsOfUriList(c.list), c.paths) << c.list;
}

TEST_F(FlowTest, RegistrateAndUnregistrateButtonsReachTheRegistry) {
  const auto registry = std::make_shared<RegistryStore>();
  MakeWindow({}, OpenerOf(registry));
  Click("Button3");
  EXPECT_EQ(script_->messages.back(), "Files was associated!");
  EXPECT_EQ(registry->keys[".tvk"], "file TVK");
  EXPECT_EQ(registry->keys["file TVK\\Shell\\Open\\Command"], "\"/opt/tarvok/bin/tarvok\" \"%1\"");
  Click("Button4");
  EXPECT_EQ(script_->messages.back(), "Files was unassociated!");
  EXPECT_TRUE(registry->keys.empty());
  Click("Button4");
  EXPECT_EQ(script_->messages.back(), "Files is not associated!");
  EXPECT_EQ(registry->accessors_opened, 3);
  EXPECT_EQ(registry->accessors_alive, 0);
  // A registry that refuses reaches the error box.
  registry->unwritable = {".tvk"};
  Click("Button3");
  EXPECT_EQ(script_->errors, std::vector<QString>{"Failed to set data for ''"});
  EXPECT_EQ(script_->messages.size(), 3u);
}

}  // namespace
}  // namespace tarvok::ui::testing
