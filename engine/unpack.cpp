// Reading a packed file front to back: listing it and unpacking entries.
//
// The reader never trusts a byte of the packed file. From a file, data that
// is not wanted is skipped by seeking, and a packed file cut short is found by
// its length, with the failure raised where a byte-by-byte reader would have
// met it. A stream is only ever read on: skipped data is read and dropped, and
// its end is found when it is met.
#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/block_copy.h"
#include "engine/file_io.h"
#include "engine/packed_file.h"
#include "engine/path_rules.h"
#include "engine/stored_names.h"

namespace tarvok {
namespace {

// Names longer than this cannot belong to a valid entry header (255 bytes at
// most); beyond it a name is still scanned for its separator but no longer
// kept, so that a hostile file cannot fill the memory with one name. The same
// holds for its output name, which is carried on its own, so that a name of
// any length still gives the output name it ends in.
constexpr std::size_t kNameKeepLimit = 64 * 1024;

// An entry name as read from the packed file.
struct EntryName {
  std::string kept;               // its first bytes, kNameKeepLimit at most
  std::uint64_t length = 0;       // the bytes of the whole name
  std::string output;             // the output name's first bytes, kNameKeepLimit at most
  bool output_holds_nul = false;  // also where the output name is not kept
};

[[noreturn]] void RaiseBeyondEnd(const std::string& path) {
  throw EInOutError("Read beyond end of file", 0, path);
}

// Buffered reading of the packed file's headers, with the logical position
// kept so that data can be skipped or copied straight from a file. A stream's
// size is unknown; its progress reports give a total of 0.
class Reader {
 public:
  Reader(const std::string& path, const JobMonitor& monitor)
      : owned_(io::File::OpenRead(path)),
        file_(owned_),
        seekable_(true),
        size_(file_.Size()),
        monitor_(monitor) {}
  Reader(io::File& stream, const JobMonitor& monitor)
      : file_(stream), seekable_(false), size_(0), monitor_(monitor) {}

  io::File& file() { return file_; }
  const std::string& path() const { return file_.path(); }
  // Whether the bytes that remain are known ahead (a file) or only once the
  // end is met (a stream).
  bool knows_remaining() const { return seekable_; }
  std::uint64_t remaining() const { return size_ > position_ ? size_ - position_ : 0; }

  unsigned char ReadByte() {
    if (next_ == end_) Fill();
    ++position_;
    return static_cast<unsigned char>(buffer_[next_++]);
  }

  std::string ReadBytes(std::size_t n) {
    std::string bytes;
    bytes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(ReadByte());
    return bytes;
  }

  // The bytes before the next separator; the separator is consumed.
  EntryName ReadName() {
    EntryName name;
    for (;;) {
      const char c = static_cast<char>(ReadByte());
      if (c == kSeparator) return name;
      ++name.length;
      if (name.kept.size() < kNameKeepLimit) name.kept += c;
      if (path_rules::EndsFolderPart(c)) {
        name.output.clear();
        name.output_holds_nul = false;
      } else {
        if (name.output.size() < kNameKeepLimit) name.output += c;
        if (c == '\0') name.output_holds_nul = true;
      }
    }
  }

  // Moves past `n` data bytes; fails when fewer remain, having moved nowhere
  // in a file.
  void Skip(std::uint64_t n) {
    if (seekable_) {
      if (n > remaining()) RaiseBeyondEnd(file_.path());
      Advance(n);
      return;
    }
    while (n > 0) {
      if (next_ == end_) Fill();
      const std::size_t dropped =
          static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - next_));
      Advance(dropped);
      n -= dropped;
    }
  }

