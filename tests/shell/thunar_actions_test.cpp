// Thunar's custom actions in the user's uca.xml: Registrate adds its two and
// keeps every other byte, Unregistrate takes out only its own; and the folders
// of the file managers' commands go with the last command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "shell/file_manager_text.h"
#include "shell/freedesktop_registry.h"
#include "support.h"

namespace tarvok::shell {
namespace {

namespace fs = std::filesystem;

// As Thunar writes it, with an action of the user's own.
const std::string kThunarsOwn =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
    "\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
    "\t<submenu></submenu>\n\t<unique-id>1596396398390427-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
    "\t<description>Example for a custom action</description>\n\t<range></range>\n"
    "\t<patterns>*</patterns>\n\t<startup-notify/>\n\t<directories/>\n</action>\n</actions>\n";
// Written by hand: indented, on few lines, no newline at the end.
const std::string kHandWritten =
    "<actions>\r\n  <action><name>Mine</name><unique-id>tarvok-packer</unique-id>"
    "<command>x %F</command></action>  </actions>";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(ThunarActions, AddedOnceAndTakenOutToTheByte) {
  const std::string stale = WithThunarActions(kThunarsOwn, "/old/tarvok", "tarvok").value();
  const struct {
    std::string before;
    std::string after_removal;
  } cases[] = {
      {kThunarsOwn, kThunarsOwn},
      {kHandWritten, kHandWritten},
      {kNoThunarActions, kNoThunarActions},
      // Actions of an earlier Registrate are replaced, not doubled.
      {stale, kThunarsOwn},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> with = WithThunarActions(c.before, "/new/tarvok", "icon-x");
    ASSERT_TRUE(with) << c.before;
    EXPECT_EQ(Count(*with, "<unique-id>tarvok-extract-here</unique-id>"), 1u) << *with;
    EXPECT_EQ(Count(*with, "<unique-id>tarvok-pack</unique-id>"), 1u) << *with;
    EXPECT_EQ(Count(*with, "/old/tarvok"), 0u) << *with;
    EXPECT_EQ(Count(*with, "<command>/new/tarvok --extract-here %U</command>"), 1u) << *with;
    EXPECT_EQ(WithThunarActions(*with, "/new/tarvok", "icon-x"), with) << "a second Registrate";
    EXPECT_EQ(WithoutThunarActions(*with), c.after_removal);
  }
  // The user's own action with a name like ours stays.
  EXPECT_NE(WithoutThunarActions(*WithThunarActions(kHandWritten, "t", "i")).find("tarvok-packer"),
            std::string::npos);
  EXPECT_EQ(WithThunarActions("<?xml version=\"1.0\"?>\n<actions/>\n", "t", "i"), std::nullopt);
  EXPECT_EQ(WithThunarActions("", "t", "i"), std::nullopt);
}

class ThunarRegistration : public ::testing::Test {
 protected:
  FreedesktopRegistry Registry() const { return FreedesktopRegistry(folders_.folders()); }
  std::string Path(const std::string& relative) const {
    return scratch_.path().string() + "/" + relative;
  }
  std::string UserActions() const { return Path("config/Thunar/uca.xml"); }

  test::ScratchFolder scratch_;
  test::UserFoldersIn folders_{scratch_.path()};
};

TEST_F(ThunarRegistration, KeepsTheUsersFileToTheByteAndItsMode) {
  test::WriteFile(UserActions(), kThunarsOwn);
  ASSERT_EQ(::chmod(UserActions().c_str(), 0600), 0);
  FreedesktopRegistry registry = Registry();
  Registrate(registry, "/opt/it's/tarvok");
  EXPECT_EQ(test::ReadFile(UserActions()),
            WithThunarActions(kThunarsOwn, "/opt/it's/tarvok", kIconName));
  EXPECT_EQ(Unregistrate(registry), "Files was unassociated!");
  EXPECT_EQ(test::ReadFile(UserActions()), kThunarsOwn);
  struct stat st {};
  ASSERT_EQ(::stat(UserActions().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A user with no file of their own sees the system's actions: the new file
// starts from them and keeps them after Unregistrate.
TEST_F(ThunarRegistration, StartsFromTheSystemsActions) {
  test::WriteFile(Path("system-config/Thunar/uca.xml"), kThunarsOwn);
  FreedesktopRegistry registry = Registry();
  Registrate(registry, "/usr/bin/tarvok");
  EXPECT_EQ(test::ReadFile(UserActions()),
            WithThunarActions(kThunarsOwn, "/usr/bin/tarvok", kIconName));
  Unregistrate(registry);
  EXPECT_EQ(test::ReadFile(UserActions()), kThunarsOwn);
}

TEST_F(ThunarRegistration, FileThatHoldsNoListFailsTheCommandRow) {
  test::WriteFile(UserActions(), "not xml");
  FreedesktopRegistry registry = Registry();
  try {
    Registrate(registry, "/usr/bin/tarvok");
    ADD_FAILURE() << "Registrate did not fail";
  } catch (const ERegistryException& failure) {
    EXPECT_NE(std::string(failure.what()).find(UserActions()), std::string::npos) << failure.what();
  }
  EXPECT_EQ(test::ReadFile(UserActions()), "not xml");
  EXPECT_FALSE(test::ReadFile(registry.DesktopEntryPath()));
}

// Folders of the user's own left empty make a running PCManFM offer neither
// the user's commands nor the system's: what only held Tarvok's files goes.
TEST_F(ThunarRegistration, UnregistrateLeavesNoFolderOfTheCommandsBehind) {
  test::WriteFile(Path("data/nemo/actions/mine.nemo_action"), "[Nemo Action]\n");
  FreedesktopRegistry registry = Registry();
  Registrate(registry, "/usr/bin/tarvok");
  ASSERT_TRUE(fs::exists(Path("config/Thunar/uca.xml")));
  Unregistrate(registry);
  for (const char* folder : {"data/kio", "data/file-manager", "data/nautilus-python",
                             "config/Thunar", "data/nemo/actions/tarvok-pack.nemo_action"})
    EXPECT_FALSE(fs::exists(Path(folder))) << folder;
  EXPECT_TRUE(fs::exists(Path("data/nemo/actions/mine.nemo_action")));
}

}  // namespace
}  // namespace tarvok::shell
