// The question an unpacking asks before it replaces a file of the user's, as
// a Win32 window: Replace, Keep both, Skip and Cancel, and a check box for
// all the rest. Modeless: the job's wait serves its messages, and its owner
// is disabled while it is up, as under a modal dialog.
#pragma once

#include <windows.h>

#include <functional>

#include "ui/main.h"

namespace tarvok::ui::win32 {

// The window's class name, by which the tests find it.
inline constexpr char kReplaceQuestionClass[] = "TarvokReplaceQuestion";

// Shows the question over `owner`; `answered` is called once, when a button,
// Esc or the close box answers (the last two Cancel), after the window has
// gone. One question at a time.
void ShowReplaceQuestion(HWND owner, HFONT font, const ReplaceQuestion& question,
                         std::function<void(const ReplaceAnswer&)> answered);
// Takes the question down unanswered.
void CloseReplaceQuestion();
// The question's window while it is up, else null: its keys go through the
// dialog keys' handling (Tab, Esc, Enter).
HWND ReplaceQuestionWindow();

}  // namespace tarvok::ui::win32
