// Running work as another user, and running programs: the tests' door to the
// system's processes. One implementation per platform.
#pragma once

#include <cstdint>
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

// Limits that a child process works under.
struct ChildLimits {
  // Bytes at most in any file it writes (0: no limit); a write that would
  // pass it stores what fits.
  std::uint64_t file_size = 0;
  // No file handle left to open anything with.
  bool no_handles_left = false;
};

// As RunUnprivileged, but as the current user and under `limits`.
std::optional<std::string> RunLimited(const std::function<void()>& work, const ChildLimits& limits);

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
