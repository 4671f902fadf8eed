// Running work as another user, and running programs: the tests' door to the
// system's processes. One implementation per platform.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvok::testing {

// The user and group that permission tests run as ("nobody").
inline constexpr unsigned kUnprivilegedId = 65534;

int ProcessId();

// Runs `work` in a child process as the unprivileged user (or as the current
// user when the tests already run unprivileged) and returns the whole message
// of the tarvok::Exception it raised, or nothing when it completed. Any other
// outcome fails the test and is returned as a message starting "[child]".
std::optional<std::string> RunUnprivileged(const std::function<void()>& work);

struct ProgramResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `args` in the current folder, standard input empty,
// optionally as the unprivileged user, and collects its output.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         bool unprivileged = false);

}  // namespace tarvok::testing
