// The application object as the program and its tests set it up.
#pragma once

#include <QString>

class QApplication;

namespace tarvok::ui {

// The application title: the taskbar's name for the program and the caption
// of the message dialog and of the error box.
inline constexpr const char* kApplicationTitle = "Tarvok";

// Sets the title and the program's icon.
void SetUpApplication(QApplication& application);

// The title as set up; the caption of every dialog of the program.
QString ApplicationTitle();

}  // namespace tarvok::ui
