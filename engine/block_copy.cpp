/*
 * Copies in a loop that ends at the count or at the first short block, passing each block's size
 * to the caller.
 */
#include "engine/block_copy.h"

#include <algorithm>

namespace tarvok {

void CheckCancel(const JobMonitor& monitor) {
  if (monitor.cancelled && monitor.cancelled()) throw EAbort();
}

std::uint64_t CopyBlocks(io::File& source, std::uint64_t source_offset, io::File& target,
                         std::uint64_t n, const JobMonitor& monitor,
                         const std::function<void(std::size_t)>& copied, std::string_view lead) {
  const bool observed = monitor.report || monitor.cancelled;
  const std::size_t block = observed ? std::size_t{8} << 20 : std::size_t{1} << 30;
  std::uint64_t done = 0;
  while (done < n) {
    CheckCancel(monitor);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, block));
    const std::size_t got = target.CopyFrom(source, source_offset + done, want, lead);
    // CopyFrom writes the lead even when the source gives nothing, so it is dropped after the
    // first block; otherwise later blocks and the final WriteAll would write it again.
    lead = {};
    done += got;
    copied(got);
    if (got < want) break;
  }
  // Nothing to copy: the lead alone.
  target.WriteAll(lead.data(), lead.size());
  return done;
}

}  // namespace tarvok
