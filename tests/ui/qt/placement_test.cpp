// The window's place on the screen at the scale factor of the run
// (QT_SCALE_FACTOR; CTest runs these at 1, 1.5 and 2 on a 1600x1000 screen):
// its designed place where the whole frame fits there, else wholly on the
// screen's available area.
#include <QScreen>

#include "tests/ui/qt/window_fixture.h"

namespace tarvok::ui::testing {
namespace {

using PlacementTest = ScriptedWindowTest;

TEST_F(PlacementTest, TheWholeFrameIsOnTheScreenAndAtItsDesignedPlaceWhereItFits) {
  MainWindow& window = MakeWindow();
  QApplication::processEvents();
  const QRect area = window.screen()->availableGeometry();
  const QRect frame = window.frameGeometry();
  const QRect designed(QPoint(452, 355), frame.size());
  SCOPED_TRACE("scale " + qgetenv("QT_SCALE_FACTOR").toStdString() + ", area " +
               std::to_string(area.width()) + "x" + std::to_string(area.height()));
  EXPECT_TRUE(area.contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  if (area.contains(designed)) {
    EXPECT_EQ(frame.topLeft(), designed.topLeft());
  } else {
    // Moved no further than needed: against the edge it went past.
    EXPECT_TRUE(frame.right() == area.right() || frame.bottom() == area.bottom());
    if (designed.right() <= area.right()) {
      EXPECT_EQ(frame.x(), 452);
    }
    if (designed.bottom() <= area.bottom()) {
      EXPECT_EQ(frame.y(), 355);
    }
  }
  EXPECT_EQ(window.size(), QSize(469, 300));
}

}  // namespace
}  // namespace tarvok::ui::testing
