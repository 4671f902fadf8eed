// A case that cannot run on this machine (a tool missing, a mount refused).
// On a developer's machine it is skipped with its reason; under CI (CI=true),
// where scripts/setup.sh has installed every tool the suites need, it fails,
// so that a missing step of the setup never hides behind a green run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace tarvok::testing {

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace tarvok::testing

// Ends the current test with its reason: a skip, or a failure under CI. Use it
// where GTEST_SKIP() would stand, in a test body or SetUp.
#define TARVOK_CANNOT_RUN(reason)                        \
  do {                                                   \
    if (::tarvok::testing::UnderCi()) {                  \
      GTEST_FAIL() << "cannot run under CI: " << reason; \
    } else {                                             \
      GTEST_SKIP() << reason;                            \
    }                                                    \
  } while (false)
