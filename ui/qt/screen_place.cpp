#include "ui/qt/screen_place.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/placement.h"

namespace tarvok::ui {
namespace {

// The window manager sets the frame in the first moments after the window
// is shown; a move after the frame is known, or after this, is the user's.
constexpr qint64 kFramingMs = 2000;

class Placer final : public QObject {
 public:
  Placer(QWidget& window, QPoint designed)
      : QObject(&window), window_(window), designed_(designed) {
    window.installEventFilter(this);
  }

  void Place() {
    // Maximised or full screen, the window manager has placed it.
    if (window_.windowState() != Qt::WindowNoState) {
      settled_ = true;
      return;
    }
    QScreen* screen =
        window_.screen() != nullptr ? window_.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window_.frameGeometry();
    const ScreenPoint place =
        PlaceFrame({designed_.x(), designed_.y()}, frame.width(), frame.height(),
                   {area.x(), area.y(), area.width(), area.height()});
    // Once placed with the frame the window manager gave it, done.
    if (shown_.isValid() && frame != window_.geometry()) settled_ = true;
    if (QPoint(place.x, place.y) != frame.topLeft()) window_.move(place.x, place.y);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    switch (event->type()) {
      case QEvent::Show:
        if (!shown_.isValid()) shown_.start();
        Place();
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (shown_.isValid() && !settled_ && shown_.elapsed() < kFramingMs) Place();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QWidget& window_;
  QPoint designed_;
  QElapsedTimer shown_;
  bool settled_ = false;
};

}  // namespace

void PlaceOnScreen(QWidget& window, QPoint designed) {
  window.move(designed);
  (new Placer(window, designed))->Place();
}

}  // namespace tarvok::ui
