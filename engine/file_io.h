// The engine's one door to the operating system's files. Every system error
// leaves this unit as an EInOutError with the program's message for it:
// "File not found", "Invalid filename", "File access denied",
// "Too many open files", "Read beyond end of file", "Disk full" or
// "I/O error <code>". One implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/errors.h"

namespace tarvok::io {

// What opening a file found out about it.
struct FileFacts {
  std::uint64_t size = 0;
  std::string identity;  // as File::Identity gives it
};

// An open file, closed exactly once: by Close(), which reports failure, or by
// the destructor, which does not. Move-only.
class File {
 public:
  // An existing regular file, for reading only; `facts`, when given, is
  // filled with its size and identity as the open found them.
  static File OpenRead(const std::string& path, FileFacts* facts = nullptr);
  // An existing file to be read once, front to back, for reading only: a
  // regular file, or a FIFO or a character device (a pipe named as
  // /dev/stdin or /dev/fd/N, a terminal), which is a stream (IsStream()) and
  // is read as StandardInput is. A FIFO without a writer yet is waited for,
  // as a shell's redirection waits. (The routines that take a packed file's
  // path read regular files only; a caller that takes streams too opens the
  // path with this and chooses by IsStream().)
  static File OpenSequential(const std::string& path);
  // A handle of its own to the process's standard input, for reading, or to
  // its standard output, for writing: whatever they are (a pipe, a terminal,
  // a file), in binary mode, used from where they stand and never sought.
  // Failures name `shown`.
  static File StandardInput(const std::string& shown);
  static File StandardOutput(const std::string& shown);

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const;
  const std::string& path() const { return path_; }

  std::uint64_t Size() const;
  // Whether this is a stream rather than a file on a disk: it can only be
  // read on, and its size says nothing.
  bool IsStream() const;
  // A text that tells this file from others (see SameFile): equal texts are
  // one file.
  std::string Identity() const;

  // Reads up to `n` bytes at the current position; 0 at the end of the file.
  std::size_t ReadSome(void* buffer, std::size_t n);
  // Writes all `n` bytes; a short write raises "Disk full".
  void WriteAll(const void* data, std::size_t n);
  void Seek(std::uint64_t position);
  // Cuts the file back to nothing and moves to its start.
  void Truncate();

  // Writes `lead`, then copies up to `n` bytes from `source` at
  // `source_offset` after it, by the fastest means at hand; returns the
  // bytes copied, fewer than `n` only at the end of the source. The lead
  // goes in the copy's first write where the copy goes by plain writes, and
  // is written even where the source gives nothing; a failure of the source
  // may leave it unwritten.
  std::size_t CopyFrom(File& source, std::uint64_t source_offset, std::size_t n,
                       std::string_view lead = {});
  // Moves up to `n` bytes that `stream` gives next to this file at its
  // position, at most as many as one read of the stream gives; returns the
  // bytes moved, 0 at the end of the stream. From a pipe into a file they do
  // not pass through this process where the system allows.
  std::size_t MoveFromStream(File& stream, std::size_t n);

  void Close();

 private:
  friend class Folder;
  friend class Replacement;
  File(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  // For a file that is flushed when it is done: has the system start writing
  // what is written to the disk every few MiB, so that the disk works while
  // the copy goes on and the flush finds little left. POSIX systems only;
  // elsewhere nothing changes.
  void WriteBehind() { write_behind_ = true; }
  // After `n` more bytes were written at the position.
  void Written(std::size_t n);
  std::intptr_t handle_ = -1;  // a descriptor or a HANDLE
  std::string path_;
  bool write_behind_ = false;
  // Sent to the disk as it is written, as write_behind_ is, for a flush that
  // comes later (Folder::Flush). POSIX systems only.
  bool sent_ahead_ = false;
  bool refuses_splice_ = false;  // as a stream: splicing from it failed once
  std::uint64_t unsent_ = 0;     // bytes written since writing to the disk was last started
};

// A folder that files are made in by name. On POSIX systems it is held open,
// so that every name is taken in the folder that was opened, whatever becomes
// of its path meanwhile, and no name can lead out of it. Move-only.
class Folder {
 public:
  // The folder at `path`, or the current working directory when `path` is
  // empty.
  static Folder Open(const std::string& path);

  Folder() = default;
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // The path of the file `name` in this folder, as failures name it: `name`
  // alone in the current working directory.
  std::string PathOf(const std::string& name) const;
  // The identity of the file `name` here (as File::Identity), or empty when
  // there is none. A symbolic link (on Windows a reparse point) is not
  // followed.
  std::string IdentityOf(const std::string& name) const;
  // Puts on stable storage what was written into this folder: the data of
  // the files made here and their names. Raises the system's error.
  void Flush() const;
  // Whether nothing at all stands at `name` here, not even a broken link;
  // false also where that cannot be told.
  bool IsFree(const std::string& name) const;
  // The regular file `name` here, for writing: created, or emptied when it
  // exists. A symbolic link (on Windows a reparse point) at the name is
  // replaced by a new file; what it points to is never opened.
  File Create(const std::string& name) const;
  // Raises the error that opening the file `name` here for writing would
  // raise, without changing it: for a folder, a FIFO, a device, or a file that
  // this user may not write. A missing file passes, and so does a symbolic
  // link (on Windows a reparse point), which a Replacement puts a file in
  // place of without opening what it points to.
  void CheckReplaceable(const std::string& name) const;
  // The longest name in bytes that this folder's file system takes.
  std::size_t NameLimit() const;
  // Where identities cannot tell one file from another reached by another
  // spelling (FUSE, which may number each name it is asked for on its own):
  // whether `name` is listed here as it is spelled, rather than found only
  // through a name that the file system takes for it (case, folding).
  // Elsewhere true, for identities tell.
  bool ListsAsSpelled(const std::string& name) const;

