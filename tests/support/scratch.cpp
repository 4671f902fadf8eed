/*
 * Gives each test a folder of its own as the current folder, moves whole files in and out as byte
 * strings, and records what a listing reports. The constructor of ScratchFolder makes the folder,
 * opens it to all users and then enters it; the destructor leaves, restores the owner's rights and
 * deletes. The current folder belongs to the whole process, so scratch folders that overlap must
 * end in the reverse order of their making. PackedBytes builds the input by hand, WriteFile stores
 * it, and FolderContents returns a map that a test can compare in one step.
 */
#include "tests/support/scratch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tests/support/as_user.h"

namespace tarvok::testing {
namespace {

constexpr fs::perms kOpenToAll = fs::perms::all;

// Gives the owner every right below `path`, so that a folder a test made
// unwritable can still be removed when the tests do not run as root.
void OpenUp(const fs::path& path) {
  std::error_code ignored;
  // The rights come before the listing below, since a folder without read and search rights cannot
  // be walked.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  // symlink_status does not follow a link, so the walk never descends into a linked folder.
  if (!fs::is_directory(fs::symlink_status(path, ignored))) return;
  for (const auto& entry : fs::directory_iterator(path, ignored)) OpenUp(entry.path());
}

// A file's content, or a mark for one that this user may not read.
std::string ContentOrMark(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<unreadable>";
  // In one read: tests compare files of tens of mebibytes.
  std::ostringstream contents;
  // An empty file sets the failbit of `contents` here, but str() still returns the empty string.
  contents << in.rdbuf();
  return std::move(contents).str();
}

// Opens a folder to every user. A file system that keeps no modes (FAT)
// refuses the change, and its folders are open to everyone already.
void OpenToAll(const fs::path& folder) {
  std::error_code refused;
  fs::permissions(folder, kOpenToAll, refused);
  // A plain "permission denied" (EACCES) is not among the tolerated answers and throws.
  if (refused && refused != std::errc::function_not_supported &&
      refused != std::errc::operation_not_permitted && refused.value() != ENOSYS)
    throw fs::filesystem_error("cannot open the folder to every user", folder, refused);
}

}  // namespace

ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string tag = test ? std::string(test->name()) : "scratch";
  // Parameterized tests have names like "Name/0"; the slash would ask for a subfolder of a folder
  // that does not exist.
  for (char& c : tag)
    if (c == '/') c = '_';
  for (;;) {
    fs::path candidate = fs::temp_directory_path() /
                         ("tarvok-" + tag + "-" + std::to_string(ProcessId()) + "-" +
                          std::to_string(counter++) + "-" + std::to_string(random() % 100000));
    // False means that the folder exists already, and the loop tries another name; a real error
    // throws, so it cannot loop forever.
    if (fs::create_directory(candidate)) {
      path_ = fs::canonical(candidate);
      break;
    }
  }
  // The mode given at creation is cut by the umask (0777 becomes 0755 under 022), so it is set
  // again here.
  OpenToAll(path_);
  old_cwd_ = fs::current_path();
  fs::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Leaves first: Windows does not remove a process's current folder.
  fs::current_path(old_cwd_, ignored);
  OpenUp(path_);
  fs::remove_all(path_, ignored);
}

fs::path ScratchFolder::MakeFolder(const std::string& name) const {
  const fs::path folder = path_ / name;
  fs::create_directories(folder);
  // Only the last folder is opened: for "a/b", a newly made "a" keeps its default mode.
  OpenToAll(folder);
  return folder;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also sees a write that fails late, as on a full
  // disk.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Not fatal: the test goes on with an empty string.
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  // In one read: tests compare files of tens of mebibytes.
  std::ostringstream contents;
  contents << in.rdbuf();
  return std::move(contents).str();
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory())
      contents[name + "/"] = "";
    else
      contents[name] = ContentOrMark(entry.path());
  }
  return contents;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

std::string PatternBytes(std::size_t n, unsigned seed) {
  // The standard fixes this generator's sequence, so a seed gives the same bytes on every
  // platform.
  std::mt19937 generator(seed);
  std::string bytes(n, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator());
  return bytes;
}

// The count and each header length take one byte, so both must stay within 255. One entry
// {"a.txt", "abc"} has the 7-byte header `a.txt\3` and gives 1, 7, the header and "abc": 12 bytes.
std::string PackedBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string front(1, static_cast<char>(entries.size()));
  std::string body;
  for (const auto& [name, data] : entries) {
    const std::string header = name + "\\" + std::to_string(data.size());
    front += static_cast<char>(header.size());
    body += header + data;
  }
  return front + body;
}

void RecordingListener::ReportEntryCount(std::uint8_t count) {
  events.push_back("count " + std::to_string(count));
}

void RecordingListener::ReportEntryName(const std::string& name) {
  events.push_back("name " + name);
  names.push_back(name);
}

void RecordingListener::ReportListingFinished(std::uint8_t count) {
  events.push_back("finished " + std::to_string(count));
  finished_count = count;
}

}  // namespace tarvok::testing