  // Copies up to `n` data bytes to `out`, in blocks; returns the bytes copied,
  // fewer than `n` only where the packed file ends.
  std::uint64_t CopyTo(io::File& out, std::uint64_t n, const std::string& entry) {
    std::uint64_t copied = 0;
    CheckCancel(monitor_);
    // Whatever the header buffer already holds goes first.
    const std::size_t buffered = static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - next_));
    if (buffered > 0) {
      out.WriteAll(buffer_.data() + next_, buffered);
      next_ += buffered;
      position_ += buffered;
      copied = buffered;
      Report(entry);
    }
    if (!seekable_) return copied < n ? copied + CopyStreamTo(out, n - copied, entry) : copied;
    const auto moved = [&](std::size_t got) {
      Advance(got);
      Report(entry);
    };
    return copied + CopyBlocks(file_, position_, out, n - copied, monitor_, moved);
  }

  void Report(const std::string& entry) {
    if (monitor_.report) monitor_.report(entry, position_, size_);
  }

  // The work is done: all of the total.
  void ReportFinished() {
    if (monitor_.report) monitor_.report({}, seekable_ ? size_ : position_, seekable_ ? size_ : 0);
  }

  // A stream is the caller's to close.
  void Close() {
    if (seekable_) file_.Close();
  }

 private:
  void Fill() {
    if (buffer_.empty()) buffer_.resize(64 * 1024);
    if (seekable_ && file_offset_ != position_) file_.Seek(position_);
    const std::size_t got = file_.ReadSome(buffer_.data(), buffer_.size());
    if (got == 0) RaiseBeyondEnd(file_.path());
    file_offset_ = position_ + got;
    next_ = 0;
    end_ = got;
  }

  // The data of a stream moves on as the stream gives it, in steps of 1 MiB
  // at most; the header buffer holds nothing then.
  std::uint64_t CopyStreamTo(io::File& out, std::uint64_t n, const std::string& entry) {
    std::uint64_t copied = 0;
    while (copied < n) {
      CheckCancel(monitor_);
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(n - copied, 1 << 20));
      const std::size_t got = out.MoveFromStream(file_, want);
      if (got == 0) break;
      position_ += got;
      file_offset_ = position_;
      copied += got;
      Report(entry);
    }
    next_ = end_ = 0;
    return copied;
  }

  // Moves the logical position forward, dropping buffered bytes as needed.
  void Advance(std::uint64_t n) {
    const std::uint64_t in_buffer = end_ - next_;
    next_ = n <= in_buffer ? next_ + static_cast<std::size_t>(n) : end_;
    position_ += n;
  }

  io::File owned_;
  io::File& file_;
  bool seekable_;
  std::uint64_t size_;
  const JobMonitor& monitor_;
  std::vector<char> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t file_offset_ = 0;
};

struct Front {
  std::uint8_t count = 0;
  std::vector<std::uint8_t> header_lengths;
};

Front ReadFront(Reader& reader, ListingListener* listener) {
  Front front;
  front.count = reader.ReadByte();
  if (listener) listener->ReportEntryCount(front.count);
  front.header_lengths.reserve(front.count);
  for (int k = 0; k < front.count; ++k) front.header_lengths.push_back(reader.ReadByte());
  return front;
}

// The size text that the header length assigns to a name of this length.
std::string ReadSizeText(Reader& reader, std::uint8_t header_length, std::uint64_t name_length) {
  if (name_length + 1 >= header_length) return {};
  return reader.ReadBytes(static_cast<std::size_t>(header_length - name_length - 1));
}

struct Header {
  EntryName name;
  std::int32_t size = 0;
};

// Reads an entry's header by its header length: the name, then the size text
// that the length leaves for it, converted. `named` is given the name before
// the size text is read, so that what is done for the name (reporting it,
// creating the output file) stands when the size text fails.
template <typename Named>
Header ReadHeader(Reader& reader, std::uint8_t header_length, Named&& named) {
  Header header;
  header.name = reader.ReadName();
  named(header.name);
  header.size = ConvertSizeText(ReadSizeText(reader, header_length, header.name.length));
  return header;
}

// The output files of one run in one folder: which files its entries made,
// so that no entry lands on a file that an earlier one made, and what becomes
// of a file that stood at a name before.
class RunNames {
 public:
  RunNames(const io::Folder& folder, ExistingOutput existing, const JobMonitor& monitor,
           std::string packed_id)
      : folder_(folder), existing_(existing), monitor_(monitor), packed_id_(std::move(packed_id)) {}

  const io::Folder& folder() const { return folder_; }
  ExistingOutput existing() const { return existing_; }
  const JobMonitor& monitor() const { return monitor_; }
  const std::string& packed_id() const { return packed_id_; }

