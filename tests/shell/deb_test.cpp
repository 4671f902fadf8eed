// The Debian package that CPack makes from the install rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "support.h"

namespace tarvok::shell {
namespace {

using test::RunCommand;

TEST(DebianPackage, HoldsTheInstallWithItsDependencies) {
  const test::ScratchFolder scratch;
  const test::CommandResult made =
      RunCommand({"cpack", "-G", "DEB", "--config", TARVOK_BUILD_DIR "/CPackConfig.cmake", "-B",
                  scratch.path()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string deb = scratch.path() + "/tarvok_" TARVOK_PRODUCT_VERSION "_amd64.deb";
  ASSERT_TRUE(std::filesystem::exists(deb)) << made.output;

  EXPECT_EQ(RunCommand({"dpkg-deb", "-f", deb, "Package"}).output, "tarvok\n");
  EXPECT_EQ(RunCommand({"dpkg-deb", "-f", deb, "Version"}).output, TARVOK_PRODUCT_VERSION "\n");
  // Filled in by dpkg-shlibdeps from the programs' libraries.
  const std::string depends = RunCommand({"dpkg-deb", "-f", deb, "Depends"}).output;
  EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6 (>= "), std::string::npos) << depends;
  if (TARVOK_WITH_WINDOW) {
    EXPECT_NE(depends.find("libqt6widgets6"), std::string::npos) << depends;
  }

  const std::string contents = RunCommand({"dpkg-deb", "-c", deb}).output;
  std::vector<std::string> files = {"./usr/bin/tvk",
                                    "./usr/share/applications/tarvok.desktop",
                                    "./usr/share/mime/packages/tarvok.xml",
                                    "./usr/share/metainfo/io.github.tarvok.Tarvok.metainfo.xml",
                                    "./usr/share/icons/hicolor/scalable/apps/tarvok.svg",
                                    "./usr/share/icons/hicolor/48x48/apps/tarvok.png"};
  if (TARVOK_WITH_WINDOW) files.push_back("./usr/bin/tarvok");
  for (const std::string& file : files) {
    EXPECT_NE(contents.find(" " + file + "\n"), std::string::npos) << file;
  }

  // Its dependencies can be met on this system.
  const test::CommandResult simulated = RunCommand({"apt-get", "install", "-s", deb});
  EXPECT_EQ(simulated.exit_code, 0) << simulated.output;
  EXPECT_NE(simulated.output.find("Inst tarvok "), std::string::npos) << simulated.output;
}

}  // namespace
}  // namespace tarvok::shell
