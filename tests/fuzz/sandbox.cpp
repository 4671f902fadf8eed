/*
 * Gives each engine call a throwaway folder and afterwards checks what the call left on disk.
 * Begin stores the input and moves the process into the run folder; End compares the root, the
 * input and the run folder with what was set up, hands back the files and undoes the move. The two
 * must be called in pairs, one run at a time, since the paths and the current directory are shared
 * by the whole process.
 */
#include "tests/fuzz/sandbox.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace tarvok::fuzz {
namespace {

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

Sandbox& Sandbox::Get() {
  static Sandbox sandbox;
  return sandbox;
}

Sandbox::Sandbox() {
  std::random_device random;
  for (;;) {
    // create_directory returns false for a folder that already exists, so another number is drawn
    // and two processes do not share a root.
    root_ = fs::temp_directory_path() / ("tarvok-fuzz-" + std::to_string(random()));
    if (fs::create_directory(root_)) break;
  }
  packed_ = root_ / "input.tvk";
  run_ = root_ / "run";
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void Sandbox::Begin(const std::string& packed) {
  packed_bytes_ = packed;
  std::ofstream(packed_, std::ios::binary | std::ios::trunc) << packed;
  fs::create_directory(run_);
  home_ = fs::current_path();
  fs::current_path(run_);
}

std::string Sandbox::End(std::map<std::string, std::string>& files) {
  std::string broken;
  if (fs::current_path() != run_) broken += "the current directory moved; ";
  for (const auto& item : fs::directory_iterator(root_)) {
    if (item.path() != packed_ && item.path() != run_)
      broken += "a file was written outside the run folder: " + item.path().string() + "; ";
  }
  if (ReadWhole(packed_) != packed_bytes_) broken += "the packed file changed; ";
  for (const auto& item : fs::directory_iterator(run_)) {
    // In UTF-8, the program's form of names, on every platform.
    const std::u8string utf8 = item.path().filename().u8string();
    const std::string name(utf8.begin(), utf8.end());
    // symlink_status looks at the link itself, so a link to a regular file is reported, not
    // followed.
    if (!fs::is_regular_file(fs::symlink_status(item.path()))) {
      broken += "something other than a file was made: " + name + "; ";
      continue;
    }
    if (fs::file_size(item.path()) > packed_bytes_.size())
      broken += "a file larger than the packed file was written: " + name + "; ";
    files[name] = ReadWhole(item.path());
  }
  // Back where the caller was: libFuzzer reads and writes by relative paths.
  fs::current_path(home_);
  // This must follow the move back, as Windows does not remove a process's current directory. The
  // next Begin relies on the folder being gone to start empty.
  fs::remove_all(run_);
  return broken;
}

int Sandbox::OpenFileCount() {
#ifdef _WIN32
  DWORD handles = 0;
  return ::GetProcessHandleCount(::GetCurrentProcess(), &handles) ? static_cast<int>(handles) : -1;
#else
  std::error_code error;
  fs::directory_iterator it("/proc/self/fd", error);
  if (error) return -1;
  int count = 0;
  // The iterator's own descriptor is counted too. It is there in every count, so it cancels out
  // when two counts are compared.
  for (; it != fs::directory_iterator(); ++it) ++count;
  return count;
#endif
}

}  // namespace tarvok::fuzz