  // Whether the file `standing` (its identity, empty where unknown) now at
  // `name` is one that this run made: by that name, or by its identity where
  // the file system takes the name for another one's (case, folding).
  bool MadeHere(const std::string& name, const std::string& standing) const {
    for (const auto& [made_name, made_id] : made_)
      if (made_name == name || (!standing.empty() && made_id == standing)) return true;
    // Where identities do not tell, a file found only through another
    // spelling may be one of the run's: it is kept.
    return !made_.empty() && !folder_.ListsAsSpelled(name);
  }
  void Made(std::string name, std::string identity) {
    made_.emplace_back(std::move(name), std::move(identity));
  }

 private:
  const io::Folder& folder_;
  ExistingOutput existing_;
  const JobMonitor& monitor_;
  std::string packed_id_;
  std::vector<std::pair<std::string, std::string>> made_;
};

// How an output file comes by its name.
enum class Naming {
  kReplace,      // takes its own name, replacing a file there
  kOwnOrFree,    // its own name where free, else the first free one after it
  kOwnOrRefuse,  // its own name where free, else the entry is refused
  kFree,         // the first free name after its own, which is taken
  kSkip,         // not written: the file at its name stays
};

[[noreturn]] void RefuseExisting(const io::Folder& folder, const std::string& name) {
  throw ERefused("The file exists and is kept: nothing is unpacked over it", folder.PathOf(name));
}

// The name the entry is written under where nothing meets it: its output
// name, as OutputNameOf gives it, from the whole name where that was kept.
std::string OutputNameFor(const EntryName& entry) {
  const bool whole = entry.length == entry.kept.size();
  return OutputNameOf(whole ? entry.kept : entry.output);
}

// The name the entry stands for, as its users saw it: the stored name read
// as text, after its last folder separator. Where an entry is written under
// another name than this, the monitor is told.
std::string OwnNameOf(const EntryName& entry) {
  const bool whole = entry.length == entry.kept.size();
  const std::string own = stored_names::Decoded(whole ? entry.kept : entry.output);
  return own.substr(path_rules::OutputNameStart(own));
}

// Checks that the entry names a file of its own other than the packed file,
// and how it is to be named under `name`: a file of the run at the name makes
// it take a free name, and one that was there before is dealt with as the
// run says.
Naming NamingOf(const RunNames& run, const EntryName& entry, const std::string& name,
                bool& replacing) {
  const io::Folder& folder = run.folder();
  replacing = false;
  // Where the output name was too long to keep, a NUL byte beyond what was
  // kept still counts.
  if (path_rules::IsReservedOutputName(name) ||
      (!entry.output.empty() && entry.output_holds_nul && entry.output.size() >= kNameKeepLimit))
    throw ERefused("The entry '" + entry.kept + "' names no file that can be unpacked",
                   folder.PathOf(name));
  if (folder.IsFree(name)) {
    return run.existing() == ExistingOutput::kReplace    ? Naming::kReplace
           : run.existing() == ExistingOutput::kKeepBoth ? Naming::kOwnOrFree
                                                         : Naming::kOwnOrRefuse;
  }
  const std::string standing = folder.IdentityOf(name);
  if (run.MadeHere(name, standing)) return Naming::kFree;
  switch (run.existing()) {
    case ExistingOutput::kKeepBoth:
      return Naming::kOwnOrFree;
    case ExistingOutput::kRefuse:
      if (!standing.empty()) RefuseExisting(folder, name);
      // Where nothing can be told of it, the claim decides.
      return Naming::kOwnOrRefuse;
    case ExistingOutput::kSkip:
      return Naming::kSkip;
    case ExistingOutput::kReplace:
      break;
  }
  if (standing == run.packed_id())
    throw ERefused("The entry '" + entry.kept + "' would overwrite the packed file itself",
                   folder.PathOf(name));
  // The user may be asked what becomes of a file that stood there before.
  const JobMonitor& monitor = run.monitor();
  const ExistingOutput choice = monitor.existing ? monitor.existing(entry.kept, folder.PathOf(name))
                                                 : ExistingOutput::kReplace;
  if (choice == ExistingOutput::kSkip) return Naming::kSkip;
  if (choice == ExistingOutput::kKeepBoth) return Naming::kFree;
  if (choice == ExistingOutput::kRefuse) RefuseExisting(folder, name);
  folder.CheckReplaceable(name);
  replacing = !standing.empty();
  return Naming::kReplace;
}

