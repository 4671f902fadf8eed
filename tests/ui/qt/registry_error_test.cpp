// The error box of a registry failure shows the key names as written; every
// other message keeps its escapes.
#include "tests/ui/qt/window_fixture.h"
#include "ui/qt/failure_box.h"
#include "shell/association.h"

namespace tarvok::ui::testing {
namespace {

TEST(RegistryErrorBox, ShowsKeyNamesAsWritten) {
  auto script = std::make_shared<DialogScript>();
  ScriptedDialogs dialogs(script);
  RunCommand(dialogs, nullptr, [] {
    throw ERegistryException(
        "Failed to set data for 'file TVK\\Shell\\Open\\Command': cannot write '/h/\x1b' (No)");
  });
  // Any other failure that quotes a backslash keeps its escape.
  RunCommand(dialogs, nullptr, [] { throw EInOutError("a\\b\x1b", 5); });
  ASSERT_EQ(script->errors.size(), 2u);
  EXPECT_EQ(script->errors[0].toStdString(),
            "Failed to set data for 'file TVK\\Shell\\Open\\Command': cannot write "
            "'/h/\\x1B' (No)");
  EXPECT_EQ(script->errors[1].toStdString(), "a\\\\b\\x1B");
}

}  // namespace
}  // namespace tarvok::ui::testing
