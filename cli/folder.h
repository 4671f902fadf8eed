// Entering the folder named by -C, and naming a file so that it is still
// found from there. A failure carries the system's error code, as the
// engine's file operations take it (errno; on Windows GetLastError()).
#pragma once

#include <string>
#include <system_error>

namespace tvk {

// path made absolute against the current folder; an empty or absolute path
// stays as it is.
std::error_code MakeAbsolute(std::string& path);

// Makes folder the current folder.
std::error_code EnterFolder(const std::string& folder);

}  // namespace tvk
