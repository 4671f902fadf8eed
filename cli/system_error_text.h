// What tvk reads of the system's error codes, as the engine's I/O failures
// carry them (errno; on Windows what GetLastError() gives); their words are
// engine/system_words.h's.
#pragma once

#include <string>

namespace tvk {

// Whether `code` is the system's report of a full disk or a used-up quota.
bool IsDiskFullCode(int code);

// The code of the last failed call into the system (errno; on Windows
// GetLastError()), or that of an input/output error when there is none.
int LastSystemErrorCode();

}  // namespace tvk
