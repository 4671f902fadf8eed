// Running the desktop's tools on POSIX systems.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/desktop_tools.h"

// Passed to the child so that the tool runs with this process's environment.
extern char** environ;

namespace tarvok::shell {

// Starts the tool and blocks until it ends, turning the outcome into a text. The argument pointers
// refer to the strings in argv, which stay alive throughout the call.
std::string RunDesktopTool(const std::vector<std::string>& argv) {
  if (argv.empty()) return {};
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  // The tools chat on standard output; their complaints stay on standard error.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened in the child only; this process keeps its own standard output.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int error =
      ::posix_spawnp(&child, argv[0].c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The program was not found, which counts as success because the tool is optional.
  if (error == ENOENT) return {};
  if (error != 0) return "cannot run " + argv[0] + " (" + std::strerror(error) + ")";

  int status = 0;
  // A signal can interrupt the wait while the child still runs, so the wait is repeated.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return "cannot wait for " + argv[0] + " (" + std::strerror(errno) + ")";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status))
    return argv[0] + " failed with exit status " + std::to_string(WEXITSTATUS(status));
  return argv[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace tarvok::shell
