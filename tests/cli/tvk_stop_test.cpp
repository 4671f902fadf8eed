// tvk stopped from outside while it copies a large file: by SIGTERM, SIGINT
// or SIGHUP, or by the file size limit. Nothing unfinished may stay, and an
// old target keeps its content.
#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/as_user.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

// A packed file that create may replace: it stays as it was.
const std::string kOldPacked = PackedBytes({{"old", "old content"}});

using Files = std::map<std::string, std::string>;

// The largest entry the format holds; sparse, so that it costs no disk.
constexpr std::int64_t kHugeSize = 2147483647;

// Makes open and openat refuse O_TMPFILE as a file system without it does,
// for this process and the programs it runs. False where that cannot be done.
bool RefuseUnnamedFiles() {
#if defined(__x86_64__)
  // The flag bit that only O_TMPFILE sets (it includes O_DIRECTORY).
  constexpr unsigned kUnnamed = O_TMPFILE & ~O_DIRECTORY;
  constexpr unsigned kFlagsOffset = offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t);
  constexpr unsigned kOpenFlagsOffset = offsetof(seccomp_data, args) + 1 * sizeof(std::uint64_t);
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsOffset),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 4, 5),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kOpenFlagsOffset),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
#else
  return false;
#endif
}

pid_t Start(const std::vector<std::string>& args, bool refuse_unnamed_files) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    // Only what tvk opens itself is to be seen in its table.
    ::close_range(3, ~0U, 0);
    if (refuse_unnamed_files && !RefuseUnnamedFiles()) ::_exit(121);
    std::vector<char*> argv = {const_cast<char*>(TVK_PROGRAM)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(TVK_PROGRAM, argv.data());
    ::_exit(127);
  }
  return child;
}

// Whether the process has a regular file in `folder` open, other than
// `except`, that already holds a mebibyte: the large copy is under way.
bool IsWriting(pid_t pid, const fs::path& folder_path, const std::set<ino_t>& except) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool writing = false;
  while (const dirent* item = ::readdir(dir)) {
    const std::string link = folder + "/" + item->d_name;
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || std::string(target, static_cast<std::size_t>(length))
                               .rfind(folder_path.string() + "/", 0) != 0)
      continue;
    struct stat st {};
    if (::stat(link.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= (1 << 20) &&
        except.count(st.st_ino) == 0)
      writing = true;
  }
  ::closedir(dir);
  return writing;
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

struct Stop {
  const char* label;
  int signal_number;
  bool refuse_unnamed_files;  // the named temporary file instead
};

class TvkStop : public InScratchFolder, public ::testing::WithParamInterface<Stop> {
 protected:
  void SetUp() override {
    WriteFile("a.txt", "abc");
    WriteFile("old.tvk", kOldPacked);
    MakeSparse("huge.bin", kHugeSize);
    // The same data as an entry of a packed file, after a small one.
    const std::string huge_header = "huge\\" + std::to_string(kHugeSize);
    WriteFile("p.tvk",
              Bytes({2, 7, static_cast<int>(huge_header.size())}) + "a.txt\\3abc" + huge_header);
    MakeSparse("p.tvk", fs::file_size("p.tvk") + kHugeSize);
    scratch_.MakeFolder("out");
    before_ = Listing(scratch_.path());
  }

  static void MakeSparse(const fs::path& path, std::int64_t size) {
    if (!fs::exists(path)) WriteFile(path, "");
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
  }

  // Names and sizes, hidden files included.
  static std::map<std::string, std::uintmax_t> Listing(const fs::path& folder) {
    std::map<std::string, std::uintmax_t> listing;
    for (const auto& item : fs::recursive_directory_iterator(folder))
      listing[fs::relative(item.path(), folder).string()] =
          item.is_regular_file() ? item.file_size() : 0;
    return listing;
  }

  // Runs tvk, stops it once it writes data, and checks how it ended.
  void RunAndStop(const std::vector<std::string>& args, const std::set<ino_t>& sources) {
    const Stop& stop = GetParam();
    const pid_t child = Start(args, stop.refuse_unnamed_files);
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        ADD_FAILURE() << "tvk ended before it was stopped, status " << status;
        return;
      }
      seen = IsWriting(child, scratch_.path(), sources);
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(seen) << "tvk never started writing";
    ::kill(child, stop.signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), stop.signal_number);
    }
  }

  std::map<std::string, std::uintmax_t> before_;
};

TEST_P(TvkStop, CreateLeavesNoTemporaryFile) {
  const std::set<ino_t> sources = {InodeOf("a.txt"), InodeOf("huge.bin"), InodeOf("old.tvk")};
  for (const char* target : {"old.tvk", "new.tvk"}) {
    SCOPED_TRACE(target);
    RunAndStop({"create", target, "a.txt", "huge.bin"}, sources);
    EXPECT_EQ(Listing(scratch_.path()), before_);
    EXPECT_EQ(ReadFile("old.tvk"), kOldPacked);
  }
}

TEST_P(TvkStop, ExtractRemovesTheEntryBeingWritten) {
  RunAndStop({"extract", "-C", "out", "p.tvk"}, {InodeOf("p.tvk")});
  auto expected = before_;
  expected["out/a.txt"] = 3;
  EXPECT_EQ(Listing(scratch_.path()), expected);
  fs::remove(scratch_ / "out/a.txt");
  RunAndStop({"extract", "-C", "out", "p.tvk", "2"}, {InodeOf("p.tvk")});
  EXPECT_EQ(Listing(scratch_.path()), before_);
}

const Stop kStops[] = {
    {"Term", SIGTERM, false},     {"Int", SIGINT, false},     {"Hup", SIGHUP, false},
    {"TermNamed", SIGTERM, true}, {"IntNamed", SIGINT, true}, {"HupNamed", SIGHUP, true},
};

INSTANTIATE_TEST_SUITE_P(Signals, TvkStop, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                           return std::string(info.param.label);
                         });

class TvkSizeLimit : public InScratchFolder {};

// The data goes out in plain writes, and the one that crosses the file size
// limit is cut short with no error: "Disk full", as for every write that
// stores fewer bytes than asked.
TEST_F(TvkSizeLimit, FailsNamingTheTargetAndLeavesItAsItWas) {
  WriteFile("big.bin", PatternBytes(100000, 9));
  WriteFile("old.tvk", kOldPacked);
  const auto before = FolderContents(scratch_.path());
  for (const char* target : {"old.tvk", "new.tvk"}) {
    SCOPED_TRACE(target);
    // 8 blocks of 512 or 1024 bytes: the front fits, the data does not.
    const ProgramResult result = RunProgram(
        "/bin/sh", {"-c", std::string("ulimit -f 8 && exec \"$0\" create ") + target + " big.bin",
                    TVK_PROGRAM});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, std::string("tvk: ") + target + ": Disk full.\n");
    EXPECT_EQ(FolderContents(scratch_.path()), before);
  }
}

}  // namespace
}  // namespace tarvok::testing
