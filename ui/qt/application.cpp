/*
 * Sets the application's names and icon, installs Qt's own translations, and tells from the
 * environment and the arguments whether a display is named.
 */
#include "ui/qt/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <cstring>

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
  // Tries the locale's full name first, then shorter ones, so de_DE can be served by qtbase_de.
  if (!translator->load(locale, "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return nullptr;
  }
  application.installTranslator(translator);
  return translator;
}

bool DisplayNamed(int argc, char** argv) {
  // A variable set to an empty string counts as not named: DISPLAY= alone gives false.
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
  };
  if (named("QT_QPA_PLATFORM")) return true;
  // Starts at 1 to pass over the program's name; the option counts even with no value after it.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      return true;
  return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

QString ApplicationTitle() {
  return QGuiApplication::applicationDisplayName();
}

}  // namespace tarvok::ui
