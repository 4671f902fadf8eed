// The window program at a terminal: --help and --version need no display,
// and with no display to go to it says so in one line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/as_user.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

// Takes the variables by which Qt finds a display away for the test.
class NoDisplay : public InScratchFolder {
 protected:
  // Empties the environment after the base set-up; TearDown undoes the two in reverse order, also
  // after a failed expectation.
  void SetUp() override {
    InScratchFolder::SetUp();
    for (const char* variable : kVariables) {
      const char* value = std::getenv(variable);
      // The value is copied into a string before unsetenv, since the pointer from getenv points
      // into the environment. An unset variable is kept as nullopt, which differs from one set to
      // an empty string.
      saved_.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(variable);
    }
  }
  void TearDown() override {
    // A variable that was unset before the test has no value here and stays unset.
    for (const auto& [variable, value] : saved_)
      if (value) ::setenv(variable, value->c_str(), 1);
    InScratchFolder::TearDown();
  }
  ProgramResult Run(const std::vector<std::string>& args) {
    return RunProgram(TARVOK_PROGRAM, args);
  }

  // QT_QPA_PLATFORM goes too: a value such as "offscreen" would let Qt start without a display.
  static constexpr const char* kVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(NoDisplay, HelpAndVersionPrintAndExitZero) {
  for (const char* help : {"--help", "-h"}) {
    const ProgramResult result = Run({help});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(result.out.rfind("usage: tarvok [FILE]", 0), 0u) << result.out;
    for (const char* form : {"tarvok --extract-here FILE.tvk...", "tarvok --pack FILE...",
                             "tarvok --help | --version"})
      EXPECT_NE(result.out.find(form), std::string::npos) << form;
    EXPECT_EQ(result.err, "");
  }
  const ProgramResult version = Run({"--version"});
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(version.out, "tarvok (Tarvok) 1.0.0.0, file version 0.1.1.10\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(NoDisplay, TheWindowSaysSoInOneLineAndExitsOne) {
  // The file exists so that --pack cannot fail for want of its source.
  WriteFile("a.txt", "a");
  const std::string kLine =
      "tarvok: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
      "tvk packs and unpacks at a terminal\n";
  // After "--", "--help" counts as a file name, so it must end in the display error and print no
  // help.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"p.tvk"}, {"--pack", "a.txt"}, {"--", "--help"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kLine);
  }
  // Nothing was packed.
  EXPECT_EQ(FolderContents(scratch_.path()).size(), 1u);
}

// Bad usage needs no display either: one line, and where to look.
TEST_F(NoDisplay, BadUsageSaysWhatWasWrong) {
  // Exit code 2 tells bad usage from the 1 of a missing display.
  for (const char* command : {"--extract-here", "--pack"}) {
    const ProgramResult result = Run({command});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tarvok: --extract-here and --pack need one or more files\n"
              "Try 'tarvok --help' for more information.\n");
  }
}

#ifdef __linux__
TEST_F(NoDisplay, HelpIntoAFullDiskFails) {
  // The shell does the redirection and returns the program's own exit code. Writes to /dev/full
  // fail with ENOSPC.
  const ProgramResult result =
      RunProgram("/bin/sh", {"-c", std::string("'") + TARVOK_PROGRAM + "' --help > /dev/full"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("tarvok: -:"), std::string::npos) << result.err;
}
#endif

}  // namespace
}  // namespace tarvok::testing
