// The Debian package that CPack makes from the install rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support.h"

namespace tarvok::shell {
namespace {

using test::RunCommand;

class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new test::ScratchFolder;
    made_ = RunCommand({"cpack", "-G", "DEB", "--config", TARVOK_BUILD_DIR "/CPackConfig.cmake",
                        "-B", scratch_->path()});
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  // Checked in each test: a failure in SetUpTestSuite would count as
  // skipping the tests, not as failing them.
  void SetUp() override {
    ASSERT_EQ(made_.exit_code, 0) << made_.output;
    ASSERT_TRUE(std::filesystem::exists(Deb())) << made_.output;
  }
  static std::string Deb() {
    return scratch_->path().string() + "/tarvok_" TARVOK_PRODUCT_VERSION "_amd64.deb";
  }
  // A file of the package, uncompressed when it is gzipped.
  static std::string Unpacked(const std::string& file) {
    return RunCommand({"sh", "-c", "dpkg-deb --fsys-tarfile \"$1\" | tar -xOf - \"$2\" | zcat -f",
                       "sh", Deb(), file})
        .output;
  }

  static inline test::ScratchFolder* scratch_ = nullptr;
  static inline test::CommandResult made_;
};

TEST_F(DebianPackage, HoldsTheInstallWithItsDependencies) {
  const std::string deb = Deb();
  EXPECT_EQ(RunCommand({"dpkg-deb", "-f", deb, "Package"}).output, "tarvok\n");
  EXPECT_EQ(RunCommand({"dpkg-deb", "-f", deb, "Version"}).output, TARVOK_PRODUCT_VERSION "\n");
  // Filled in by dpkg-shlibdeps from the programs' libraries.
  const std::string depends = RunCommand({"dpkg-deb", "-f", deb, "Depends"}).output;
  EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
  // tvk carries its C++ runtime; the window program shares Qt's.
  if (TARVOK_WITH_WINDOW) {
    EXPECT_NE(depends.find("libstdc++6 (>= "), std::string::npos) << depends;
    EXPECT_NE(depends.find("libqt6widgets6"), std::string::npos) << depends;
  }

  const std::string contents = RunCommand({"dpkg-deb", "-c", deb}).output;
  std::vector<std::string> files = {"./usr/bin/tvk",
                                    "./usr/share/applications/tarvok.desktop",
                                    "./usr/share/mime/packages/tarvok.xml",
                                    "./usr/share/metainfo/io.github.tarvok.Tarvok.metainfo.xml",
                                    "./usr/share/icons/hicolor/scalable/apps/tarvok.svg",
                                    "./usr/share/icons/hicolor/48x48/apps/tarvok.png",
                                    "./usr/share/doc/tarvok/copyright",
                                    "./usr/share/doc/tarvok/changelog.gz",
                                    "./usr/share/man/man1/tvk.1.gz",
                                    "./usr/share/bash-completion/completions/tvk"};
  if (TARVOK_WITH_WINDOW) {
    files.push_back("./usr/bin/tarvok");
    files.push_back("./usr/share/man/man1/tarvok.1.gz");
  }
  for (const std::string& file : files) {
    EXPECT_NE(contents.find(" " + file + "\n"), std::string::npos) << file;
  }

  // Its dependencies can be met on this system.
  const test::CommandResult simulated = RunCommand({"apt-get", "install", "-s", deb});
  EXPECT_EQ(simulated.exit_code, 0) << simulated.output;
  EXPECT_NE(simulated.output.find("Inst tarvok "), std::string::npos) << simulated.output;
}

// Debian's own checker, with the options it has by default: no error and no
// warning (informational tags are not shown by default).
TEST_F(DebianPackage, PassesLintian) {
  const test::CommandResult checked = RunCommand({"lintian", Deb()});
  EXPECT_EQ(checked.exit_code, 0) << checked.output;
  std::istringstream lines(checked.output);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.substr(0, 3), "E: ") << line;
    EXPECT_NE(line.substr(0, 3), "W: ") << line;
  }
}

// The changelog's latest entry is this version, and the package is native
// (no Debian revision), so its changelog is changelog.gz.
TEST_F(DebianPackage, ChangelogNamesThisVersion) {
  const std::string changelog = Unpacked("./usr/share/doc/tarvok/changelog.gz");
  ASSERT_EQ(changelog.compare(0, 7, "tarvok "), 0) << changelog;
  const std::string latest = changelog.substr(0, changelog.find('\n'));
  EXPECT_EQ(latest, "tarvok (" TARVOK_PRODUCT_VERSION ") unstable; urgency=medium");
}

}  // namespace
}  // namespace tarvok::shell
