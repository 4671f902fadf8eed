// The system's own words for its error codes, as the engine's I/O failures
// carry them (errno; on Windows what GetLastError() gives).
#pragma once

#include <string>

namespace tvk {

// The system's description of `code`, such as "Is a directory"; empty when it
// has none.
std::string SystemErrorText(int code);

// Whether `code` is the system's report of a full disk or a used-up quota.
bool IsDiskFullCode(int code);

// The code of the last failed call into the system (errno; on Windows
// GetLastError()), or that of an input/output error when there is none.
int LastSystemErrorCode();

}  // namespace tvk
