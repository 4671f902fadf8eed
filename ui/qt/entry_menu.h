// The context menu of an entry of a shown packed file: open a private copy
// of it, or unpack it or every entry into a folder the user picks. Its
// commands are Tfrm_main's; the menu and its dialogs are the window's.
#pragma once

#include <functional>
#include <string>

class QPoint;
class QUrl;
class QWidget;

namespace tarvok::ui {

inline constexpr const char* kOpenEntryCaption = "Open";
inline constexpr const char* kUnpackEntryToCaption = "Unpack to\u2026";
inline constexpr const char* kUnpackAllToCaption = "Unpack all to\u2026";

// The object name of the menu while it is shown.
inline constexpr const char* kEntryMenuName = "EntryMenu";

enum class EntryCommand { kNone, kOpen, kUnpackTo, kUnpackAllTo };

// Shows the menu at the global point over `owner` until the user picks a
// command or dismisses it (kNone).
EntryCommand RunEntryMenu(QWidget* owner, const QPoint& global);

// Asks the desktop to open a file with its default application; false when
// that could not be asked.
using DesktopOpener = std::function<bool(const QUrl&)>;
bool OpenWithDesktop(const QUrl& url);

// The failure of an "Open" that the desktop refused.
inline constexpr const char* kNoOpenerMessage = "The desktop cannot open this file";

// Makes a file readable by everyone and writable by no one (0444).
void MakeReadOnly(const std::string& path);

}  // namespace tarvok::ui
