// The application object as the program and its tests set it up.
#pragma once

#include <QString>

class QApplication;
class QLocale;
class QTranslator;

namespace tarvok::ui {

// The application title: the taskbar's name for the program and the caption
// of the message dialog and of the error box.
inline constexpr const char* kApplicationTitle = "Tarvok";

// Sets the title and the program's icon, and has Qt's own texts speak the
// user's language.
void SetUpApplication(QApplication& application);

// Installs Qt's translations for the locale (its dialogs' and standard
// buttons' texts) from the system's Qt translation folder. The translator
// belongs to the application; nothing when there is none for the locale.
QTranslator* LoadQtTranslations(QApplication& application, const QLocale& locale);

// The title as set up; the caption of every dialog of the program.
QString ApplicationTitle();

// Whether the window has somewhere to go, asked before Qt is started, which
// ends the program with an abort when it finds no display: a platform named
// (QT_QPA_PLATFORM, or -platform among the arguments) is left to Qt;
// otherwise an X display or a Wayland display must be named.
bool DisplayNamed(int argc, char** argv);

}  // namespace tarvok::ui
