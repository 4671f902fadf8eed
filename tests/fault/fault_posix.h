// The machinery by which the fault tests make the system fail under the
// engine: a small disk, FIFOs and sparse files, and work run in a child
// process with fewer rights or handles.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/as_user.h"

namespace tarvok::fault {

// Work is run in a child process by the runner of the tests' support library.
using testing::ChildEnding;
using testing::ChildLimits;
using testing::RunInChild;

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
