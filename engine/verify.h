// Checking a packed file whole: every entry read through, and nothing after
// the last one. The readers of packed_file.h stop after the last entry they
// need and pass over whatever follows it; this is the reader that does not.
#pragma once

#include <cstdint>
#include <string>

#include "engine/packed_file.h"

namespace tarvok {

namespace io {
class File;
}

// What a check found in a packed file that is whole.
struct CheckedPackedFile {
  std::uint8_t count = 0;
  std::uint64_t size = 0;  // bytes, the last entry's last byte included
};

// How a check passes the entries' data: read through, so that every byte is
// known to be there and readable, or sought past (files only; a stream is
// always read), which shows the layout alone.
enum class DataCheck { kRead, kSeek };

// Reads the packed file from its first byte to its end and raises the first
// damage found: ERefused naming the packed file, with the reading failure as
// its cause, for the table of header lengths or for entry K by its position
// and name ("Entry 2 'b.txt' is damaged: Read beyond end of file"), or for
// bytes after the last entry, which is also how a file that is no packed
// file shows. Negative sizes and size texts that do not convert are damage.
CheckedPackedFile CheckPackedFile(const std::string& packed_path, const JobMonitor& monitor = {},
                                  DataCheck data = DataCheck::kRead);
CheckedPackedFile CheckPackedFile(io::File& source, const JobMonitor& monitor = {});

}  // namespace tarvok
