// `cmake --install` into a staging folder: every file of a desktop program,
// valid by the desktop's own checkers, and enough for the desktop to open
// .tvk files with the program without any Registrate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "shell/file_manager_text.h"
#include "staged_install.h"
#include "support.h"

namespace tarvok::shell {
namespace {

using test::RunCommand;

constexpr const char* kAppId = "io.github.tarvok.Tarvok";
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

using test::StagedInstall;

TEST_F(StagedInstall, HoldsTheProgramsAndTheDesktopFiles) {
  EXPECT_EQ(::access(Staged("bin/tvk").c_str(), X_OK), 0);
  if (TARVOK_WITH_WINDOW) {
    EXPECT_EQ(::access(Staged("bin/tarvok").c_str(), X_OK), 0);
  }
  for (const std::string& file : std::vector<std::string>{
           "share/applications/tarvok.desktop", "share/mime/packages/tarvok.xml",
           "share/metainfo/" + std::string(kAppId) + ".metainfo.xml",
           "share/icons/hicolor/scalable/apps/tarvok.svg"}) {
    EXPECT_TRUE(test::ReadFile(Staged(file))) << file;
  }
}

// The file managers' commands lie where each file manager looks, as the
// program builds them in for Registrate.
TEST_F(StagedInstall, HoldsTheFileManagersCommands) {
  const auto installed = InstalledFileManagerFiles();
  EXPECT_EQ(installed.size(), 7u);
  for (const auto& [path, text] : installed) {
    EXPECT_EQ(test::ReadFile(Staged("share/" + std::string(path))), std::string(text)) << path;
  }
  // The installed desktop entry starts the program beside the file.
  EXPECT_NE(test::ReadFile(Staged("share/applications/tarvok.desktop"))
                .value_or("")
                .find("\nExec=tarvok --beside %f\n"),
            std::string::npos);
}

// Width and height from the PNG's header chunk.
std::pair<int, int> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  const auto number = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      value = value * 256 + static_cast<unsigned char>(png[i]);
    return value;
  };
  return {number(16), number(20)};
}

TEST_F(StagedInstall, HoldsTheIconInEverySize) {
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::optional<std::string> png =
        test::ReadFile(Staged("share/icons/hicolor/" + name + "/apps/tarvok.png"));
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(PngSize(*png), std::make_pair(size, size)) << name;
  }
}

TEST_F(StagedInstall, DesktopEntryAndMetainfoValidate) {
  const test::CommandResult entry =
      RunCommand({"desktop-file-validate", Staged("share/applications/tarvok.desktop")});
  EXPECT_EQ(entry.exit_code, 0) << entry.output;
  EXPECT_EQ(entry.output, "");
  const test::CommandResult metainfo =
      RunCommand({"appstreamcli", "validate", "--no-net",
                  Staged("share/metainfo/" + std::string(kAppId) + ".metainfo.xml")});
  EXPECT_EQ(metainfo.exit_code, 0) << metainfo.output;
}

TEST_F(StagedInstall, CarriesTheVersionRecord) {
  const std::string entry =
      test::ReadFile(Staged("share/applications/tarvok.desktop")).value_or("");
  EXPECT_NE(entry.find("\nName=Tarvok\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nComment=Packer and unpacker\n"), std::string::npos);
  EXPECT_NE(entry.find("\nX-Tarvok-File-Version=" TARVOK_FILE_VERSION "\n"), std::string::npos);
  EXPECT_NE(entry.find("\nX-Tarvok-Product-Version=" TARVOK_PRODUCT_VERSION "\n"),
            std::string::npos);
  const std::string metainfo =
      test::ReadFile(Staged("share/metainfo/" + std::string(kAppId) + ".metainfo.xml"))
          .value_or("");
  EXPECT_NE(metainfo.find("<summary>Packer and unpacker</summary>"), std::string::npos);
  EXPECT_NE(metainfo.find("<release version=\"" TARVOK_PRODUCT_VERSION "\""), std::string::npos);
  EXPECT_NE(metainfo.find("File version " TARVOK_FILE_VERSION "."), std::string::npos);
  EXPECT_EQ(std::string(TARVOK_FILE_VERSION), "0.1.1.10");
  EXPECT_EQ(std::string(TARVOK_PRODUCT_VERSION), "1.0.0.0");
}

// As after a system-wide install: the desktop's caches built over the
// staged files, which lie first among the system's data folders.
TEST_F(StagedInstall, AssociatesPackedFilesWithoutRegistrate) {
  const test::ScratchFolder user;
  const test::UserFoldersIn folders(user.path());
  const std::string share = Staged("share");
  ASSERT_EQ(RunCommand({"update-mime-database", share + "/mime"}).exit_code, 0);
  ASSERT_EQ(RunCommand({"update-desktop-database", share + "/applications"}).exit_code, 0);
  const std::string packed = user.path().string() + "/backup.tvk";
  test::WriteFile(packed, std::string("\x01\x07"
                                      "a.txt\\3abc",
                                      12));
  const std::map<std::string, std::string> system = {{"XDG_DATA_DIRS", share + ":/usr/share"}};

  EXPECT_NE(RunCommand({"gio", "info", "-a", "standard::content-type", packed}, system)
                .output.find("standard::content-type: application/x-tarvok\n"),
            std::string::npos);
  // The extension in capitals is a packed file, to the program and here.
  const std::string capitals = user.path().string() + "/BACKUP.TVK";
  test::WriteFile(capitals, test::ReadFile(packed).value_or(""));
  const std::string capitals_type =
      RunCommand({"gio", "info", "-a", "standard::content-type", capitals}, system).output;
  EXPECT_NE(capitals_type.find("standard::content-type: application/x-tarvok\n"), std::string::npos)
      << capitals_type;
  if (TARVOK_WITH_WINDOW) {
    // GIO lists an entry only when its program is on PATH.
    EXPECT_NE(RunCommand({"gio", "mime", "application/x-tarvok"},
                         {{"XDG_DATA_DIRS", share + ":/usr/share"},
                          {"PATH", Staged("bin") + ":/usr/bin:/bin"}})
                  .output.find("Registered applications:\n\ttarvok.desktop\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace tarvok::shell
