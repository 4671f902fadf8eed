// The platform's dialogs as the window sets them up, answered through the
// widgets a user would use: the file dialogs, the message dialog and the
// error box.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>

#include "tests/ui/qt/window_fixture.h"

namespace tarvok::ui::testing {
namespace {

using tarvok::testing::PackedBytes;

class DialogsTest : public ScriptedWindowTest {
 protected:
  std::unique_ptr<Dialogs> dialogs_ = MakeQtDialogs();
};

FileDialogRequest OpenRequest(QString start_file = {}) {
  return {FileDialogRequest::Kind::kOpen,
          {"Tarvok packed file (*.tvk)", "Others (*)"},
          {},
          std::move(start_file)};
}

FileDialogRequest SaveRequest(QString start_file = {}) {
  return {
      FileDialogRequest::Kind::kSave, {"Tarvok packed file (*.tvk)"}, "tvk", std::move(start_file)};
}

// Types the name into the dialog's file-name field and accepts it as Enter
// would, noting any question that comes up before the dialog closes and
// answering it with `answer` (Yes by default, so that the dialog closes and
// a test that expects no question goes on to fail); `question`, when given,
// gets its text.
void TypeAndAccept(QFileDialog* dialog, const QString& name, bool* asked,
                   QMessageBox::StandardButton answer = QMessageBox::Yes,
                   QString* question_text = nullptr) {
  auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(field, nullptr);
  field->setText(name);
  const auto question_watch =
      AnswerModal<QMessageBox>([asked, answer, question_text](QMessageBox* question) {
        *asked = true;
        if (question_text) *question_text = question->text();
        if (QAbstractButton* button = question->button(answer))
          button->click();
        else
          question->accept();
      });
  QTest::keyClick(field, Qt::Key_Return);
}

TEST_F(DialogsTest, OpenDialogOffersBothFiltersTheFirstSelectedAndTakesAnExistingFile) {
  WriteFile(root_ / "notes.txt", "n");
  QStringList filters, selected_filter;
  QFileDialog::FileMode mode{};
  const auto watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
    filters = dialog->nameFilters();
    selected_filter = {dialog->selectedNameFilter()};
    mode = dialog->fileMode();
    dialog->setDirectory(Q(root_));
    bool asked = false;
    TypeAndAccept(dialog, "notes.txt", &asked);
  });
  const std::optional<QStringList> chosen = dialogs_->RunFileDialog(nullptr, OpenRequest());
  EXPECT_EQ(filters, QStringList({"Tarvok packed file (*.tvk)", "Others (*)"}));
  EXPECT_EQ(selected_filter, QStringList({"Tarvok packed file (*.tvk)"}));
  EXPECT_EQ(mode, QFileDialog::ExistingFiles);
  EXPECT_EQ(chosen, QStringList{Q(root_ / "notes.txt")});
}

TEST_F(DialogsTest, OpenDialogTakesSeveralFilesInTheOrderGiven) {
  for (const char* name : {"a.txt", "b.tvk", "c.txt"}) WriteFile(root_ / name, name);
  const auto watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
    dialog->setDirectory(Q(root_));
    bool asked = false;
    TypeAndAccept(dialog, "\"c.txt\" \"b.tvk\" \"a.txt\"", &asked);
  });
  FileDialogRequest request = OpenRequest();
  request.filters = QStringList{"Others (*)"};
  EXPECT_EQ(dialogs_->RunFileDialog(nullptr, request),
            QStringList({Q(root_ / "c.txt"), Q(root_ / "b.tvk"), Q(root_ / "a.txt")}));
}

TEST_F(DialogsTest, FileDialogStartsWithTheFileChosenLast) {
  WriteFile(root_ / "last.tvk", "");
  QStringList shown;
  const auto watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
    shown = dialog->selectedFiles();
    dialog->reject();
  });
  EXPECT_EQ(dialogs_->RunFileDialog(nullptr, OpenRequest(Q(root_ / "last.tvk"))), std::nullopt);
  EXPECT_EQ(shown, QStringList({Q(root_ / "last.tvk")}));
}

