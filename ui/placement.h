// Where the main window goes on the screen, for every toolkit: at its
// designed place where it fits there, else wholly on the screen.
#pragma once

namespace tarvok::ui {

struct ScreenPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The top-left corner for a window frame of `width` by `height`: `designed`
// when the whole frame lies on `available` there (the screen less its panels,
// in the same units as the frame); otherwise moved the least way that puts
// it all on `available`, and to the area's top or left edge where the frame
// is larger than the area.
ScreenPoint PlaceFrame(ScreenPoint designed, int width, int height, const ScreenRect& available);

}  // namespace tarvok::ui
