#include "ui/qt/application.h"

#include <QApplication>
#include <QIcon>

namespace tarvok::ui {

void SetUpApplication(QApplication& application) {
  application.setApplicationName(kApplicationTitle);
  application.setApplicationDisplayName(kApplicationTitle);
  application.setDesktopFileName("tarvok");
  application.setWindowIcon(QIcon(":/tarvok/tarvok.svg"));
}

QString ApplicationTitle() {
  return QGuiApplication::applicationDisplayName();
}

}  // namespace tarvok::ui
