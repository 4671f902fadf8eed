// The desktop's own tools that rebuild its caches after its files changed
// (update-mime-database, update-desktop-database).
#pragma once

#include <string>
#include <vector>

namespace tarvok::shell {

// Runs the program named by argv[0], found on PATH, with the given
// arguments as they stand (no shell in between), and waits for it. Returns
// an empty text when it succeeded or is not installed, else what went wrong.
std::string RunDesktopTool(const std::vector<std::string>& argv);

}  // namespace tarvok::shell
