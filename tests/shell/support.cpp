/*
 * Gives the file-type tests a private XDG environment, child processes whose output they can
 * check, and file contents to compare. UserFoldersIn changes this process's own environment, which
 * RunCommand then copies for each program it starts, so desktop tools work in the scratch folder
 * too. Both RunCommand and RunAsNobody collect a child's result through a pipe, reading to its end
 * before waiting for the exit status.
 */
#include "support.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tarvok::shell::test {

namespace fs = std::filesystem;

// The variables are process-wide, so objects whose lives overlap must be destroyed in reverse
// order of creation. No folder is created here.
UserFoldersIn::UserFoldersIn(const std::string& root) {
  folders_ = {root + "/data", root + "/config", {root + "/system-config"}};
  const std::map<std::string, std::string> values = {{"XDG_DATA_HOME", folders_.data_home},
                                                     {"XDG_CONFIG_HOME", folders_.config_home},
                                                     {"XDG_CONFIG_DIRS", root + "/system-config"},
                                                     {"XDG_CACHE_HOME", root + "/cache"},
                                                     // update-mime-database without fsync
                                                     {"PKGSYSTEM_ENABLE_FSYNC", "0"}};
  for (const auto& [name, value] : values) {
    const char* old = std::getenv(name.c_str());
    // An unset variable is kept as nullopt, apart from one set to empty, so that the destructor
    // can unset it again.
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

UserFoldersIn::~UserFoldersIn() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment) {
  // Inherited variables that `environment` also names are left out, so no name reaches the child
  // twice.
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (!environment.count(text.substr(0, text.find('=')))) variables.push_back(text);
  }
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  // These pointers lead into `variables`, which must not grow or change from here until the spawn.
  std::vector<char*> env;
  for (std::string& variable : variables) env.push_back(variable.data());
  env.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);

  int pipe_ends[2];
  // Close-on-exec keeps the original pipe ends out of the program; the copies made by dup2 stay
  // open as its output.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  CommandResult result;
  if (error != 0) {
    ::close(pipe_ends[0]);
    result.output = "cannot run " + argv[0];
    return result;
  }
  // Waiting first could hang: a program that fills the pipe blocks until someone reads.
  char block[4096];
  ssize_t got = 0;
  while ((got = ::read(pipe_ends[0], block, sizeof block)) > 0) result.output.append(block, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A program ended by a signal gets the shell's number, for example 128 + 9 = 137 for SIGKILL.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

Snapshot TakeSnapshot(const std::string& root) {
  Snapshot files;
  // A missing root gives an empty snapshot, where the iterator would throw.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path().string()).value();
  }
  return files;
}

// `part` runs in a forked copy, so what it changes in memory is lost to the caller; only its
// string and its effects on files remain.
std::string RunAsNobody(const std::function<std::string()>& part) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string outcome;
    // Groups go before the user: after setuid the process may no longer change them.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      outcome = "cannot become nobody";
    } else {
      try {
        outcome = part();
      } catch (const std::exception& failure) {
        outcome = std::string("exception: ") + failure.what();
      }
    }
    // _exit skips the exit handlers and buffered output inherited from the test process.
    const ssize_t written = ::write(pipe_ends[1], outcome.data(), outcome.size());
    ::_exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string outcome;
  char block[4096];
  ssize_t got = 0;
  while ((got = ::read(pipe_ends[0], block, sizeof block)) > 0) outcome.append(block, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + outcome;
  return outcome;
}

}  // namespace tarvok::shell::test
