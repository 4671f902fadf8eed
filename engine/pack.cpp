// Writing a packed file: the PackJob is filled and checked from the list lines
// first, so every source has been opened and measured, and everything the
// format cannot hold refused, before the target is touched.
#include <new>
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

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

void ReportProgress(const JobMonitor& monitor, const std::string& entry, std::uint64_t done,
                    std::uint64_t total) {
  if (monitor.report) monitor.report(entry, done, total);
}

// Writes `header`, then exactly `size` bytes of the source, into `target`.
void CopySource(io::File& source, io::File& target, std::uint64_t size, const JobMonitor& monitor,
                const std::string& entry, std::uint64_t& done, std::uint64_t total,
                const std::string& header) {
  const auto copied_block = [&](std::size_t got) {
    done += got;
    ReportProgress(monitor, entry, done, total);
  };
  const std::uint64_t copied = CopyBlocks(source, 0, target, size, monitor, copied_block, header);
  if (copied < size) throw EInOutError("Read beyond end of file", 0, source.path());
}

// A job is read slot by slot up to its count: every table must hold a slot
// for each entry, so that none is read past its end.
void RefuseIncompleteJob(const PackJob& job) {
  const std::size_t count = job.count;
  if (job.entry_names.size() != count || job.source_paths.size() != count ||
      job.sizes.size() != count || job.header_lengths.size() != count ||
      job.source_ids.size() != count)
    throw ERefused("The packing job does not describe its " + std::to_string(count) + " entries");
}

void RefuseSourceAsTarget(const PackJob& job, const std::string& target_id,
                          const std::string& target_path) {
  for (std::size_t k = 0; k < job.count; ++k) {
    if (io::SameFile(job.source_ids[k], target_id))
      throw ERefused("The packed file cannot be one of the files packed into it: " +
                         Quoted(job.source_paths[k]),
                     target_path);
  }
}

// Source k, for reading, found where the job's folder says, with its size and
// identity.
io::File OpenSource(const PackJob& job, std::size_t k, io::FileFacts& facts) {
  return io::File::OpenRead(path_rules::InFolder(job.source_folder, job.source_paths[k]), &facts);
}

// A source is copied only when it is still the file that was measured: one
// put in its place since (as editors save, by renaming a new file over it)
// may hold anything, of any length.
void RefuseReplacedSource(const PackJob& job, std::size_t k, const io::FileFacts& source) {
  if (!io::SameFile(source.identity, job.source_ids[k]))
    throw ERefused("The file was replaced after it was measured: " + Quoted(job.source_paths[k]),
                   job.source_paths[k]);
}

// The front, then each entry: its header, then its source's bytes, in one
// write where they fit in one.
void WriteEntries(const PackJob& job, io::File& target, const JobMonitor& monitor) {
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < job.count; ++k) total += static_cast<std::uint64_t>(job.sizes[k]);
  std::uint64_t done = 0;
  std::string front(1, static_cast<char>(job.count));
  front.append(job.header_lengths.begin(), job.header_lengths.end());
  for (std::size_t k = 0; k < job.count; ++k) {
    const std::string& name = job.entry_names[k];
    front += name;
    front += kSeparator;
    front += SizeText(job.sizes[k]);

    ReportProgress(monitor, name, done, total);
    io::FileFacts facts;
    io::File source = OpenSource(job, k, facts);
    RefuseReplacedSource(job, k, facts);
    CopySource(source, target, static_cast<std::uint64_t>(job.sizes[k]), monitor, name, done, total,
               front);
    front.clear();
    source.Close();
  }
  target.WriteAll(front.data(), front.size());
}

}  // namespace

std::string EntryNameOf(const std::string& path) {
  return path.substr(path_rules::FinalComponentStart(path));
}

void CollectEntryNames(const std::vector<std::string>& lines, PackJob& job) {
  if (lines.size() > static_cast<std::size_t>(kMaxEntries))
    throw ERefused("Too many files for one packed file: " + std::to_string(lines.size()) +
                   " given, 255 at most");
  job.count = static_cast<std::uint8_t>(lines.size());
  job.entry_names.clear();
  for (const auto& line : lines) {
    std::string name = stored_names::Encoded(EntryNameOf(line));
    if (name.find(kSeparator) != std::string::npos)
      throw ERefused("A packed file cannot store a name holding \"\\\": " + Quoted(line), line);
    job.entry_names.push_back(std::move(name));
  }
}

void CollectSourcePaths(const std::vector<std::string>& lines, PackJob& job) {
  job.source_paths = lines;
}

void MeasureSourceSizes(PackJob& job) {
  job.sizes.assign(job.count, 0);
  job.source_ids.assign(job.count, {});
  for (std::size_t k = 0; k < job.count; ++k) {
    const std::string& path = job.source_paths[k];
    io::FileFacts facts;
    io::File source = OpenSource(job, k, facts);
    const std::uint64_t size = facts.size;
    if (size > static_cast<std::uint64_t>(kMaxEntrySize))
      throw ERefused(
          "File too large for a packed file (2 GiB less 1 byte at most): " + Quoted(path), path);
    job.sizes[k] = static_cast<std::int32_t>(size);
    job.source_ids[k] = facts.identity;
    source.Close();
  }
}

void ComputeHeaderLengths(PackJob& job) {
  job.header_lengths.assign(job.count, 0);
  for (std::size_t k = 0; k < job.count; ++k) {
    const std::size_t length = job.entry_names[k].size() + SizeText(job.sizes[k]).size() + 1;
    if (length > static_cast<std::size_t>(kMaxHeaderLength))
      throw ERefused("File name too long for a packed file: " + Quoted(job.entry_names[k]),
                     job.source_paths[k]);
    job.header_lengths[k] = static_cast<std::uint8_t>(length);
  }
}

void PackFiles(const PackJob& job, const std::string& target, const JobMonitor& monitor) {
  RefuseIncompleteJob(job);
  try {
    // A link is followed, as writing through it would. Failures name the
    // target as it was given.
    const std::string target_path = io::ResolveLinks(target);
    const std::string target_id = io::IdentityOf(target_path);
    RefuseSourceAsTarget(job, target_id, target);
    // A link that points nowhere is replaced like a missing file.
    const bool replacing = !target_id.empty();
    if (replacing) io::CheckWritable(target_path, target);

    io::Replacement replacement(target_path, target);
    if (replacing) replacement.KeepAttributesOfTarget();
    WriteEntries(job, replacement.file(), monitor);
    CheckCancel(monitor);
    replacement.Commit();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

void PackFiles(const PackJob& job, io::File& sink, const JobMonitor& monitor) {
  RefuseIncompleteJob(job);
  try {
    RefuseSourceAsTarget(job, sink.Identity(), sink.path());
    WriteEntries(job, sink, monitor);
    CheckCancel(monitor);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

void PackList(const std::vector<std::string>& lines, const std::string& target_path,
              const JobMonitor& monitor, const std::string& source_folder) {
  PackJob job;
  job.source_folder = source_folder;
  CollectEntryNames(lines, job);
  CollectSourcePaths(lines, job);
  MeasureSourceSizes(job);
  ComputeHeaderLengths(job);
  PackFiles(job, target_path, monitor);
}

void PackList(const std::vector<std::string>& lines, io::File& sink, const JobMonitor& monitor) {
  PackJob job;
  CollectEntryNames(lines, job);
  CollectSourcePaths(lines, job);
  MeasureSourceSizes(job);
  ComputeHeaderLengths(job);
  PackFiles(job, sink, monitor);
}

}  // namespace tarvok
