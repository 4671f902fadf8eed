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

// How work run in a child process ended.
struct ChildEnding {
  bool finished = false;  // the work returned
  // The class of the tarvok::Exception that ended it ("EInOutError",
  // "ERefused", ..., "Exception" for the base class itself); "foreign" for any
  // other exception, "setup" when the limits could not be set, "crashed" when
  // the child ended without a report.
  std::string kind;
  std::string message;    // the whole message of what ended it
  long peak_rss_kib = 0;  // the child's largest resident size
};

// The limits that work in a child process runs under.
struct ChildLimits {
  // Run as this user and its group of the same number, when not -1 and the
  // tests run as root (a test that already runs unprivileged stays as it is).
  int uid = -1;
  // Bytes at most in any file it writes: a write that would pass the limit
  // stores what fits, a write that begins at it is refused (EFBIG).
  std::optional<std::uint64_t> file_size = std::nullopt;
  // Exactly this many file handles left free, when not -1.
  int free_handles = -1;
};

// Runs `work` in a forked child under `limits` and reports how it ended.
// POSIX systems only.
ChildEnding RunInChild(const std::function<void()>& work, const ChildLimits& limits = {});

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
