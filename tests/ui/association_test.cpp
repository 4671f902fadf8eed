// Registrate and Unregistrate behind Button3 and Button4.
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/window_test.h"

namespace tarvok::ui::testing {
namespace {

using Keys = std::map<std::string, std::optional<std::string>>;

// Samples how many registry accessors are alive at the moment a message is shown. A check after
// the click could not tell a release before the message from one after it.
class AssociationTest : public FakeWindowTest {
 protected:
  void SetUp() override {
    FakeWindowTest::SetUp();
    window.on_message = [this] { accessors_at_message.push_back(registry->accessors_alive); };
  }
  // One element per message shown, so comparing with {0} proves both a single message and no
  // accessor alive during it.
  std::vector<int> accessors_at_message;
};

TEST_F(AssociationTest, RegistrateWritesTheFourValuesForExePath) {
  // The space in the path shows which values are quoted: the open command wraps the path in
  // quotes, the icon value does not.
  window.executable = "/opt/my tools/tarvok";
  form.FormCreate();
  form.Button3Click();
  EXPECT_EQ(window.messages, std::vector<std::string>{"Files was associated!"});
  // The whole map is compared, so an extra key fails as well. std::nullopt stands for a key that
  // exists without a value: the two Shell keys only lead to Command, which leaves four values in
  // six keys.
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
  // The second run writes over the first and adds nothing.
  EXPECT_EQ(registry->keys, once);
  EXPECT_EQ(window.messages,
            (std::vector<std::string>{"Files was associated!", "Files was associated!"}));
  // Each click opens an accessor of its own; none is kept from one command to the next.
  EXPECT_EQ(registry->accessors_opened, 2);
}

// Rows 1 and 2 of the registration as Registrate writes them.
const Keys kRow1 = {{".tvk", "file TVK"}};
const Keys kRow2 = {{"file TVK", "Files packed by Bandro"}};

Keys Joined(std::initializer_list<Keys> parts) {
  Keys keys;
  // insert keeps the value already there, so where two parts share a key the earlier part wins.
  for (const Keys& part : parts) keys.insert(part.begin(), part.end());
  return keys;
}

// A row that cannot be written stops Registrate there: the error box shows
// why, the rows before stay, the later rows are never tried.
struct RegistrateFailure {
  const char* name;
  Keys before;
  // Keys that OpenKey refuses: the failing row leaves no trace in `after`.
  std::set<std::string> unopenable;
  // Keys that open but refuse their value: the failing row's key is in `after`, new and without a
  // value, or with its old one.
  std::set<std::string> unwritable;
  std::string error;
  // The keys given to OpenKey, in order.
  std::vector<std::string> tried;
  // The registry's whole content after the failure, not only what changed.
  Keys after;
};

// GoogleTest finds this through the argument's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const RegistrateFailure& c, std::ostream* out) {
  *out << c.name;
}

// The fixture is a GoogleTest test already, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RegistrateFailureTest : public AssociationTest,
                              public ::testing::WithParamInterface<RegistrateFailure> {};

TEST_P(RegistrateFailureTest, StopsAtTheRowThatFails) {
  const RegistrateFailure& c = GetParam();
  registry->keys = c.before;
  registry->unopenable = c.unopenable;
  registry->unwritable = c.unwritable;
  form.FormCreate();
  try {
    form.Button3Click();
    // FAIL returns from the test body, so the checks after the try block run only once the
    // expected exception was caught. An exception of another type leaves the body, and GoogleTest
    // reports it as a failure.
    FAIL() << "Registrate succeeded";
  } catch (const ERegistryException& error) {
    EXPECT_STREQ(error.what(), c.error.c_str());
  }
  EXPECT_TRUE(window.messages.empty());
  // Proves that Registrate stopped: a failure in row 3 leaves three requests, and the Command key
  // of row 4 is never asked for.
  EXPECT_EQ(registry->open_requests, c.tried);
  EXPECT_EQ(registry->keys, c.after);
  EXPECT_EQ(registry->accessors_opened, 1);
  // The exception must release the accessor and close its key on the way out, just as a successful
  // run does.
  EXPECT_EQ(registry->accessors_alive, 0);
  EXPECT_FALSE(registry->key_left_open);
}

// In the order in which Registrate opens them. The two Shell keys between are missing because they
// are never requested by themselves; they appear along with Command.
const std::vector<std::string> kRowKeys = {".tvk", "file TVK", "file TVK\\DefaultIcon",
                                           "file TVK\\Shell\\Open\\Command"};
const std::vector<std::string> kRowKeysTo1(kRowKeys.begin(), kRowKeys.begin() + 1);
// The failing row counts too, since its key was requested before it failed: ".tvk", "file TVK" and
// "file TVK\\DefaultIcon".
const std::vector<std::string> kRowKeysTo3(kRowKeys.begin(), kRowKeys.begin() + 3);

// Built at start-up in the order of definition, so kRow1, kRow2 and the kRowKeys lists must stay
// above this table.
const RegistrateFailure kRegistrateFailures[] = {
    {"Row1Unopenable",
     {},
     {".tvk"},
     {},
     "Failed to create the registry key '.tvk'",
     kRowKeysTo1,
     {}},
    {"Row3Unopenable",
     {},
     {"file TVK\\DefaultIcon"},
     {},
     "Failed to create the registry key 'file TVK\\DefaultIcon'",
     kRowKeysTo3,
     Joined({kRow1, kRow2})},
    {"Row1Unwritable",
     {},
     {},
     {".tvk"},
     "Failed to set data for ''",
     kRowKeysTo1,
     {{".tvk", std::nullopt}}},
    // The failing row's key is created, without a value.
    {"Row3Unwritable",
     {},
     {},
     {"file TVK\\DefaultIcon"},
     "Failed to set data for ''",
     kRowKeysTo3,
     Joined({kRow1, kRow2, {{"file TVK\\DefaultIcon", std::nullopt}}})},
    // An existing key keeps the value it had.
    {"Row3UnwritableKeepsOldValue",
     {{"file TVK\\DefaultIcon", "old.exe, 0"}},
     {},
     {"file TVK\\DefaultIcon"},
     "Failed to set data for ''",
     kRowKeysTo3,
     Joined({kRow1, kRow2, {{"file TVK\\DefaultIcon", "old.exe, 0"}}})},
};

// The name of a case becomes the end of the test's name, as in
// Table/RegistrateFailureTest.StopsAtTheRowThatFails/Row1Unopenable. GoogleTest therefore needs
// names that are unique in the table and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, RegistrateFailureTest, ::testing::ValuesIn(kRegistrateFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// An Unregistrate that ends without an exception: having nothing to remove is also told in a
// message, not raised as a failure.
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

// More than Registrate writes: a subkey below ".tvk" and an Edit verb must go with their parent
// keys, while the unrelated "txtfile" must survive.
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

// The ".tvk" key alone decides the outcome. In OnlyTypeKey it is absent, so "file TVK" stays and
// the message says that nothing is associated; in OnlyExtensionKey it is present, and a missing
// "file TVK" is no failure.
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

// A registration that exists but cannot be removed is a failure: the error
// box says which key stays. Subkeys removed before the failure stay removed.
struct UnregistrateFailure {
  const char* name;
  // May name a subkey as well as one of the two top keys.
  std::set<std::string> undeletable;
  // Names the top key whose removal failed, even when a subkey below it was what refused.
  std::string error;
  Keys after;
};

void PrintTo(const UnregistrateFailure& c, std::ostream* out) {
  *out << c.name;
}

class UnregistrateFailureTest : public AssociationTest,
                                public ::testing::WithParamInterface<UnregistrateFailure> {};

TEST_P(UnregistrateFailureTest, NamesTheKeyThatStays) {
  const UnregistrateFailure& c = GetParam();
  registry->keys = kRegistered;
  registry->undeletable = c.undeletable;
  form.FormCreate();
  try {
    form.Button4Click();
    FAIL() << "Unregistrate succeeded";
  } catch (const ERegistryException& error) {
    EXPECT_STREQ(error.what(), c.error.c_str());
  }
  // Neither of the two messages may appear: the files are not unassociated, and they were
  // associated.
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(registry->keys, c.after);
  EXPECT_EQ(registry->accessors_opened, 1);
  EXPECT_EQ(registry->accessors_alive, 0);
}

// The cases show the order of removal: ".tvk" before "file TVK", and subkeys before their parent.
// When ".tvk" is refused, its OpenWithProgids is already gone. When Command is refused,
// DefaultIcon and Shell\\Edit are gone, but Open, Shell and "file TVK" stay, because they still
// have a key below them.
const UnregistrateFailure kUnregistrateFailures[] = {
    // "file TVK" is not touched.
    {"ExtensionKey",
     {".tvk"},
     "Failed to remove the registry key '.tvk'",
     {{".tvk", "file TVK"},
      {"file TVK", "Files packed by Bandro"},
      {"file TVK\\DefaultIcon", "/opt/tarvok/bin/tarvok, 1"},
      {"file TVK\\Shell", std::nullopt},
      {"file TVK\\Shell\\Edit", "other verb"},
      {"file TVK\\Shell\\Open", std::nullopt},
      {"file TVK\\Shell\\Open\\Command", "\"/opt/tarvok/bin/tarvok\" \"%1\""},
      {"txtfile", "Text"}}},
    {"TypeKey",
     {"file TVK"},
     "Failed to remove the registry key 'file TVK'",
     {{"file TVK", "Files packed by Bandro"}, {"txtfile", "Text"}}},
    {"SubkeyOfTypeKey",
     {"file TVK\\Shell\\Open\\Command"},
     "Failed to remove the registry key 'file TVK'",
     {{"file TVK", "Files packed by Bandro"},
      {"file TVK\\Shell", std::nullopt},
      {"file TVK\\Shell\\Open", std::nullopt},
      {"file TVK\\Shell\\Open\\Command", "\"/opt/tarvok/bin/tarvok\" \"%1\""},
      {"txtfile", "Text"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, UnregistrateFailureTest, ::testing::ValuesIn(kUnregistrateFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The registry's reason for a key that stays is kept as the failure's cause:
// the failure names the key, and the error box shows the reason after it.
TEST_F(AssociationTest, AFailedRemovalKeepsTheRegistrysReason) {
  registry->keys = kRegistered;
  registry->undeletable = {".tvk"};
  registry->removal_cause = "cannot change '/home/me/.config/mimeapps.list' (Permission denied)";
  const std::string shown =
      "Failed to remove the registry key '.tvk': cannot change '/home/me/.config/mimeapps.list' "
      "(Permission denied)";
  form.FormCreate();
  try {
    form.Button4Click();
    FAIL() << "Unregistrate succeeded";
  } catch (const ERegistryException& error) {
    // message() holds the failure alone; MessageWithCauses adds the registry's reason after a
    // colon.
    EXPECT_EQ(error.message(), "Failed to remove the registry key '.tvk'");
    EXPECT_EQ(MessageWithCauses(error), shown);
  }
  // The first click left ".tvk" in place, so a second one fails in the same way. This time the
  // failure goes through RunStep and ends in window.errors instead of reaching the test.
  window.RunStep([&] { form.Button4Click(); });
  EXPECT_EQ(window.errors, std::vector<std::string>{shown});
  EXPECT_TRUE(window.messages.empty());
}

// Neither command touches the list, the label or the shown packed file.
TEST_F(AssociationTest, LeaveTheWindowStateAlone) {
  StartShowingFive();
  window.selected = 2;
  form.Button3Click();
  form.Button4Click();
  // The click before has removed the registration, so this one takes the path where nothing is
  // associated; together the three clicks cover each message.
  form.Button4Click();
  EXPECT_EQ(window.messages,
            (std::vector<std::string>{"Files was associated!", "Files was unassociated!",
                                      "Files is not associated!"}));
  ExpectState(five_, kFiveNames, "Count: 5", 5);
  EXPECT_EQ(window.selected, 2);
}

// Without a registry the command fails with a message of its own.
TEST_F(FakeWindowTest, MissingRegistryFails) {
  // The factory returns a null pointer, so each command has to notice that before it uses the
  // registry. This form shares the fixture's window, which is why the messages can be checked
  // there.
  Tfrm_main without(window, [] { return std::unique_ptr<shell::RegistryKeys>(); });
  without.FormCreate();
  EXPECT_THROW(without.Button3Click(), ERegistryException);
  EXPECT_THROW(without.Button4Click(), ERegistryException);
  EXPECT_TRUE(window.messages.empty());
}

}  // namespace
}  // namespace tarvok::ui::testing
