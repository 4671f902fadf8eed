// `cmake --install` of the build into a scratch folder, once for each suite
// of tests that looks at the installed files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace tarvok::shell::test {

class StagedInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchFolder;
    installed_ = RunCommand({"cmake", "--install", TARVOK_BUILD_DIR, "--prefix", "/usr"},
                            {{"DESTDIR", scratch_->path().string() + "/stage"}});
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  // Checked in each test: a failure in SetUpTestSuite would count as
  // skipping the tests, not as failing them.
  void SetUp() override { ASSERT_EQ(installed_.exit_code, 0) << installed_.output; }
  // A file below the installed prefix, by its path relative to the prefix.
  static std::string Staged(const std::string& relative) {
    return scratch_->path().string() + "/stage/usr/" + relative;
  }

 private:
  static inline ScratchFolder* scratch_ = nullptr;
  static inline CommandResult installed_;
};

}  // namespace tarvok::shell::test
