// The window's wait for a job that runs on its worker thread: messages are
// served meanwhile, and a job that runs long gets a modal progress window
// with Cancel.
#pragma once

#include <windows.h>

#include <functional>

#include "ui/job.h"

namespace tarvok::ui::win32 {

// Serves messages until the job has stopped. Once it has run for half a
// second a progress window over `owner` (disabled meanwhile) shows its
// progress; its Cancel, Esc or close box cancels the job. The owner is
// enabled again before the progress window goes.
void WaitWithProgress(HWND owner, HFONT font, Job& job);

}  // namespace tarvok::ui::win32
