// Registrate and Unregistrate behind Button3 and Button4.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/window_test.h"

namespace tarvok::ui::testing {
namespace {

using Keys = std::map<std::string, std::optional<std::string>>;

class AssociationTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    window.on_message = [this] { accessors_at_message.push_back(registry->accessors_alive); };
  }
  std::vector<int> accessors_at_message;
};

TEST_F(AssociationTest, RegistrateWritesTheFourValuesForExePath) {
  window.executable = "/opt/my tools/tarvok";
  form.FormCreate();
  form.Button3Click();
  EXPECT_EQ(window.messages, std::vector<std::string>{"Files was associated!"});
  EXPECT_EQ(registry->keys,
            (Keys{
                {".tvk", "file TVK"},
                {"file TVK", "Files packed by Bandro"},
                {"file TVK\\DefaultIcon", "/opt/my tools/tarvok, 1"},
                {"file TVK\\Shell", std::nullopt},
                {"file TVK\\Shell\\Open", std::nullopt},
                {"file TVK\\Shell\\Open\\Command", "\"/opt/my tools/tarvok\" \"%1\""},
            }));
  // One accessor for the command, released before its message.
  EXPECT_EQ(registry->accessors_opened, 1);
  EXPECT_EQ(accessors_at_message, std::vector<int>{0});
  EXPECT_FALSE(registry->key_left_open);
}

TEST_F(AssociationTest, RegistrateTwiceLeavesTheSameValues) {
  form.FormCreate();
  form.Button3Click();
  const Keys once = registry->keys;
  form.Button3Click();
  EXPECT_EQ(registry->keys, once);
  EXPECT_EQ(window.messages,
            (std::vector<std::string>{"Files was associated!", "Files was associated!"}));
  EXPECT_EQ(registry->accessors_opened, 2);
}

TEST_F(AssociationTest, RefusedWriteReachesTheErrorBox) {
  form.FormCreate();
  registry->refuse_writes = true;
  try {
    form.Button3Click();
    FAIL() << "Registrate succeeded";
  } catch (const ERegistryException& error) {
    EXPECT_STREQ(error.what(), "Failed to set data for ''");
  }
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(registry->accessors_alive, 0);
  EXPECT_FALSE(registry->key_left_open);
}

struct UnregistrateCase {
  const char* name;
  Keys before;
  std::string message;
  Keys after;
};

void PrintTo(const UnregistrateCase& c, std::ostream* out) {
  *out << c.name;
}

class UnregistrateTest : public AssociationTest,
                         public ::testing::WithParamInterface<UnregistrateCase> {};

TEST_P(UnregistrateTest, DeletesTheRegistration) {
  registry->keys = GetParam().before;
  form.FormCreate();
  form.Button4Click();
  EXPECT_EQ(window.messages, std::vector<std::string>{GetParam().message});
  EXPECT_EQ(registry->keys, GetParam().after);
  EXPECT_EQ(registry->accessors_opened, 1);
  EXPECT_EQ(accessors_at_message, std::vector<int>{0});
}

const Keys kRegistered = {
    {".tvk", "file TVK"},
    {".tvk\\OpenWithProgids", std::nullopt},
    {"file TVK", "Files packed by Bandro"},
    {"file TVK\\DefaultIcon", "/opt/tarvok/bin/tarvok, 1"},
    {"file TVK\\Shell", std::nullopt},
    {"file TVK\\Shell\\Edit", "other verb"},
    {"file TVK\\Shell\\Open", std::nullopt},
    {"file TVK\\Shell\\Open\\Command", "\"/opt/tarvok/bin/tarvok\" \"%1\""},
    {"txtfile", "Text"},
};

const UnregistrateCase kUnregistrateCases[] = {
    {"Registered", kRegistered, "Files was unassociated!", {{"txtfile", "Text"}}},
    {"NothingRegistered", {{"txtfile", "Text"}}, "Files is not associated!", {{"txtfile", "Text"}}},
    {"OnlyTypeKey",
     {{"file TVK", "x"}, {"file TVK\\Shell", std::nullopt}},
     "Files is not associated!",
     {{"file TVK", "x"}, {"file TVK\\Shell", std::nullopt}}},
    {"OnlyExtensionKey", {{".tvk", "file TVK"}}, "Files was unassociated!", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, UnregistrateTest, ::testing::ValuesIn(kUnregistrateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither command touches the list, the label or the shown packed file.
TEST_F(AssociationTest, LeaveTheWindowStateAlone) {
  StartShowingFive();
  window.selected = 2;
  form.Button3Click();
  form.Button4Click();
  form.Button4Click();
  EXPECT_EQ(window.messages,
            (std::vector<std::string>{"Files was associated!", "Files was unassociated!",
                                      "Files is not associated!"}));
  ExpectState(five_, kFiveNames, "Count: 5", 5);
  EXPECT_EQ(window.selected, 2);
}

// Without a registry the command fails with a message of its own.
TEST_F(FormTest, MissingRegistryFails) {
  Tfrm_main without(window, [] { return std::unique_ptr<shell::RegistryKeys>(); });
  without.FormCreate();
  EXPECT_THROW(without.Button3Click(), ERegistryException);
  EXPECT_THROW(without.Button4Click(), ERegistryException);
  EXPECT_TRUE(window.messages.empty());
}

}  // namespace
}  // namespace tarvok::ui::testing