 private:
  friend class Replacement;
  Folder(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_ = -1;  // a descriptor on POSIX systems; unused on Windows
  std::string path_;
};

// A new file that takes the place of `target` whole. The file at the target
// is never opened for writing: a link (symbolic or hard) there is replaced,
// and what it leads to stays as it was. Until the new file is put in place
// the target is untouched, and whatever happens to the process nothing of the
// new file is left behind: on Linux it is a file without a name until then
// where the file system offers one; elsewhere it has a hidden name beside the
// target, marked as the partial file (engine/partial_file.h), and removed
// when it is not put in place. Every failure names `shown`, the target as the
// user gave it. When a file stands at the target, the new file's data is on
// stable storage before it takes the target's place, so that after a crash
// the target holds either the old file or the whole new one.
class Replacement {
 public:
  Replacement(const std::string& target, const std::string& shown);
  // The file `name` in `folder`, which outlives this; failures name it as
  // folder.PathOf(name) does.
  Replacement(const Folder& folder, const std::string& name);
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  File& file() { return file_; }
  // Gives the new file what it can keep of a regular file now at the target,
  // granting nobody more than that file did: its permission bits (the
  // set-user-ID and set-group-ID bits only `with_special_bits`), its access
  // ACL where the system has them (on Windows its DACL), and its owner and
  // group as far as this user may set them. Best effort: what cannot be kept
  // is left as a new file has it, except that a new file's ACL inherited
  // from its folder is dropped when the old file had none. Since the new
  // file is then flushed before it takes the target's place, its data is
  // sent to the disk as it is written (File::WriteBehind).
  void KeepAttributesOfTarget(bool with_special_bits = true);
  // Flushes the new file's data, closes it, puts it in the target's place and
  // flushes the folder entry, so that the target survives a crash once this
  // returns; when the flush or the close fails, the target stays as it was.
  void Commit();
  // Puts the new file in the target's place as it is, whatever was written,
  // and closes it: a failing close is raised after that.
  void CommitAsItIs();
  // What ClaimNameAsItIs found at a name.
  enum class Claim { kClaimed, kTaken, kTooLong };
  // Puts the new file as it is under `name` beside the target, only where
  // nothing has that name, nor a name that the file system takes for the same
  // file (one that differs in case, say): the name is claimed at once, never
  // looked up first, so that nothing made there meanwhile is replaced. Where
  // it is taken or too long for the file system, the new file stays open and
  // unnamed for another name; once named it is closed, and a failing close is
  // raised after that. Any other failure raises.
  Claim ClaimNameAsItIs(const std::string& name);

 private:
  void Open();
  void FlushIfReplacing();
  // Links the file without a name straight to the target's name, where that
  // is free; false where it is not, where it is known to replace a file, or
  // where the file has a hidden name.
  bool TakeFreeName();
  void GiveName();
  // Windows: gives the closed file the target's name.
  void Settle();
  File file_;
  std::intptr_t folder_ = -1;  // POSIX: the folder the target is named in, or -1
  std::string target_;
  std::string shown_;
  std::string temporary_;  // the new file's name while it has one
  bool committed_ = false;
};

// The identity of the file at `path` (as File::Identity), or empty when there
// is none. Follows symbolic links.
std::string IdentityOf(const std::string& path);
// An identity as the platform units write it: "DEVICE:INODE:SIZE:MODIFIED",
// the device (on Windows the volume's serial number), the file's number on
// it, its size and its modification time, none of them holding ':'.
std::string IdentityText(const std::string& device, const std::string& inode, std::uint64_t size,
                         const std::string& modified);
// Whether two identities are one file. On one device the file's number
// decides alone, so that a file keeps its identity while it is written. A
// FUSE view (bindfs) shows a file under a device number of its own but with
// its number, size and modification time: across devices, those three
// together count as the same file. An empty identity, or one of another form
// (a stream's), is the same only as an equal text.
bool SameFile(const std::string& a, const std::string& b);
// Whether something exists at `path` (without following a final link).
bool Exists(const std::string& path);
// The file that writing to `path` would change: `path` itself, or the file
// that a symbolic link there points to.
std::string ResolveLinks(const std::string& path);
// Raises the error that opening `path` for writing would raise, naming
// `shown`, without changing the file. For a target that is about to be
// replaced.
void CheckWritable(const std::string& path, const std::string& shown);
// Raises the system's "I/O error <code>" for a read that cannot be made (a
// negative count).
[[noreturn]] void RaiseRefusedRead(const std::string& path);
// The failure of a file operation on `path` (a file, or a stream under the
// name it is shown by) that the system refused with `code` (errno; on
// Windows what GetLastError() gives), in the program's words as above.
EInOutError FileFailure(int code, const std::string& path);
// The failure of a folder at `path` that cannot be opened or entered, for the
// system's error `code` (errno; on Windows what GetLastError() gives): a
// missing folder, or a file in its place, is "Invalid filename"; any other
// code has the message that a file operation failing with it raises.
EInOutError FolderFailure(int code, const std::string& path);

}  // namespace tarvok::io
