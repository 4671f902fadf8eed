#include "ui/qt/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarvok::ui {

void SetUpApplication(QApplication& application) {
  application.setApplicationName(kApplicationTitle);
  application.setApplicationDisplayName(kApplicationTitle);
  application.setDesktopFileName("tarvok");
  application.setWindowIcon(QIcon(":/tarvok/tarvok.svg"));
  LoadQtTranslations(application, QLocale());
}

QTranslator* LoadQtTranslations(QApplication& application, const QLocale& locale) {
  auto* translator = new QTranslator(&application);
  if (!translator->load(locale, "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return nullptr;
  }
  application.installTranslator(translator);
  return translator;
}

QString ApplicationTitle() {
  return QGuiApplication::applicationDisplayName();
}

}  // namespace tarvok::ui
