// Where the main window goes: its designed place where the whole frame fits
// on the screen's available area, else the nearest place where it does.
#include "ui/placement.h"

#include <gtest/gtest.h>

namespace tarvok::ui {
namespace {

TEST(PlacementTest, KeepsTheDesignedPlaceWhereTheFrameFitsElseBringsItOnScreen) {
  const ScreenPoint designed{452, 355};
  const struct {
    const char* what;
    int width, height;
    ScreenRect available;
    ScreenPoint placed;
  } cases[] = {
      {"1600x1000 at scale 1", 471, 322, {0, 0, 1600, 1000}, {452, 355}},
      {"exactly fits", 471, 322, {0, 0, 923, 677}, {452, 355}},
      // 1600x1000 at scale 1.5 is 1067x667 in the window's units.
      {"scale 1.5", 471, 322, {0, 0, 1067, 667}, {452, 345}},
      {"scale 2", 471, 322, {0, 0, 800, 500}, {329, 178}},
      // A panel along the top and one on the left: the area starts there.
      {"panels", 471, 322, {60, 30, 740, 470}, {329, 178}},
      {"designed place above the area", 471, 322, {0, 400, 1600, 1000}, {452, 400}},
      // Larger than the area: its top-left corner stays on it.
      {"larger than the area", 471, 322, {10, 20, 400, 300}, {10, 20}},
      // A second screen to the right of the first.
      {"screen on the right", 471, 322, {1600, 0, 1280, 1024}, {1600, 355}},
  };
  for (const auto& c : cases) {
    const ScreenPoint placed = PlaceFrame(designed, c.width, c.height, c.available);
    EXPECT_EQ(placed.x, c.placed.x) << c.what;
    EXPECT_EQ(placed.y, c.placed.y) << c.what;
  }
}

}  // namespace
}  // namespace tarvok::ui
