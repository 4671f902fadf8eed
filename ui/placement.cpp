#include "ui/placement.h"

#include <algorithm>

namespace tarvok::ui {
namespace {

// One axis: the start, moved the least way onto [low, low + room).
int PlaceOnAxis(int start, int size, int low, int room) {
  const int high = low + room - size;
  if (high < low) return low;
  return std::clamp(start, low, high);
}

}  // namespace

ScreenPoint PlaceFrame(ScreenPoint designed, int width, int height, const ScreenRect& available) {
  return {PlaceOnAxis(designed.x, width, available.left, available.width),
          PlaceOnAxis(designed.y, height, available.top, available.height)};
}

}  // namespace tarvok::ui
