// The behaviour table run against the toolkit-free stand-in of the window:
// Tfrm_main over a FakeWindow.
#include <filesystem>

#include "engine/errors.h"
#include "engine/printable_text.h"
#include "tests/support/scratch.h"
#include "tests/ui/behaviour_table.h"
#include "tests/ui/fake_registry.h"
#include "tests/ui/fake_window.h"

namespace tarvok::ui::behaviour {
namespace {

// The stand-in, recording every modal window in order; the error box's text
// with no byte acting, as the views show it.
class RecordingWindow final : public testing::FakeWindow {
 public:
  // Recorded before the base class answers, so a dialog that is dismissed is still listed.
  bool RunOpenDialog(std::vector<std::string>& paths) override {
    shown.push_back("open");
    return FakeWindow::RunOpenDialog(paths);
  }
  bool RunSaveDialog(std::string& path) override {
    shown.push_back("save");
    return FakeWindow::RunSaveDialog(path);
  }
  void ShowMessage(const std::string& text) override {
    FakeWindow::ShowMessage(text);
    shown.push_back("message: " + text);
  }
  void AskReplace(const ReplaceQuestion& question,
                  std::function<void(const ReplaceAnswer&)> answered) override {
    // The final component alone keeps the scratch folder's path out of the text a row expects.
    shown.push_back("replace: " + FinalComponent(question.file));
    FakeWindow::AskReplace(question, std::move(answered));
  }
  // Steps run inside steps (each file of an Open is one): every failure is
  // shown once, by the step that caught it.
  void RunStep(const std::function<void()>& step) override {
    FakeWindow::RunStep(step);
    // The counter carries over from inner steps. If two files each fail in their own step, those
    // steps raise it to 1 and then 2, and the enclosing step finds nothing left to add.
    for (; errors_shown_ < errors.size(); ++errors_shown_)
      shown.push_back("error: " + PrintableLine(ErrorBoxText(errors[errors_shown_])));
  }
  std::vector<std::string> shown;