// A new name is taken without a question; an existing file, which Create
// would replace, only once the user has said yes to replacing it.
TEST_F(DialogsTest, SaveDialogAddsTvkToANameWithoutExtensionAndAsksBeforeAnExistingFile) {
  WriteFile(root_ / "existing.tvk", "old");
  const struct {
    const char* typed;
    const char* yielded;  // nullptr: the dialog stays open and is cancelled
    bool asked;
    QMessageBox::StandardButton answer;
  } cases[] = {
      {"backup", "backup.tvk", false, QMessageBox::Yes},
      {"backup.dat", "backup.dat", false, QMessageBox::Yes},
      {"existing.tvk", "existing.tvk", true, QMessageBox::Yes},
      {"existing", "existing.tvk", true, QMessageBox::Yes},
      {"existing.tvk", nullptr, true, QMessageBox::No},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.answer == QMessageBox::No ? ", answered No" : ""));
    bool asked = false, open_after_no = false;
    QString question;
    const auto watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
      EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(dialog->nameFilters(), QStringList({"Tarvok packed file (*.tvk)"}));
      dialog->setDirectory(Q(root_));
      TypeAndAccept(dialog, c.typed, &asked, c.answer, &question);
      if (dialog->isVisible()) {
        open_after_no = true;
        dialog->reject();
      }
    });
    const std::optional<QStringList> chosen = dialogs_->RunFileDialog(nullptr, SaveRequest());
    if (c.yielded)
      EXPECT_EQ(chosen, QStringList{Q(root_ / c.yielded)});
    else
      EXPECT_EQ(chosen, std::nullopt);
    EXPECT_EQ(open_after_no, c.yielded == nullptr);
    EXPECT_EQ(asked, c.asked);
    if (c.asked) {
      EXPECT_TRUE(question.contains("existing.tvk")) << question.toStdString();
    }
    // The dialog only names the file: the packing replaces it later.
    EXPECT_EQ(ReadFile(root_ / "existing.tvk"), "old");
  }
}

// The window's own use of the save dialog: the name typed gets its
// extension, the packed file is written there and the working directory
// follows the choice.
TEST_F(DialogsTest, CreateThroughThePlatformDialogs) {
  fs::create_directories(root_ / "src");
  fs::create_directories(root_ / "target");
  WriteFile(root_ / "src/a.txt", "alpha");
  MainWindow window({{}, "/usr/bin/tarvok", {}}, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* open = window.findChild<QPushButton*>("bt_open");
  auto* create = window.findChild<QPushButton*>("bt_create");

  auto watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
    dialog->setDirectory(Q(root_ / "src"));
    bool asked = false;
    TypeAndAccept(dialog, "a.txt", &asked);
  });
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_EQ(window.LineCount(), 1);
  EXPECT_EQ(fs::current_path(), root_ / "src");

  QString message;
  std::unique_ptr<ModalAnswer> message_watch;
  watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
    dialog->setDirectory(Q(root_ / "target"));
    bool asked = false;
    TypeAndAccept(dialog, "backup", &asked);
    // The message comes up once the dialog has closed.
    message_watch = AnswerModal<QDialog>([&](QDialog* shown) {
      message = shown->findChild<QLabel*>("MessageText")->text();
      QTest::keyClick(shown, Qt::Key_Return);
    });
  });
  QTest::mouseClick(create, Qt::LeftButton);
  EXPECT_EQ(message, "Completed!");
  EXPECT_TRUE(fs::exists(root_ / "target/backup.tvk"));
  EXPECT_EQ(fs::current_path(), root_ / "target");
}

