// The packed-file engine: writing a packed file from a list of paths, listing
// it and unpacking one entry or all of them.
//
// A packed file is a plain concatenation read from its first byte on:
//
//   entry count N                  1 byte
//   header lengths H1..HN          N bytes
//   entry 1 .. entry N             name, 0x5C, size in decimal, data
//
// Names and paths are byte strings, never re-encoded. Every failure is raised
// as one of the exceptions of engine/errors.h; a routine closes what it opened
// before the exception leaves it.
//
// The routines that take an io::File (engine/file_io.h) in place of a path
// read or write the packed file as a stream, such as a pipe: once, from its
// first byte on, never going back. They leave the stream open for the caller
// to close.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/errors.h"

namespace tarvok {

namespace io {
class File;
}

// The format's limits.
inline constexpr int kMaxEntries = 255;
inline constexpr int kMaxHeaderLength = 255;
inline constexpr std::int64_t kMaxEntrySize = 2147483647;  // 2^31 - 1
inline constexpr char kSeparator = '\\';

// What becomes of an entry whose output name a file that stood there before
// holds: its file replaces that one, goes under the first free name
// "name (2).ext", "name (3).ext", ... beside it, is refused (the call fails
// before the entry's data is read), or is not written and its data passed
// over.
enum class ExistingOutput { kReplace, kKeepBoth, kRefuse, kSkip };

// Optional observer of a long-running routine. Every member may be empty.
// `report` gets the entry being worked on and the bytes done of the total;
// `cancelled` is asked between blocks and stops the work with EAbort when it
// answers true.
struct JobMonitor {
  std::function<void(const std::string& entry, std::uint64_t done, std::uint64_t total)> report;
  std::function<bool()> cancelled;
  // Told when an entry is written under another output name than its own.
  std::function<void(const std::string& entry_name, const std::string& output_name)> renamed = {};
  // Asked when unpacking into a folder meets something at an entry's output
  // name, before anything is written there: with the entry's name and the
  // path of what stands at its output name. Empty, it is replaced. It may
  // raise EAbort to stop the work. (Initialised here, so that a monitor
  // made of its first members alone is complete.)
  std::function<ExistingOutput(const std::string& entry_name, const std::string& output_path)>
      existing = {};
};

// ---------------------------------------------------------------- packing --

// The description of one packed file to be written, filled from the list
// lines by the four Collect/Measure/Compute routines and read by PackFiles.
// Slot k - 1 of every table describes entry k.
struct PackJob {
  std::uint8_t count = 0;
  std::vector<std::string> entry_names;
  std::vector<std::string> source_paths;
  std::vector<std::int32_t> sizes;
  std::vector<std::uint8_t> header_lengths;
  // Identity of every source as measured, so that a target that is one of the
  // sources is refused whatever its spelling.
  std::vector<std::string> source_ids;
  // The folder that relative source paths are taken in; the current working
  // directory when empty. Failures name the sources as the lines give them.
  std::string source_folder;
};

// The entry name of a source path: its final path component.
std::string EntryNameOf(const std::string& path);

// Fills job.entry_names and job.count. Refuses more than 255 lines and names
// that hold the separator byte.
void CollectEntryNames(const std::vector<std::string>& lines, PackJob& job);
// Fills job.source_paths: each line unchanged.
void CollectSourcePaths(const std::vector<std::string>& lines, PackJob& job);
// Opens each source for reading, one at a time, and records its size and
// identity. Refuses sources of 2^31 bytes or more.
void MeasureSourceSizes(PackJob& job);
// Fills job.header_lengths. Refuses an entry header over 255 bytes.
void ComputeHeaderLengths(PackJob& job);
// Writes the packed file as a new file beside the target and puts it in the
// target's place once complete; on any failure the target is untouched and
// nothing of the new file stays. Failures name the target as given.
void PackFiles(const PackJob& job, const std::string& target_path, const JobMonitor& monitor = {});

// Writes the packed file to `sink` as it goes. There is no temporary file: a
// failure part-way leaves the bytes already written. Refuses a sink that is
// one of the sources.
void PackFiles(const PackJob& job, io::File& sink, const JobMonitor& monitor = {});

// The four filling routines and PackFiles, in order; relative lines are taken
// in `source_folder` (PackJob::source_folder).
void PackList(const std::vector<std::string>& lines, const std::string& target_path,
              const JobMonitor& monitor = {}, const std::string& source_folder = {});
void PackList(const std::vector<std::string>& lines, io::File& sink,
              const JobMonitor& monitor = {});

// The size text of an entry size: plain decimal.
std::string SizeText(std::int64_t size);

// ------------------------------------------------- listing and unpacking --

// Receives the notifications of ListPackedFile, in this order: the count once,
// each name as stored, then finished once after the packed file was closed
// without failure.
//
// ReportEntrySize, which a listener may leave out, comes after each name once
// its size text has converted to a size of 0 or more, before its data is read.
class ListingListener {
 public:
  virtual ~ListingListener() = default;
  virtual void ReportEntryCount(std::uint8_t count) = 0;
  virtual void ReportEntryName(const std::string& name) = 0;
  virtual void ReportEntrySize(std::int32_t /*size*/) {}
  virtual void ReportListingFinished(std::uint8_t count) = 0;
};

// Converts a size text to an entry size: leading blanks, an optional sign,
// then decimal digits or hexadecimal ones after "$", "x", "X", "0x" or "0X",
// ending at the end of the text or at its first NUL byte. Raises EConvertError
// "'<text>' is not a valid integer value" otherwise.
std::int32_t ConvertSizeText(const std::string& text);

// The output name of an entry: the name that the stored entry name stands for
// (engine/stored_names.h) after its last folder separator, in a form the
// system can write as a file name (path_rules::SafeOutputName).
std::string OutputNameOf(const std::string& entry_name);

void ListPackedFile(const std::string& packed_path, ListingListener& listener,
                    const JobMonitor& monitor = {});
void ListPackedFile(io::File& source, ListingListener& listener, const JobMonitor& monitor = {});
// Unpacks every entry into `output_folder`, or into the current working
// directory when it is empty. Output files are made in that folder alone,
// whatever the entry names hold.
void UnpackAll(const std::string& packed_path, const JobMonitor& monitor = {},
               const std::string& output_folder = {});
// From a stream, whose end is known only when it is met, a cut entry's data is
// copied as far as it goes and its file then emptied, as from a file.
void UnpackAll(io::File& source, const JobMonitor& monitor = {},
               const std::string& output_folder = {});
// Unpacks the entry at the 1-based position into `output_folder`, or into the
// current working directory when it is empty.
void UnpackEntry(const std::string& packed_path, std::int32_t position,
                 const JobMonitor& monitor = {}, const std::string& output_folder = {});

// What UnpackEntries and UnpackEntriesTo do with a position past the entry
// count: read on through every entry and fail with "Read beyond end of file"
// where entry N + 1 would start, as UnpackEntry does, or refuse it (ERefused,
// naming the position and the count) as soon as the count has been read,
// before anything is written.
enum class PastCount { kReadOn, kRefuse };

// Unpacks the entries at the 1-based positions in one pass, in file order and
// each once, whatever order the positions come in; an empty list chooses every
// entry. Each entry is unpacked as UnpackEntry would: the entries between are
// read and dropped, and every data byte that is there is written, also when
// the packed file ends inside the data. An output file is closed before the
// next entry header is read, the last one after the packed file.
void UnpackEntries(const std::string& packed_path, const std::vector<std::int32_t>& positions,
                   const JobMonitor& monitor = {}, const std::string& output_folder = {},
                   PastCount past_count = PastCount::kReadOn);
void UnpackEntries(io::File& source, const std::vector<std::int32_t>& positions,
                   const JobMonitor& monitor = {}, const std::string& output_folder = {},
                   PastCount past_count = PastCount::kReadOn);
// Where output names meet. Two entries of one run never land on one file: an
// entry whose output name an earlier entry of the run took (that name, or one
// that the file system takes for the same file, such as one that differs in
// case) is written under the first free name of "stem (2).ext",
// "stem (3).ext", ..., and `renamed` is told. A file that stood at the name
// before is replaced (kReplace, as the routines above do), kept with the entry
// under such a free name (kKeepBoth), or kept with the call refusing that
// entry before its data is read (kRefuse); where the run replaces, the
// monitor's `existing` may answer otherwise for each such file. Free names
// are claimed without replacing anything; one too long for the file system is
// shortened before its extension, and an entry whose name cannot be is
// refused.
void UnpackAll(const std::string& packed_path, const JobMonitor& monitor,
               const std::string& output_folder, ExistingOutput existing);
void UnpackAll(io::File& source, const JobMonitor& monitor, const std::string& output_folder,
               ExistingOutput existing);
void UnpackEntries(const std::string& packed_path, const std::vector<std::int32_t>& positions,
                   const JobMonitor& monitor, const std::string& output_folder,
                   PastCount past_count, ExistingOutput existing);
void UnpackEntries(io::File& source, const std::vector<std::int32_t>& positions,
                   const JobMonitor& monitor, const std::string& output_folder,
                   PastCount past_count, ExistingOutput existing);

// As UnpackEntries, writing the chosen entries' data one after another to
// `sink` instead of to files.
void UnpackEntriesTo(const std::string& packed_path, const std::vector<std::int32_t>& positions,
                     io::File& sink, const JobMonitor& monitor = {},
                     PastCount past_count = PastCount::kReadOn);
void UnpackEntriesTo(io::File& source, const std::vector<std::int32_t>& positions, io::File& sink,
                     const JobMonitor& monitor = {}, PastCount past_count = PastCount::kReadOn);

}  // namespace tarvok