 private:
  std::size_t errors_shown_ = 0;
};

// Turns a scenario's actions into calls of the form's handlers. Dialog answers are queued in the
// window, so a scenario has to give them before the action that asks for them.
class StandInDriver final : public ViewDriver {
 public:
  void Start(const std::vector<std::string>& arguments, const std::string& start_folder) override {
    window_.arguments = arguments;
    window_.start_folder = start_folder;
    Command([this] { form_.FormCreate(); });
  }
  // An empty list is queued as nullopt, which keeps a dialog left without a choice apart from one
  // that returned paths.
  void AnswerOpen(const std::vector<std::string>& paths) override {
    if (paths.empty())
      window_.open_answers.push_back(std::nullopt);
    else
      window_.open_answers.push_back(paths);
  }
  void AnswerSave(const std::string& path) override {
    if (path.empty())
      window_.save_answers.push_back(std::nullopt);
    else
      window_.save_answers.push_back(path);
  }
  void Click(Control control) override {
    // Focus moves even for the list, so a later Enter or Space acts on the control clicked last.
    focused_ = control;
    switch (control) {
      case Control::kOpen:
        return Command([this] { form_.bt_openClick(); });
      case Control::kCreate:
        return Command([this] { form_.bt_createClick(); });
      case Control::kCut:
        return Command([this] { form_.bt_cutClick(); });
      case Control::kCutAll:
        return Command([this] { form_.Button1Click(); });
      case Control::kClear:
        return Command([this] { form_.Button2Click(); });
      case Control::kRegistrate:
        return Command([this] { form_.Button3Click(); });
      case Control::kUnregistrate:
        return Command([this] { form_.Button4Click(); });
      case Control::kList:
        return;
    }
  }
  void ClickLine(int line) override {
    focused_ = Control::kList;
    window_.selected = line;
  }
  void DoubleClickLine(int line) override {
    // The handler takes no line number, so the selection has to be set before it runs.
    ClickLine(line);
    Command([this] { form_.ListBox1DblClick(); });
  }
  void Focus(Control control) override { focused_ = control; }
  // The stand-in has no order of controls: Tab and Shift+Tab do nothing.
  void Press(Key key) override {
    switch (key) {
      case Key::kEnter:
      case Key::kSpace:
        // On a button both keys act as a click. On the list Space does nothing, and Enter acts as
        // a double click only if a line is selected; -1 means none.
        if (focused_ != Control::kList) return Click(focused_);
        if (key == Key::kEnter && window_.selected >= 0)
          Command([this] { form_.ListBox1DblClick(); });
        return;
      case Key::kDelete:
        // Unlike Enter, this does not check the selection: the handler is called even when no line
        // is selected.
        if (focused_ == Control::kList) Command([this] { form_.ListBox1DeleteKey(); });
        return;
      // The shortcuts call the handlers directly instead of through Click, so focus stays put:
      // after ClickLine and Ctrl+S, Delete still goes to the list.
      case Key::kCtrlO:
        return Command([this] { form_.bt_openClick(); });
      case Key::kCtrlS:
        return Command([this] { form_.bt_createClick(); });
      case Key::kCtrlE:
        return Command([this] { form_.Button1Click(); });
      case Key::kTab:
      case Key::kShiftTab:
        return;
    }
  }
  void Drop(const std::vector<std::string>& paths) override {
    // The whole drop is one command, but each file opens in a step of its own, so a file that
    // fails to open does not keep the next from being tried. A failure in TakeFolderOf falls to
    // the outer step and ends the loop.
    Command([&] {
      for (const std::string& path : paths) {
        form_.TakeFolderOf(path);
        window_.RunStep([&] { form_.OpenChosenFile(path); });
      }
    });
  }
  void AnswerReplace(Reply reply, bool for_all) override {
    // Indexed by the number of the Reply, so this order must match Reply's declaration: value 1
    // gives kKeepBoth. Reordering either one still compiles but sends wrong answers.
    static constexpr ReplaceChoice kChoices[] = {ReplaceChoice::kReplace, ReplaceChoice::kKeepBoth,
                                                 ReplaceChoice::kSkip, ReplaceChoice::kCancel};
    window_.replace_answers.push_back(ReplaceAnswer{kChoices[static_cast<int>(reply)], for_all});
  }
  std::vector<std::string> Lines() override { return window_.lines; }
  std::string Label() override { return window_.label; }
  std::vector<std::string> Shown() override { return window_.shown; }

 private:
  // Every handler runs through here, so a failure is caught by the window's step and recorded in
  // shown instead of ending the test as an exception.
  void Command(const std::function<void()>& handler) {
    form_.RunCommand([&] { window_.RunStep(handler); });
  }

  // form_ is built from window_ and registry_, so it must be declared after both; it is then also
  // destroyed before them.
  RecordingWindow window_;
  std::shared_ptr<testing::RegistryStore> registry_ = std::make_shared<testing::RegistryStore>();
  Tfrm_main form_{window_, testing::OpenerOf(registry_)};
  Control focused_ = Control::kOpen;
};

class StandInBehaviour : public ::testing::TestWithParam<Scenario> {
 protected:
  tarvok::testing::ScratchFolder scratch_;
};

// The fixture is built anew for each row, so no row sees another's files. The driver is local to
// the body and is gone before scratch_ is destroyed.
TEST_P(StandInBehaviour, Row) {
  MakeSamples(scratch_.path());
  StandInDriver view;
  RunScenario(view, scratch_.path(), GetParam());
}

// A new row in kScenarios becomes a test without changes here, but RowName must give each row a
// unique name.
INSTANTIATE_TEST_SUITE_P(Table, StandInBehaviour, ::testing::ValuesIn(kScenarios), RowName);

}  // namespace
}  // namespace tarvok::ui::behaviour