// Create onto an existing packed file through the real save dialog: No keeps
// the old file and packs nothing; Yes replaces it.
TEST_F(DialogsTest, CreateAsksBeforeReplacingAnExistingPackedFile) {
  WriteFile(root_ / "a.txt", "alpha");
  const std::string old = PackedBytes({{"old.txt", "old"}});
  WriteFile(root_ / "archive.tvk", old);
  MainWindow window({{}, "/usr/bin/tarvok", {}}, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
    dialog->setDirectory(Q(root_));
    bool asked = false;
    TypeAndAccept(dialog, "a.txt", &asked);
  });
  QTest::mouseClick(window.findChild<QPushButton*>("bt_open"), Qt::LeftButton);
  ASSERT_EQ(window.LineCount(), 1);

  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    const bool yes = answer == QMessageBox::Yes;
    SCOPED_TRACE(yes ? "Yes" : "No");
    bool asked = false;
    QString message;
    std::unique_ptr<ModalAnswer> message_watch;
    watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
      dialog->setDirectory(Q(root_));
      TypeAndAccept(dialog, "archive", &asked, answer);
      if (dialog->isVisible()) dialog->reject();
      message_watch = AnswerModal<QDialog>([&](QDialog* shown) {
        message = shown->findChild<QLabel*>("MessageText")->text();
        QTest::keyClick(shown, Qt::Key_Return);
      });
    });
    QTest::mouseClick(window.findChild<QPushButton*>("bt_create"), Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(message, yes ? "Completed!" : "");
    EXPECT_TRUE(ReadFile(root_ / "archive.tvk") == (yes ? PackedBytes({{"a.txt", "alpha"}}) : old))
        << "archive.tvk holds " << ReadFile(root_ / "archive.tvk").size() << " bytes";
  }
}

// The names the dialog's file list shows.
QStringList ShownFiles(QFileDialog* dialog) {
  auto* view = dialog->findChild<QListView*>("listView");
  QStringList names;
  const QModelIndex folder = view->rootIndex();
  for (int row = 0; row < view->model()->rowCount(folder); ++row)
    if (!view->isRowHidden(row)) names << view->model()->index(row, 0, folder).data().toString();
  return names;
}

// A file without an extension shows only under the "Others" filter; chosen
// there, it is an ordinary file, collected even though it holds a packed
// file: the extension alone decides.
TEST_F(DialogsTest, OthersFilterOpensAFileWithoutAnExtension) {
  fs::create_directories(root_ / "files");
  WriteFile(root_ / "a.txt", "alpha");
  const fs::path backup = MakePacked(root_ / "files/backup", {root_ / "a.txt"});
  WriteFile(root_ / "files/old.tvk", "");
  MainWindow window({{}, "/usr/bin/tarvok", {}}, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QStringList first_shown, others_shown;
  const auto watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
    // Should a check fail, the dialog still closes.
    const auto close = qScopeGuard([dialog] {
      if (dialog->isVisible()) dialog->reject();
    });
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    dialog->setDirectory(Q(root_ / "files"));
    ASSERT_TRUE(loaded.wait());
    // The model inserts and sorts its rows a while after it has loaded the
    // folder, the more so on a busy machine: each list is taken once it is
    // what it should be, or after the wait has given up on that.
    (void)QTest::qWaitFor([&] { return ShownFiles(dialog) == QStringList{"old.tvk"}; });
    first_shown = ShownFiles(dialog);
    // The second filter, chosen in the file-type box as a user does.
    QTest::keyClick(dialog->findChild<QComboBox*>("fileTypeCombo"), Qt::Key_Down);
    EXPECT_EQ(dialog->selectedNameFilter(), "Others (*)");
    (void)QTest::qWaitFor([&] { return ShownFiles(dialog) == QStringList({"backup", "old.tvk"}); });
    others_shown = ShownFiles(dialog);
    auto* view = dialog->findChild<QListView*>("listView");
    const QModelIndexList found = view->model()->match(
        view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, "backup");
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found[0]).center());
    QTest::mouseClick(
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open),
        Qt::LeftButton);
  });
  QTest::mouseClick(window.findChild<QPushButton*>("bt_open"), Qt::LeftButton);
  EXPECT_EQ(first_shown, QStringList{"old.tvk"});
  EXPECT_EQ(others_shown, QStringList({"backup", "old.tvk"}));
  ASSERT_EQ(window.LineCount(), 1);
  EXPECT_EQ(window.Line(0), backup.string());
  EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Count: 1");
  EXPECT_EQ(fs::current_path(), root_ / "files");
}

