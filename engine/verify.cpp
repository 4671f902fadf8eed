// Reading a packed file through to its last byte, trusting none of them.
#include "engine/verify.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "engine/block_copy.h"
#include "engine/file_io.h"

namespace tarvok {
namespace {

// Of a name longer than any entry header can hold, this much is shown.
constexpr std::size_t kShownNameLimit = 300;
// Read size of the buffer: 1 << 20 is 1,048,576 bytes.
constexpr std::size_t kBlock = 1 << 20;

[[noreturn]] void RaiseBeyondEnd(const std::string& path) {
  throw EInOutError("Read beyond end of file", 0, path);
}

// The packed file read on, block by block, with its position kept.
class Source {
 public:
  // Seeking takes effect only for a file that is not a stream. For a stream `size_` stays 0, and
  // the progress reports carry that 0 as the total.
  Source(io::File& file, bool seek_data, const JobMonitor& monitor)
      : file_(file),
        seekable_(!file.IsStream()),
        seek_data_(seek_data && seekable_),
        size_(seekable_ ? file.Size() : 0),
        monitor_(monitor) {}

  std::uint64_t position() const { return position_; }

  // The next byte, or nothing at the end.
  std::optional<unsigned char> Next() {
    if (next_ == end_ && !Fill()) return std::nullopt;
    ++position_;
    return static_cast<unsigned char>(buffer_[next_++]);
  }

  // For bytes the layout demands: the end of the file is an exception here, where Next() returns
  // nothing.
  unsigned char Byte() {
    const std::optional<unsigned char> byte = Next();
    if (!byte) RaiseBeyondEnd(file_.path());
    return *byte;
  }

  // Moves past up to `n` bytes; returns how many there were.
  std::uint64_t Pass(std::uint64_t n, const std::string& entry) {
    std::uint64_t passed = 0;
    while (passed < n) {
      CheckCancel(monitor_);
      // Buffered bytes are used up before any seek. With n = 100 and 30 bytes left in the buffer,
      // the first round takes 30 and the second seeks over 70.
      if (next_ == end_) {
        if (seek_data_) {
          // The comparison keeps the unsigned subtraction from wrapping when `position_` has
          // reached or gone beyond the size taken at construction.
          const std::uint64_t there = size_ > position_ ? size_ - position_ : 0;
          const std::uint64_t step = std::min(n - passed, there);
          position_ += step;
          passed += step;
          // The buffer is empty at this point, so the next Fill() reads from the new place and
          // `position_` still matches the file.
          file_.Seek(position_);
          return passed;
        }
        if (!Fill()) return passed;
      }
      const std::size_t step =
          static_cast<std::size_t>(std::min<std::uint64_t>(n - passed, end_ - next_));
      next_ += step;
      position_ += step;
      passed += step;
      if (monitor_.report) monitor_.report(entry, position_, size_);
    }
    return passed;
  }

 private:
  bool Fill() {
    if (buffer_.empty()) buffer_.resize(kBlock);
    next_ = 0;
    end_ = file_.ReadSome(buffer_.data(), buffer_.size());
    return end_ > 0;
  }

  io::File& file_;
  bool seekable_;
  bool seek_data_;
  std::uint64_t size_;
  const JobMonitor& monitor_;
  std::vector<char> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::uint64_t position_ = 0;
};

// `length` counts the whole name and `name` holds its kept start, so they differ only when the
// name was cut: 300 bytes kept of 5000 gain the dots.
std::string Shown(const std::string& name, std::uint64_t length) {
  return length > name.size() ? name + "..." : name;
}

std::string EntryText(int position, const std::optional<std::string>& name) {
  std::string text = "Entry " + std::to_string(position);
  if (name) text += " '" + *name + "'";
  return text;
}

CheckedPackedFile Check(Source& source, const std::string& path) {
  CheckedPackedFile checked;
  std::vector<std::uint8_t> header_lengths;
  try {
    checked.count = source.Byte();
    for (int k = 0; k < checked.count; ++k) header_lengths.push_back(source.Byte());
  } catch (const EInOutError& cause) {
    // Byte() throws before the position advances, so position 0 means that not even the count
    // could be read.
    ThrowWithCause(ERefused(source.position() == 0 ? "The file is empty: it holds no entry count"
                                                   : "The table of header lengths is damaged",
                            path),
                   cause);
  }
  std::string last;
  for (int k = 1; k <= checked.count; ++k) {
    // Declared outside the try so that the handler can name the entry. Until the separator is
    // found it stays unset, and the message gives the position alone.
    std::optional<std::string> name;
    try {
      std::string kept;
      std::uint64_t length = 0;
      // Only the end of the file bounds this loop, but the kept text is capped, so a missing
      // separator does not fill memory.
      for (unsigned char c; (c = source.Byte()) != static_cast<unsigned char>(kSeparator);) {
        if (kept.size() < kShownNameLimit) kept += static_cast<char>(c);
        ++length;
      }
      name = Shown(kept, length);
      const std::uint8_t header_length = header_lengths[k - 1];
      std::string size_text;
      // The header length covers name, separator and size text. For "b.txt" with length 9, i runs
      // from 6 to 8 and three size characters are read.
      for (std::uint64_t i = length + 1; i < header_length; ++i)
        size_text += static_cast<char>(source.Byte());
      const std::int32_t size = ConvertSizeText(size_text);
      if (size < 0) throw ERefused("Its size is negative: " + std::to_string(size), path);
      // Converted only after the sign check, since a negative size would turn into a huge unsigned
      // one.
      const std::uint64_t wanted = static_cast<std::uint64_t>(size);
      if (source.Pass(wanted, *name) < wanted) RaiseBeyondEnd(path);
    } catch (const EAbort&) {
      // Passed on unwrapped, ahead of the general handler, so that an abort is not reported as a
      // damaged entry.
      throw;
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory();
    } catch (const Exception& cause) {
      ThrowWithCause(ERefused(EntryText(k, name) + " is damaged", path), cause);
    }
    last = *name;
  }
  // Taken before the next Pass(), which moves the position on to the end.
  checked.size = source.position();
  const std::uint64_t after = source.Pass(UINT64_MAX, {});
  if (after > 0) {
    std::string text = std::to_string(after) + (after == 1 ? " byte follows " : " bytes follow ");
    text += checked.count == 0
                ? "the entry count of 0"
                : "the last entry (" + std::to_string(checked.count) + " '" + last + "')";
    text += ", which ends at byte " + std::to_string(checked.size);
    throw ERefused(text, path);
  }
  return checked;
}

}  // namespace

CheckedPackedFile CheckPackedFile(const std::string& packed_path, const JobMonitor& monitor,
                                  DataCheck data) {
  io::File file = io::File::OpenRead(packed_path);
  Source source(file, data == DataCheck::kSeek, monitor);
  const CheckedPackedFile checked = Check(source, packed_path);
  file.Close();
  return checked;
}

// Always reads the data. The file is neither rewound nor closed here, so the caller hands it over
// at its first byte and keeps ownership.
CheckedPackedFile CheckPackedFile(io::File& source_file, const JobMonitor& monitor) {
  Source source(source_file, false, monitor);
  return Check(source, source_file.path());
}

}  // namespace tarvok
