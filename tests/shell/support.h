// Helpers of the file-type tests: the user's XDG folders inside a scratch
// folder, running the desktop's tools, and running a piece of a test as an
// unprivileged user.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/user_files.h"
#include "tests/support/scratch.h"

namespace tarvok::shell::test {

using tarvok::testing::ScratchFolder;
using tarvok::testing::WriteFile;

// Points XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CONFIG_DIRS (system-config) and
// XDG_CACHE_HOME into a folder while it lives, and puts the variables back afterwards.
class UserFoldersIn {
 public:
  explicit UserFoldersIn(const std::string& root);
  ~UserFoldersIn();
  UserFoldersIn(const UserFoldersIn&) = delete;
  UserFoldersIn& operator=(const UserFoldersIn&) = delete;
  const UserFolders& folders() const { return folders_; }

 private:
  UserFolders folders_;
  std::map<std::string, std::optional<std::string>> saved_;
};

struct CommandResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};
// Runs argv (no shell), with the extra environment variables set.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment = {});

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

// Every regular file below root, by path relative to root, with its content.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const std::string& root);

// Runs `part` in a child process as the user "nobody" (when this process is
// root; as this user otherwise) and returns what it returned.
std::string RunAsNobody(const std::function<std::string()>& part);

}  // namespace tarvok::shell::test
