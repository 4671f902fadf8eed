// The fixture of the window's tests: a scratch folder made the current working
// directory, sample files, and a MainWindow whose dialogs the test answers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/scratch.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/main_window.h"
#include "ui/qt/progress_dialog.h"
#include "ui/qt/replace_question.h"

namespace tarvok::ui::testing {

namespace fs = std::filesystem;

// The command buttons and their refusals on an empty window, where each
// command answers in its own words.
struct ButtonRefusal {
  const char* button;
  const char* message;
};
inline constexpr ButtonRefusal kEmptyWindowRefusals[] = {
    {"bt_create", "Can't create packed file from nothing!"},
    {"bt_cut", "Cant't unpack this!"},
    {"Button1", "Can't unpack this!"},
};

// An answer of a file dialog: one file, several, or cancelled.
struct FileAnswer {
  FileAnswer(std::nullopt_t) : cancelled(true) {}
  FileAnswer(const QString& file) : files{file} {}
  FileAnswer(const QStringList& chosen) : files(chosen) {}
  bool cancelled = false;
  QStringList files;
};

// Dialogs answered from a script: file dialogs take their answers in turn,
// messages and error boxes are recorded.
struct DialogScript {
  std::deque<FileAnswer> file_answers;
  std::vector<FileDialogRequest> file_requests;
  std::vector<QString> messages;
  std::vector<QString> errors;
  // Folder dialogs: their answers in turn (std::nullopt cancels) and the
  // folders they started in.
  std::deque<std::optional<QString>> folder_answers;
  std::vector<QString> folder_starts;
  // Called while a message is shown, with its text.
  std::function<void(const QString&)> on_message;
  // Replace questions: the file of each that came up, and their answers in
  // turn, given by a click on the question's buttons. One that comes with
  // no answer queued is cancelled, and the test fails. A test that answers
  // the questions itself sets answer_questions to false.
  bool answer_questions = true;
  std::vector<std::string> asked;
  std::deque<ReplaceAnswer> replace_answers;
};

class ScriptedDialogs final : public Dialogs {
 public:
  explicit ScriptedDialogs(std::shared_ptr<DialogScript> script) : script_(std::move(script)) {}

  std::optional<QStringList> RunFileDialog(QWidget*, const FileDialogRequest& request) override {
    script_->file_requests.push_back(request);
    if (script_->file_answers.empty()) {
      ADD_FAILURE() << "a file dialog ran that the test did not expect";
      return std::nullopt;
    }
    const FileAnswer answer = script_->file_answers.front();
    script_->file_answers.pop_front();
    if (answer.cancelled) return std::nullopt;
    return answer.files;
  }
  std::optional<QString> RunFolderDialog(QWidget*, const QString& start_folder) override {
    script_->folder_starts.push_back(start_folder);
    if (script_->folder_answers.empty()) {
      ADD_FAILURE() << "a folder dialog ran that the test did not expect";
      return std::nullopt;
    }
    const std::optional<QString> answer = script_->folder_answers.front();
    script_->folder_answers.pop_front();
    return answer;
  }
  void ShowMessage(QWidget*, const QString& text) override {
    script_->messages.push_back(text);
    if (script_->on_message) script_->on_message(text);
  }
  void ShowError(QWidget*, const QString& text) override { script_->errors.push_back(text); }

 private:
  std::shared_ptr<DialogScript> script_;
};

using tarvok::testing::FolderContents;
using tarvok::testing::ReadFile;
using tarvok::testing::WriteFile;
// A folder's files by name, with their contents.
using Contents = std::map<std::string, std::string>;

inline QString Q(const fs::path& path) {
  return QString::fromStdString(path.string());
}

// Answers the replace questions that come up as the script says.
class QuestionScript {
 public:
  explicit QuestionScript(std::shared_ptr<DialogScript> script) : script_(std::move(script)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerShown(); });
    timer_.start(10);
  }

 private:
  void AnswerShown() {
    if (!script_->answer_questions) return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* question = qobject_cast<ReplaceQuestionDialog*>(widget);
      if (question == nullptr || !question->isVisible() || question == answering_) continue;
      answering_ = question;
      script_->asked.push_back(question->question().file);
      ReplaceAnswer answer;
      if (script_->replace_answers.empty()) {
        ADD_FAILURE() << "a replace question came that the test did not expect: "
                      << question->question().file;
      } else {
        answer = script_->replace_answers.front();
        script_->replace_answers.pop_front();
      }
      static constexpr const char* kButtons[] = {"ReplaceButton", "KeepBothButton", "SkipButton",
                                                 "CancelButton"};
      if (answer.for_all_the_rest)
        QTest::mouseClick(question->findChild<QCheckBox*>("ForAllTheRest"), Qt::LeftButton);
      QTest::mouseClick(
          question->findChild<QPushButton*>(kButtons[static_cast<int>(answer.choice)]),
          Qt::LeftButton);
      return;
    }
  }

  std::shared_ptr<DialogScript> script_;
  QTimer timer_;
  QPointer<ReplaceQuestionDialog> answering_;
};

