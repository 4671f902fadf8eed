// Keeps the main window's frame on the screen: at its designed place where
// it fits there (ui/placement.h), else wholly on the screen's available area,
// which at a high scale factor (QT_SCALE_FACTOR=2 on a small screen) the
// designed place is not.
#pragma once

#include <QPoint>

class QWidget;

namespace tarvok::ui {

// Moves `window` to `designed` now and, as the window manager frames it once
// shown, to where PlaceFrame puts its whole frame. The user's own moves later
// are left alone.
void PlaceOnScreen(QWidget& window, QPoint designed);

}  // namespace tarvok::ui
