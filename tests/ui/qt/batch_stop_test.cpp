// The window program's batch commands (`tarvok --extract-here`, `--pack`)
// ended from outside while they copy a large entry: by SIGTERM, SIGHUP or
// SIGINT, which they clear up after and then end by, or by SIGKILL, after
// which the next start removes what was left, and only that.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

// The largest entry the format holds; sparse, so that it costs no disk.
constexpr std::int64_t kHugeSize = 2147483647;

using Listing = std::map<std::string, std::uintmax_t>;

// Names and sizes below `folder`, hidden files included.
Listing ListingOf(const fs::path& folder) {
  Listing listing;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    listing[fs::relative(item.path(), folder).string()] =
        item.is_regular_file() ? item.file_size() : 0;
  return listing;
}

void MakeSparse(const fs::path& path, std::int64_t size) {
  if (!fs::exists(path)) WriteFile(path, "");
  fs::resize_file(path, static_cast<std::uintmax_t>(size));
}

// Starts the window program with `args` in `folder`, its cache folder at
// `cache`, on Qt's offscreen platform, its output to /dev/null.
pid_t Start(const std::vector<std::string>& args, const fs::path& folder, const fs::path& cache) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // The default actions, whatever the test runner set.
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) ::signal(signal_number, SIG_DFL);
    std::vector<char*> argv = {const_cast<char*>(TARVOK_PROGRAM)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(TARVOK_PROGRAM, argv.data());
    ::_exit(127);
  }
  return child;
}

// Whether the process has a regular file below `folder` open that already
// holds a mebibyte and is not `source`: the large copy is under way.
bool IsWriting(pid_t pid, const fs::path& folder, const fs::path& source) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return false;
  struct stat source_st {};
  ::stat(source.c_str(), &source_st);
  bool writing = false;
  while (const dirent* item = ::readdir(dir)) {
    const std::string link = fds + "/" + item->d_name;
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 ||
        std::string(target, static_cast<std::size_t>(length)).rfind(folder.string() + "/", 0) != 0)
      continue;
    struct stat st {};
    if (::stat(link.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= (1 << 20) &&
        st.st_ino != source_st.st_ino)
      writing = true;
  }
  ::closedir(dir);
  return writing;
}

struct Command {
  const char* label;
  std::vector<std::string> args;
  const char* source;  // the file it reads the large entry from
};

class BatchStop : public InScratchFolder {
 protected:
  void SetUp() override {
    work_ = scratch_.MakeFolder("work");
    cache_ = scratch_.MakeFolder("cache");
    MakeSparse(work_ / "huge.bin", kHugeSize);
    const std::string huge_header = "huge.bin\\" + std::to_string(kHugeSize);
    // One entry: Extract here's own file; two: its folder.
    WriteFile(work_ / "one.tvk", Bytes({1, static_cast<int>(huge_header.size())}) + huge_header);
    MakeSparse(work_ / "one.tvk",
               static_cast<std::int64_t>(fs::file_size(work_ / "one.tvk")) + kHugeSize);
    WriteFile(work_ / "two.tvk",
              Bytes({2, 7, static_cast<int>(huge_header.size())}) + "a.txt\\3abc" + huge_header);
    MakeSparse(work_ / "two.tvk",
               static_cast<std::int64_t>(fs::file_size(work_ / "two.tvk")) + kHugeSize);
    before_ = ListingOf(work_);
  }

  // Runs the command until it writes, then sends it `signal_number`; the
  // process's status.
  int RunUntilWriting(const Command& command, int signal_number) {
    const pid_t child = Start(command.args, work_, cache_);
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        ADD_FAILURE() << "tarvok ended before it was stopped, status " << status;
        return status;
      }
      seen = IsWriting(child, work_, work_ / command.source);
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(seen) << "tarvok never started writing";
    ::kill(child, signal_number);
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
  }

  fs::path work_;
  fs::path cache_;
  Listing before_;
};

const Command kCommands[] = {
    {"extract one entry", {"--extract-here", "one.tvk"}, "one.tvk"},
    {"extract two entries", {"--extract-here", "two.tvk"}, "two.tvk"},
    {"pack", {"--pack", "huge.bin"}, "huge.bin"},
};

TEST_F(BatchStop, EndingSignalsRemoveWhatWasMadeAndEndTheProgram) {
  const struct {
    const char* name;
    int number;
  } signals[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const Command& command : kCommands) {
    for (const auto& signal : signals) {
      SCOPED_TRACE(std::string(command.label) + ", " + signal.name);
      const int status = RunUntilWriting(command, signal.number);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal.number) << "status " << status;
      EXPECT_EQ(ListingOf(work_), before_);
      // Its record goes with it.
      EXPECT_EQ(ListingOf(cache_ / "tarvok"), Listing{});
    }
  }
}

// The staging folders (".tarvok-*") at the top of `listing`.
std::set<std::string> StagingIn(const Listing& listing) {
  std::set<std::string> folders;
  for (const auto& [name, size] : listing)
    if (name.rfind(".tarvok-", 0) == 0) folders.insert(name.substr(0, name.find('/')));
  return folders;
}

// `listing` without what lies in the folders `gone`.
Listing Without(Listing listing, const std::set<std::string>& gone) {
  std::erase_if(listing, [&](const auto& item) {
    return gone.count(item.first.substr(0, item.first.find('/'))) != 0;
  });
  return listing;
}

// SIGKILL leaves the hidden staging folder; the next start removes it. A
// staging folder that a running program holds is left alone, and so is
// anything else of the same look that no record names.
TEST_F(BatchStop, NextStartRemovesWhatAKilledRunLeftAndNothingElse) {
  // Not made by a batch command: no record names it.
  WriteFile(work_ / ".tarvok-mine00/keep.txt", "mine");
  before_ = ListingOf(work_);
  // The next start: a batch command elsewhere that ends by itself.
  const fs::path elsewhere = scratch_.MakeFolder("elsewhere");
  const auto start_again = [&] {
    WriteFile(elsewhere / "small.tvk", PackedBytes({{"s.txt", "s"}}));
    const pid_t next = Start({"--extract-here", "small.tvk"}, elsewhere, cache_);
    int status = 0;
    ASSERT_EQ(::waitpid(next, &status, 0), next);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    fs::remove(elsewhere / "s.txt");
  };
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.label);
    const int status = RunUntilWriting(command, SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    const std::set<std::string> killed = StagingIn(Without(ListingOf(work_), {".tarvok-mine00"}));
    EXPECT_EQ(killed.size(), 1u) << "a killed run leaves its staging folder, and only that";

    // A run that is stopped while it writes, and so still holds its staging
    // folder.
    const pid_t held = Start(command.args, work_, cache_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!IsWriting(held, work_, work_ / command.source) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_EQ(::kill(held, SIGSTOP), 0);
    const Listing while_held = ListingOf(work_);

    start_again();
    // Only the killed run's staging folder is gone.
    EXPECT_EQ(ListingOf(work_), Without(while_held, killed));

    ::kill(held, SIGKILL);
    ::kill(held, SIGCONT);
    int held_status = 0;
    ::waitpid(held, &held_status, 0);
    // Its leftovers go at the next start too.
    start_again();
    EXPECT_EQ(ListingOf(work_), before_);
  }
}

}  // namespace
}  // namespace tarvok::testing
