// The machinery by which the fault tests make the system fail under the
// engine: work run in a child process with fewer rights or handles, a small
// disk, FIFOs and sparse files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarvok::fault {

// How work run in a child process ended.
struct ChildEnding {
  bool finished = false;  // the work returned
  std::string kind;       // the class of the exception that ended it, when one did
  std::string message;
  long peak_rss_kib = 0;  // the child's largest resident size
};

struct ChildLimits {
  int uid = -1;           // run as this user and group, when not -1
  int free_handles = -1;  // leave exactly this many file handles free, when not -1
};

// Runs `work` in a forked child under the limits and reports how it ended.
ChildEnding RunInChild(const std::function<void()>& work, const ChildLimits& limits = {});

// Mounts a tmpfs of `size` (as "1m") on the existing `folder`. Returns the
// system's reason when that is impossible (no right to mount), else "".
std::string MountSmallDisk(const std::string& folder, const std::string& size);
void Unmount(const std::string& folder);

void MakeFifo(const std::string& path);
// A file of `size` bytes that takes no disk space but for what is written in.
void MakeSparse(const std::string& path, std::uint64_t size);
// Writes `bytes` at `offset` into an existing file.
void WriteAt(const std::string& path, std::uint64_t offset, const std::string& bytes);
// `n` bytes of an existing file from `offset`.
std::string ReadAt(const std::string& path, std::uint64_t offset, std::size_t n);

}  // namespace tarvok::fault
