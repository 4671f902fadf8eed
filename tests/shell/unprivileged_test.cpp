// Folders that the user may not write, as an unprivileged user (root would
// write them all the same).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/association.h"
#include "shell/freedesktop_registry.h"
#include "support.h"

namespace tarvok::shell {
namespace {

using test::RunAsNobody;

class Unprivileged : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const {
    return scratch_.path().string() + "/" + relative;
  }
  // A folder of root's that others may enter but not write.
  void LockedFolder(const std::string& relative) const {
    ASSERT_EQ(::mkdir(Path(relative).c_str(), 0755), 0);
    if (::geteuid() != 0) {
      ASSERT_EQ(::chmod(Path(relative).c_str(), 0555), 0);
    }
  }
  FreedesktopRegistry Registry() const { return FreedesktopRegistry(folders_.folders()); }

  test::ScratchFolder scratch_;
  test::UserFoldersIn folders_{scratch_.path()};
};

// Registrate with the message of its failure, or "done: " and its message.
std::string RegistrateAsNobody(const FreedesktopRegistry& prototype) {
  return RunAsNobody([&] {
    FreedesktopRegistry registry = prototype;
    try {
      return "done: " + Registrate(registry, "/usr/bin/tarvok");
    } catch (const ERegistryException& failure) {
      return std::string(failure.what());
    }
  });
}

TEST_F(Unprivileged, UnwritableDataFolderFailsAtTheFirstRow) {
  LockedFolder("data");
  EXPECT_EQ(RegistrateAsNobody(Registry()),
            "Failed to set data for '.tvk': cannot create the folder '" + Path("data/mime") +
                "' (Permission denied)");
  EXPECT_TRUE(test::TakeSnapshot(scratch_.path()).empty());
}

TEST_F(Unprivileged, UnwritableConfigFolderFailsAtTheCommandRow) {
  LockedFolder("config");
  EXPECT_EQ(RegistrateAsNobody(Registry()),
            "Failed to set data for 'file TVK\\Shell\\Open\\Command': cannot create the folder '" +
                Path("config/Thunar") + "' (Permission denied)");
  // The rows before stay written; the failing row keeps its earlier state,
  // so its desktop entry is not left behind without a record of it.
  EXPECT_TRUE(test::ReadFile(Registry().MimePackagePath()));
  EXPECT_TRUE(test::ReadFile(Registry().IconPath()));
  EXPECT_FALSE(test::ReadFile(Registry().DesktopEntryPath()));
  EXPECT_FALSE(test::ReadFile(Path("config/mimeapps.list")));
  EXPECT_EQ(test::ReadFile(Registry().KeyRecordPath()).value_or("").find("Command"),
            std::string::npos);
}

// Unregistrate with the configuration folder locked: nothing is removed, the
// message says which file stays and why, and once the folder may be written
// again Unregistrate removes everything.
TEST_F(Unprivileged, UnregistrateThatCannotFinishRemovesNothing) {
  const FreedesktopRegistry prototype = Registry();
  const std::string config = Path("config");
  const std::string outcome = RunAsNobody([&] {
    FreedesktopRegistry registry = prototype;
    std::string messages = Registrate(registry, "/usr/bin/tarvok");
    if (::chmod(config.c_str(), 0555) != 0) return std::string("chmod failed");
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        messages += " | " + Unregistrate(registry);
      } catch (const ERegistryException& failure) {
        // The failure names the key; the reason is its cause, shown after it.
        if (failure.message() != "Failed to remove the registry key '.tvk'")
          return "the failure's own message: " + failure.message();
        messages += " | failure: " + MessageWithCauses(failure);
      }
    }
    const bool kept =
        test::ReadFile(registry.MimePackagePath()) && test::ReadFile(registry.DesktopEntryPath()) &&
        test::ReadFile(registry.IconPath()) && test::ReadFile(registry.KeyRecordPath());
    messages += kept ? " | kept" : " | lost";
    ::chmod(config.c_str(), 0755);
    return messages + " | " + Unregistrate(registry);
  });
  const std::string failure = "failure: Failed to remove the registry key '.tvk': cannot change '" +
                              Path("config/mimeapps.list") + "' (Permission denied)";
  EXPECT_EQ(outcome, "Files was associated! | " + failure + " | " + failure +
                         " | kept | Files was unassociated!");
  EXPECT_EQ(test::ReadFile(Path("config/mimeapps.list")), "[Default Applications]\n");
  EXPECT_FALSE(test::ReadFile(Registry().MimePackagePath()));
  EXPECT_FALSE(test::ReadFile(Registry().DesktopEntryPath()));
  EXPECT_FALSE(test::ReadFile(Registry().KeyRecordPath()));
}

TEST_F(Unprivileged, RegistrationThatCannotBeRemovedIsAFailure) {
  const FreedesktopRegistry prototype = Registry();
  const std::string packages = Path("data/mime/packages");
  const std::string outcome = RunAsNobody([&] {
    FreedesktopRegistry registry = prototype;
    std::string messages = Registrate(registry, "/usr/bin/tarvok");
    if (::chmod(packages.c_str(), 0555) != 0) return std::string("chmod failed");
    try {
      messages += " " + Unregistrate(registry);
    } catch (const ERegistryException& failure) {
      messages += " failure: " + MessageWithCauses(failure);
    }
    const bool kept =
        test::ReadFile(registry.MimePackagePath()) && test::ReadFile(registry.DesktopEntryPath());
    messages += kept ? " kept" : " lost";
    // Once the folder may be written again, the registration goes.
    ::chmod(packages.c_str(), 0755);
    return messages + " " + Unregistrate(registry);
  });
  EXPECT_EQ(outcome,
            "Files was associated! failure: Failed to remove the registry key '.tvk': "
            "cannot change '" +
                packages +
                "/tarvok-registered.xml' (Permission denied) kept "
                "Files was unassociated!");
  EXPECT_FALSE(test::ReadFile(Registry().MimePackagePath()));
  EXPECT_FALSE(test::ReadFile(Registry().DesktopEntryPath()));
}

}  // namespace
}  // namespace tarvok::shell