// The packed files' filter lists ".tvk" in any case, and a packed file named
// in capitals, chosen there, is shown.
TEST_F(DialogsTest, OpenDialogListsAndOpensPackedFilesInAnyCase) {
  fs::create_directories(root_ / "files");
  WriteFile(root_ / "a.txt", "alpha");
  MakePacked(root_ / "files/PHOTOS.TVK", {root_ / "a.txt"});
  WriteFile(root_ / "files/old.tvk", "");
  WriteFile(root_ / "files/notes.txt", "");
  MainWindow window({{}, "/usr/bin/tarvok", {}}, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QStringList shown;
  const auto watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
    const auto close = qScopeGuard([dialog] {
      if (dialog->isVisible()) dialog->reject();
    });
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    dialog->setDirectory(Q(root_ / "files"));
    ASSERT_TRUE(loaded.wait());
    const auto sorted = [dialog] {
      QStringList names = ShownFiles(dialog);
      names.sort();
      return names;
    };
    (void)QTest::qWaitFor([&] { return sorted() == QStringList({"PHOTOS.TVK", "old.tvk"}); });
    shown = sorted();
    bool asked = false;
    TypeAndAccept(dialog, "PHOTOS.TVK", &asked);
  });
  QTest::mouseClick(window.findChild<QPushButton*>("bt_open"), Qt::LeftButton);
  EXPECT_EQ(shown, QStringList({"PHOTOS.TVK", "old.tvk"}));
  ASSERT_EQ(window.LineCount(), 1);
  EXPECT_EQ(window.Line(0), "a.txt");
  EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Count: 1");
}

// Every way of answering the message dialog closes it.
TEST_F(DialogsTest, MessageDialogClosesByEnterEscOkAndTheCloseBox) {
  const std::vector<std::pair<const char*, std::function<void(QDialog*)>>> ways = {
      {"Enter", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); }},
      {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"OK",
       [](QDialog* d) {
         QTest::mouseClick(d->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
       }},
      {"close box", [](QDialog* d) { d->close(); }},
  };
  for (const auto& [way, answer] : ways) {
    bool answered = false;
    const auto watch = AnswerModal<QDialog>([&, answer = answer](QDialog* dialog) {
      answered = true;
      answer(dialog);
      // Should that way fail, the test ends the dialog and says so.
      QTimer::singleShot(0, dialog, [dialog, way = way] {
        if (dialog->isVisible()) {
          ADD_FAILURE() << way << " left the message dialog open";
          dialog->done(0);
        }
      });
    });
    dialogs_->ShowMessage(nullptr, "Completed!");
    EXPECT_TRUE(answered) << way;
  }
}

TEST_F(DialogsTest, MessageDialogIsCentredCaptionedAndWithoutIcon) {
  QRect frame, screen;
  QString title, text;
  bool modal = false, default_ok = false, icon = false;
  int buttons = 0;
  const auto watch = AnswerModal<QDialog>([&](QDialog* dialog) {
    frame = dialog->frameGeometry();
    screen = dialog->screen()->geometry();
    title = dialog->windowTitle();
    modal = dialog->isModal();
    text = dialog->findChild<QLabel*>("MessageText")->text();
    const auto all = dialog->findChildren<QPushButton*>();
    buttons = static_cast<int>(all.size());
    default_ok = all.size() == 1 && all[0]->isDefault() && all[0]->text() == "OK";
    for (QLabel* label : dialog->findChildren<QLabel*>()) icon = icon || !label->pixmap().isNull();
    dialog->accept();
  });
  dialogs_->ShowMessage(nullptr, "File extracted!");
  EXPECT_EQ(title, "Tarvok");
  EXPECT_EQ(text, "File extracted!");
  EXPECT_TRUE(modal);
  EXPECT_EQ(buttons, 1);
  EXPECT_TRUE(default_ok);
  EXPECT_FALSE(icon);
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
}

