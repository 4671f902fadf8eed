// What the desktop expects of a native window: Qt's own texts in the user's
// language, the program's own texts unchanged, and names for a screen reader.
#include <QAccessible>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTranslator>

#include "tests/ui/qt/window_fixture.h"
#include "ui/qt/application.h"
#include "ui/qt/progress_dialog.h"

namespace tarvok::ui::testing {
namespace {

class NativeTest : public ScriptedWindowTest {};

TEST_F(NativeTest, QtsOwnTextsSpeakTheUsersLanguageAndTheProgramsStay) {
  QTranslator* german = LoadQtTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany));
  ASSERT_NE(german, nullptr);
  // Qt's standard buttons, as in the file dialogs and the error box.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
  QStringList file_dialog_buttons;
  {
    const auto watch = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
      for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        file_dialog_buttons.push_back(button->text());
      dialog->reject();
    });
    MakeQtDialogs()->RunFileDialog(nullptr,
                                   {FileDialogRequest::Kind::kOpen, {"Others (*)"}, {}, {}});
  }
  EXPECT_TRUE(file_dialog_buttons.contains("Abbrechen"))
      << file_dialog_buttons.join(",").toStdString();

  // The program's own texts stay as they are.
  QString ok;
  {
    const auto watch = AnswerModal<QDialog>([&](QDialog* dialog) {
      ok = dialog->findChild<QPushButton*>("OkButton")->text();
      dialog->accept();
    });
    MakeQtDialogs()->ShowMessage(nullptr, "Completed!");
  }
  EXPECT_EQ(ok, "OK");
  ProgressDialog progress(nullptr);
  EXPECT_EQ(progress.findChild<QPushButton*>("CancelButton")->text(), "Cancel");
  MakeWindow();
  EXPECT_EQ(Control<QPushButton>("bt_open")->text(), "Open");

  QCoreApplication::removeTranslator(german);
  delete german;
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

TEST_F(NativeTest, NoTranslationsForALanguageQtDoesNotSpeak) {
  EXPECT_EQ(LoadQtTranslations(*qApp, QLocale(QLocale::Swahili, QLocale::Kenya)), nullptr);
}

// What a screen reader announces of the list and of the count label.
TEST_F(NativeTest, ListAndCountLabelHaveAccessibleNames) {
  MakeWindow();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->text(QAccessible::Name), "Files");
  QAccessibleInterface* label = QAccessible::queryAccessibleInterface(Control<QLabel>("Label1"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(QAccessible::Name), "Count: 0");
  EXPECT_EQ(label->text(QAccessible::Description), "Number of files in the list");
  WriteFile(root_ / "a.txt", "a");
  script_->file_answers = {Q(root_ / "a.txt")};
  Click("bt_open");
  EXPECT_EQ(label->text(QAccessible::Name), "Count: 1");
}

}  // namespace
}  // namespace tarvok::ui::testing
