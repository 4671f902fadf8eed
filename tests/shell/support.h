// Helpers of the file-type tests: a fresh folder per test with the user's
// XDG folders inside it, running the desktop's tools, and running a piece of
// a test as an unprivileged user.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/user_files.h"

namespace tarvok::shell::test {

// A fresh temporary folder that every user may enter and write, removed with
// everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Points XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME into a folder
// while it lives, and puts the variables back afterwards.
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

std::optional<std::string> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// Every regular file below root, by path relative to root, with its content.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const std::string& root);

// Runs `part` in a child process as the user "nobody" (when this process is
// root; as this user otherwise) and returns what it returned.
std::string RunAsNobody(const std::function<std::string()>& part);

}  // namespace tarvok::shell::test