// An output file being written: a new file, never the one at its name, which
// may be a link to a file elsewhere or, through a path that hides it, the
// packed file itself. It takes the name when it is closed, and also when the
// work stops on a failure, holding what was written by then; cancelled or
// stopped by a signal, it is dropped and the name stays as it was.
class Output {
 public:
  Output(RunNames& run, const EntryName& entry, std::string name, Naming naming, bool replacing)
      : run_(run),
        entry_(entry.kept),
        own_(OwnNameOf(entry)),
        name_(std::move(name)),
        replacing_(replacing),
        naming_(naming),
        file_(run.folder(), name_) {
    // A file's content from a packed file never takes on the old file's
    // set-user-ID or set-group-ID bits.
    if (replacing_) file_.KeepAttributesOfTarget(/*with_special_bits=*/false);
  }
  ~Output() {
    if (settled_) return;
    try {
      Name();
    } catch (...) {
      // The failure that ended the work is the one reported.
    }
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  io::File& file() { return file_.file(); }
  void Close() {
    settled_ = true;
    Name();
  }
  void Drop() { settled_ = true; }

 private:
  void Name() {
    const std::string identity = file_.file().Identity();
    const std::string name = naming_ == Naming::kReplace ? ReplaceAtOwnName() : ClaimFreeName();
    run_.Made(name, identity);
    if (name != own_ && run_.monitor().renamed) run_.monitor().renamed(entry_, name);
  }

  std::string ReplaceAtOwnName() {
    file_.CommitAsItIs();
    return name_;
  }

  // The own name, or the first free one after it, each claimed without
  // replacing anything: the search ends at a free name, at a failure other
  // than a name taken, where even a shortened name cannot be had, or when the
  // work is cancelled.
  std::string ClaimFreeName() {
    const io::Folder& folder = run_.folder();
    std::size_t limit = folder.NameLimit();
    for (unsigned long number = naming_ == Naming::kFree ? 2 : 1;; ++number) {
      CheckCancel(run_.monitor());
      const std::string candidate = path_rules::NumberedName(name_, number, limit);
      if (candidate.empty())
        throw ERefused("The entry '" + entry_ + "' cannot be given a free name short enough for " +
                           "the file system (" + std::to_string(limit) + " bytes)",
                       folder.PathOf(name_));
      switch (file_.ClaimNameAsItIs(candidate)) {
        case io::Replacement::Claim::kClaimed:
          return candidate;
        case io::Replacement::Claim::kTooLong:
          // The same number again, shorter.
          limit = candidate.size() - 1;
          --number;
          break;
        case io::Replacement::Claim::kTaken:
          if (number == 1 && naming_ == Naming::kOwnOrRefuse &&
              !run_.MadeHere(candidate, folder.IdentityOf(candidate)))
            RefuseExisting(folder, candidate);
          break;
      }
    }
  }

  RunNames& run_;
  std::string entry_;
  std::string own_;
  std::string name_;
  bool replacing_ = false;
  Naming naming_;
  io::Replacement file_;
  bool settled_ = false;
};

// Makes the entry's output file in `out`, unless the entry is skipped.
void OpenOutput(std::optional<Output>& out, RunNames& run, const EntryName& entry) {
  std::string name = OutputNameFor(entry);
  bool replacing = false;
  const Naming naming = NamingOf(run, entry, name, replacing);
  if (naming != Naming::kSkip) out.emplace(run, entry, std::move(name), naming, replacing);
}

template <typename Routine>
void GuardMemory(Routine&& routine) {
  try {
    routine();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

}  // namespace

std::string OutputNameOf(const std::string& entry_name) {
  const std::string name = stored_names::Decoded(entry_name);
  return path_rules::SafeOutputName(name.substr(path_rules::OutputNameStart(name)));
}

namespace {

void ListEntries(Reader& reader, ListingListener& listener, const JobMonitor& monitor) {
  const Front front = ReadFront(reader, &listener);
  for (int k = 0; k < front.count; ++k) {
    const Header header = ReadHeader(reader, front.header_lengths[k], [&](const EntryName& name) {
      listener.ReportEntryName(name.kept);
    });
    if (header.size < 0) io::RaiseRefusedRead(reader.path());
    listener.ReportEntrySize(header.size);
    reader.Skip(static_cast<std::uint64_t>(header.size));
    reader.Report(header.name.kept);
    CheckCancel(monitor);
  }
  reader.Close();
  reader.ReportFinished();
  listener.ReportListingFinished(front.count);
}

// Runs `work`, which writes an entry's data to its output file, if it has one;
// cancelled, the output file is dropped, so that none is left part written.
template <typename Work>
void DropOutputIfCancelled(std::optional<Output>& out, Work&& work) {
  try {
    work();
  } catch (const EAbort&) {
    if (out) out->Drop();
    throw;
  }
}

void UnpackEveryEntry(Reader& reader, const std::string& output_folder, const JobMonitor& monitor,
                      ExistingOutput existing) {
  const io::Folder folder = io::Folder::Open(output_folder);
  RunNames run(folder, existing, monitor, reader.file().Identity());
  const Front front = ReadFront(reader, nullptr);
  for (int k = 0; k < front.count; ++k) {
    std::optional<Output> out;
    const Header header = ReadHeader(reader, front.header_lengths[k],
                                     [&](const EntryName& name) { OpenOutput(out, run, name); });
    const std::uint64_t size = static_cast<std::uint64_t>(header.size);
    DropOutputIfCancelled(out, [&] {
      if (header.size < 0) io::RaiseRefusedRead(reader.path());
      // The data is moved whole or not at all: a packed file cut short
      // inside it leaves the entry's file empty. A file tells so ahead; from
      // a stream the copy is undone.
      if (reader.knows_remaining() && size > reader.remaining()) RaiseBeyondEnd(reader.path());
      if (!out) {
        // Skipped: its data is passed over.
        reader.Skip(size);
        reader.Report(header.name.kept);
        return;
      }
      if (reader.CopyTo(out->file(), size, header.name.kept) < size) {
        out->file().Truncate();
        RaiseBeyondEnd(reader.path());
      }
      out->Close();
      reader.Report(header.name.kept);
    });
  }
  reader.Close();
  // What is reported done is on the disk, names and all.
  folder.Flush();
  reader.ReportFinished();
}

void CheckPositions(const std::vector<std::int32_t>& positions, const std::string& packed_path) {
  for (const std::int32_t position : positions)
    if (position < 1)
      throw ERefused("There is no entry at position " + std::to_string(position), packed_path);
}

void RefusePastCount(const std::vector<std::int32_t>& positions, std::uint8_t count,
                     const std::string& packed_path) {
  for (const std::int32_t position : positions)
    if (position > count)
      throw ERefused("There is no entry at position " + std::to_string(position) +
                         ": the packed file holds " + std::to_string(count) +
                         (count == 1 ? " entry" : " entries"),
                     packed_path);
}

// The chosen entries, each into its output file in `folder`, or all into
// `sink` when there is no folder.
void ServeEntries(Reader& reader, std::vector<std::int32_t> positions, const JobMonitor& monitor,
                  const io::Folder* folder, io::File* sink, PastCount past_count,
                  ExistingOutput existing = ExistingOutput::kReplace) {
  std::optional<RunNames> run;
  if (folder) run.emplace(*folder, existing, monitor, reader.file().Identity());
  const Front front = ReadFront(reader, nullptr);
  if (past_count == PastCount::kRefuse) RefusePastCount(positions, front.count, reader.path());
  if (positions.empty())
    for (int k = 1; k <= front.count; ++k) positions.push_back(k);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  int read = 0;  // entries read so far
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const std::int32_t chosen = positions[i];
    for (; read + 1 < chosen; ++read) {
      // Past the last entry there is no header length to read a header by.
      if (read >= front.count) RaiseBeyondEnd(reader.path());
      const Header skipped =
          ReadHeader(reader, front.header_lengths[read], [](const EntryName&) {});
      if (skipped.size > 0) reader.Skip(static_cast<std::uint64_t>(skipped.size));
      CheckCancel(monitor);
    }
    if (chosen > front.count) RaiseBeyondEnd(reader.path());
    ++read;
    std::optional<Output> out;
    const Header header =
        ReadHeader(reader, front.header_lengths[chosen - 1], [&](const EntryName& name) {
          if (run) OpenOutput(out, *run, name);
        });
    DropOutputIfCancelled(out, [&] {
      if (header.size > 0) {
        // Every data byte that is there reaches the output, also when the
        // packed file ends inside the data.
        const std::uint64_t size = static_cast<std::uint64_t>(header.size);
        if (run && !out)
          reader.Skip(size);  // skipped
        else if (reader.CopyTo(out ? out->file() : *sink, size, header.name.kept) < size)
          RaiseBeyondEnd(reader.path());
      }
      if (i + 1 == positions.size()) reader.Close();
      if (out) out->Close();
      reader.Report(header.name.kept);
    });
  }
  if (positions.empty()) reader.Close();
  if (folder) folder->Flush();
  reader.ReportFinished();
}

}  // namespace

void ListPackedFile(const std::string& packed_path, ListingListener& listener,
                    const JobMonitor& monitor) {
  GuardMemory([&] {
    Reader reader(packed_path, monitor);
    ListEntries(reader, listener, monitor);
  });
}

void ListPackedFile(io::File& source, ListingListener& listener, const JobMonitor& monitor) {
  GuardMemory([&] {
    Reader reader(source, monitor);
    ListEntries(reader, listener, monitor);
  });
}

void UnpackAll(const std::string& packed_path, const JobMonitor& monitor,
               const std::string& output_folder) {
  UnpackAll(packed_path, monitor, output_folder, ExistingOutput::kReplace);
}

void UnpackAll(io::File& source, const JobMonitor& monitor, const std::string& output_folder) {
  UnpackAll(source, monitor, output_folder, ExistingOutput::kReplace);
}

void UnpackAll(const std::string& packed_path, const JobMonitor& monitor,
               const std::string& output_folder, ExistingOutput existing) {
  GuardMemory([&] {
    Reader reader(packed_path, monitor);
    UnpackEveryEntry(reader, output_folder, monitor, existing);
  });
}

void UnpackAll(io::File& source, const JobMonitor& monitor, const std::string& output_folder,
               ExistingOutput existing) {
  GuardMemory([&] {
    Reader reader(source, monitor);
    UnpackEveryEntry(reader, output_folder, monitor, existing);
  });
}

void UnpackEntry(const std::string& packed_path, std::int32_t position, const JobMonitor& monitor,
                 const std::string& output_folder) {
  UnpackEntries(packed_path, {position}, monitor, output_folder);
}

void UnpackEntries(const std::string& packed_path, const std::vector<std::int32_t>& positions,
                   const JobMonitor& monitor, const std::string& output_folder,
                   PastCount past_count) {
  UnpackEntries(packed_path, positions, monitor, output_folder, past_count,
                ExistingOutput::kReplace);
}

void UnpackEntries(io::File& source, const std::vector<std::int32_t>& positions,
                   const JobMonitor& monitor, const std::string& output_folder,
                   PastCount past_count) {
  UnpackEntries(source, positions, monitor, output_folder, past_count, ExistingOutput::kReplace);
}

void UnpackEntries(const std::string& packed_path, const std::vector<std::int32_t>& positions,
                   const JobMonitor& monitor, const std::string& output_folder,
                   PastCount past_count, ExistingOutput existing) {
  CheckPositions(positions, packed_path);
  GuardMemory([&] {
    Reader reader(packed_path, monitor);
    const io::Folder folder = io::Folder::Open(output_folder);
    ServeEntries(reader, positions, monitor, &folder, nullptr, past_count, existing);
  });
}

void UnpackEntries(io::File& source, const std::vector<std::int32_t>& positions,
                   const JobMonitor& monitor, const std::string& output_folder,
                   PastCount past_count, ExistingOutput existing) {
  CheckPositions(positions, source.path());
  GuardMemory([&] {
    Reader reader(source, monitor);
    const io::Folder folder = io::Folder::Open(output_folder);
    ServeEntries(reader, positions, monitor, &folder, nullptr, past_count, existing);
  });
}

void UnpackEntriesTo(const std::string& packed_path, const std::vector<std::int32_t>& positions,
                     io::File& sink, const JobMonitor& monitor, PastCount past_count) {
  CheckPositions(positions, packed_path);
  GuardMemory([&] {
    Reader reader(packed_path, monitor);
    ServeEntries(reader, positions, monitor, nullptr, &sink, past_count);
  });
}

void UnpackEntriesTo(io::File& source, const std::vector<std::int32_t>& positions, io::File& sink,
                     const JobMonitor& monitor, PastCount past_count) {
  CheckPositions(positions, source.path());
  GuardMemory([&] {
    Reader reader(source, monitor);
    ServeEntries(reader, positions, monitor, nullptr, &sink, past_count);
  });
}

}  // namespace tarvok