// A scratch folder, and a MainWindow whose dialogs answer from a script.
class ScriptedWindowTest : public ::testing::Test {
 protected:
  // The window goes before its folder.
  void TearDown() override { window_.reset(); }

  // The window, built with the given arguments and shown, started in
  // `start_folder` (the current working directory when empty).
  MainWindow& MakeWindow(std::vector<std::string> arguments = {},
                         RegistryOpener open_registry = nullptr, std::string start_folder = {}) {
    ProcessInfo process{std::move(arguments), "/opt/tarvok/bin/tarvok", std::move(start_folder)};
    window_ = std::make_unique<MainWindow>(std::move(process), std::move(open_registry),
                                           std::make_unique<ScriptedDialogs>(script_));
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    return *window_;
  }

  template <typename T = QWidget>
  T* Control(const char* name) {
    T* control = window_->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  void Click(const char* name) { QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton); }

  QListWidget* List() { return Control<QListWidget>("ListBox1"); }
  QString LabelText() { return Control<QLabel>("Label1")->text(); }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < window_->LineCount(); ++i) lines.push_back(window_->Line(i));
    return lines;
  }

  // A click on the line, as the user selects it.
  void ClickLine(int row) {
    QListWidget* list = List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }
  // Press and release, then the second press that makes it a double-click.
  void DoubleClickLine(int row) {
    QListWidget* list = List();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  }

  // A packed file made by the engine from the sources, in this order.
  fs::path MakePacked(const fs::path& target, const std::vector<fs::path>& sources) {
    std::vector<std::string> lines;
    for (const fs::path& source : sources) lines.push_back(source.string());
    PackList(lines, target.string());
    return target;
  }

  // A file of `size` zero bytes that takes no disk: long to pack or unpack.
  // The tests that cancel take the largest entry size (kMaxEntrySize), so
  // that the work outlasts by far the turn of events in which the cancel
  // comes, even on a busy machine.
  static fs::path MakeSparseFile(const fs::path& path, std::uintmax_t size) {
    WriteFile(path, "");
    fs::resize_file(path, size);
    return path;
  }

  tarvok::testing::ScratchFolder scratch_;
  const fs::path& root_ = scratch_.path();
  std::shared_ptr<DialogScript> script_ = std::make_shared<DialogScript>();
  QuestionScript questions_{script_};
  std::unique_ptr<MainWindow> window_;
};

// A window with two sample files in src/ and an empty folder out/.
class SampleFilesTest : public ScriptedWindowTest {
 protected:
  void SetUp() override {
    ScriptedWindowTest::SetUp();
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "out");
    WriteFile(root_ / "src/a.txt", "alpha text\n");
    WriteFile(root_ / "src/b.bin", std::string("\x00\x01\x5c\xff binary", 11));
  }
};

// A window with two sample files in src/ and the user's cache folder, where
// the window keeps its private copies, moved to cache/ in the test folder.
class SamplesAndCacheTest : public ScriptedWindowTest {
 protected:
  void SetUp() override {
    ScriptedWindowTest::SetUp();
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "cache");
    WriteFile(root_ / "src/a.txt", "alpha text\n");
    WriteFile(root_ / "src/b.bin", std::string("\x00\x01\x5c\xff binary", 11));
    had_cache_ = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    old_cache_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((root_ / "cache").string()));
  }
  void TearDown() override {
    ScriptedWindowTest::TearDown();
    if (had_cache_)
      qputenv("XDG_CACHE_HOME", old_cache_);
    else
      qunsetenv("XDG_CACHE_HOME");
  }

 private:
  bool had_cache_ = false;
  QByteArray old_cache_;
};

// The progress dialog on screen, or null.
inline ProgressDialog* ShownProgressDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<ProgressDialog*>(widget); dialog && dialog->isVisible())
      return dialog;
  return nullptr;
}

// While it lives, calls `answer` with the first modal widget of type T that
// comes up in a modal loop, once.
class ModalAnswer {
 public:
  template <typename T>
  static std::unique_ptr<ModalAnswer> For(std::function<void(T*)> answer) {
    auto watcher = std::make_unique<ModalAnswer>();
    QObject::connect(&watcher->timer_, &QTimer::timeout, [timer = &watcher->timer_, answer] {
      if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
        timer->stop();
        answer(modal);
      }
    });
    watcher->timer_.start(10);
    return watcher;
  }

 private:
  QTimer timer_;
};

template <typename T>
[[nodiscard]] std::unique_ptr<ModalAnswer> AnswerModal(std::function<void(T*)> answer) {
  return ModalAnswer::For<T>(std::move(answer));
}

}  // namespace tarvok::ui::testing