TEST_F(DialogsTest, MessageTextWrapsAtHalfTheScreenWidth) {
  const QString long_text = QString("word ").repeated(200).trimmed();
  const struct {
    QString text;
    bool wraps;
  } cases[] = {{"Completed!", false}, {long_text, true}};
  for (const auto& c : cases) {
    int width = 0, height = 0, half_screen = 0, line = 0;
    const auto watch = AnswerModal<QDialog>([&](QDialog* dialog) {
      auto* label = dialog->findChild<QLabel*>("MessageText");
      width = label->width();
      height = label->height();
      line = label->fontMetrics().lineSpacing();
      half_screen = dialog->screen()->geometry().width() / 2;
      dialog->accept();
    });
    dialogs_->ShowMessage(nullptr, c.text);
    EXPECT_LE(width, half_screen);
    if (c.wraps) {
      EXPECT_GT(width, half_screen * 3 / 4);
      EXPECT_GT(height, 3 * line);
    } else {
      EXPECT_LT(height, 2 * line);
    }
  }
}

TEST_F(DialogsTest, ErrorBoxShowsTheErrorIconTitleTextAndOk) {
  QMessageBox::Icon icon{};
  QString title, text;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format{};
  const auto watch = AnswerModal<QMessageBox>([&](QMessageBox* box) {
    icon = box->icon();
    format = box->textFormat();
    title = box->windowTitle();
    text = box->text();
    buttons = box->standardButtons();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  dialogs_->ShowError(nullptr, "File not found. <b>not bold</b>");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(title, "Tarvok");
  EXPECT_EQ(text, "File not found. <b>not bold</b>");
  EXPECT_EQ(buttons, QMessageBox::Ok);
  EXPECT_EQ(format, Qt::PlainText);
}

// A refused entry's name is long and has no blank to break at: the error box
// and the message dialog wrap it inside the screen, so the words after it
// show, and the text reads as given.
TEST_F(DialogsTest, LongNamesWithoutBlanksWrapInsideTheScreen) {
  const QString text = "'" + QString(240, 'a') + "/..' names a place outside the folder.";
  const auto shown_whole = [](QLabel* label, const QRect& screen, const QRect& frame) {
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1 << 20),
                                                           Qt::TextWordWrap, label->text());
    EXPECT_LE(needed.width(), label->width());
    EXPECT_LE(needed.height(), label->height());
    EXPECT_TRUE(screen.contains(frame)) << frame.width() << "x" << frame.height();
    QString plain = label->text();
    plain.remove(QChar(0x200B));
    return plain;
  };
  QString in_box, in_dialog;
  {
    const auto watch = AnswerModal<QMessageBox>([&](QMessageBox* box) {
      in_box = shown_whole(box->findChild<QLabel*>("qt_msgbox_label"),
                           box->screen()->availableGeometry(), box->frameGeometry());
      box->accept();
    });
    dialogs_->ShowError(nullptr, text);
  }
  {
    const auto watch = AnswerModal<QDialog>([&](QDialog* dialog) {
      in_dialog = shown_whole(dialog->findChild<QLabel*>("MessageText"),
                              dialog->screen()->availableGeometry(), dialog->frameGeometry());
      dialog->accept();
    });
    dialogs_->ShowMessage(nullptr, text);
  }
  EXPECT_EQ(in_box, text);
  EXPECT_EQ(in_dialog, text);
}

// The title bar shows the caption whole: a short message makes no dialog
// narrower than the caption with the title bar's icon and buttons.
TEST_F(DialogsTest, MessageDialogIsAtLeastAsWideAsItsCaption) {
  int width = 0, needed = 0;
  const auto watch = AnswerModal<QDialog>([&](QDialog* dialog) {
    QFont title_font = dialog->font();
    title_font.setBold(true);
    needed = QFontMetrics(title_font).horizontalAdvance(dialog->windowTitle()) +
             3 * dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
    width = dialog->width();
    dialog->accept();
  });
  dialogs_->ShowMessage(nullptr, "!");
  EXPECT_GE(width, needed);
}

// The error box too: its title bar shows the caption whole, however short
// the failure's text.
TEST_F(DialogsTest, ErrorBoxIsAtLeastAsWideAsItsCaption) {
  int width = 0, needed = 0;
  const auto watch = AnswerModal<QMessageBox>([&](QMessageBox* box) {
    QFont title_font = box->font();
    title_font.setBold(true);
    needed = QFontMetrics(title_font).horizontalAdvance(box->windowTitle()) +
             3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    width = box->width();
    box->accept();
  });
  dialogs_->ShowError(nullptr, "!");
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace tarvok::ui::testing
