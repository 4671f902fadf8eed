// What the progress windows show of a job's progress: the share done and the
// time left at the pace kept so far. The entry's name is shown as each view
// shows text (tests/ui/qt/shown_text_test.cpp, tests/windows/shown_line_test.cpp).
#include "ui/progress_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

namespace tarvok::ui {
namespace {

using std::chrono::milliseconds;

TEST(ProgressTextTest, ShowsTheShareAndTheTimeLeft) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max() - 1;
  const struct {
    std::uint64_t done, total;
    milliseconds elapsed;
    const char* shown;
  } cases[] = {
      // Nothing to do is all done.
      {0, 0, milliseconds(0), "100%"},
      // Too early, or nothing done yet: no pace to go by.
      {0, 1000, milliseconds(5000), "0%"},
      {370, 1000, milliseconds(999), "37%"},
      // A third done in ten seconds: twenty seconds left.
      {1, 3, milliseconds(10000), "33%, 20 s left"},
      {1, 4, milliseconds(1000), "25%, 3 s left"},
      // The share is cut down, never rounded up to a promise.
      {999, 1000, milliseconds(999000), "99%, 1 s left"},
      // Minutes and seconds; hours and minutes.
      {830472192, 1610612736, milliseconds(60000), "51%, 57 s left"},
      {kGiB, 4 * kGiB, milliseconds(90000), "25%, 4 min 30 s left"},
      {1, 13, milliseconds(600000), "7%, 2 h 0 min left"},
      // Left time rounds up: what is left is never "0 s".
      {999999, 1000000, milliseconds(1000), "99%, 1 s left"},
      // More done than the total (a source that grew) is done, at 100%.
      {1200, 1000, milliseconds(5000), "100%"},
      {1000, 1000, milliseconds(5000), "100%"},
      // Totals near the top of 64 bits neither overflow nor go negative.
      {kHuge / 2, kHuge, milliseconds(2000), "50%, 2 s left"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShareAndTimeLeft(c.done, c.total, c.elapsed), c.shown)
        << c.done << " of " << c.total << " in " << c.elapsed.count() << " ms";
}

}  // namespace
}  // namespace tarvok::ui
