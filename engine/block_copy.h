// Copying data between files in blocks, with the job's monitor served between
// them: the one copy loop of packing and of unpacking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/file_io.h"
#include "engine/packed_file.h"

namespace tarvok {

// Stops the job with EAbort when it has been cancelled.
void CheckCancel(const JobMonitor& monitor);

// Copies up to `n` bytes of `source` from `source_offset` to `target` at its
// position. A watched job is copied in blocks of 8 MiB, so that progress is
// reported and a cancel served that often; an unwatched one in blocks of
// 1 GiB. The cancel is checked before each block and `copied` is given each
// block's bytes after it. Returns the bytes copied, fewer than `n` only where
// the source ends. `lead` is written to the target before the data, in the
// same write where it can be (io::File::CopyFrom).
std::uint64_t CopyBlocks(io::File& source, std::uint64_t source_offset, io::File& target,
                         std::uint64_t n, const JobMonitor& monitor,
                         const std::function<void(std::size_t)>& copied,
                         std::string_view lead = {});

}  // namespace tarvok
