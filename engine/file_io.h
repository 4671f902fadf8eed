// The engine's one door to the operating system's files. Every system error
// leaves this unit as an EInOutError with the program's message for it:
// "File not found", "Invalid filename", "File access denied",
// "Too many open files", "Read beyond end of file", "Disk full" or
// "I/O error <code>". One implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvok::io {

// An open file, closed exactly once: by Close(), which reports failure, or by
// the destructor, which does not. Move-only.
class File {
 public:
  // An existing regular file, for reading only.
  static File OpenRead(const std::string& path);
  // A new file beside `target` under a fresh name, for writing; the name is
  // in path().
  static File CreateTemporaryBeside(const std::string& target);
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
  // A text that is equal for two open files exactly when they are one file.
  std::string Identity() const;

  // Reads up to `n` bytes at the current position; 0 at the end of the file.
  std::size_t ReadSome(void* buffer, std::size_t n);
  // Writes all `n` bytes; a short write raises "Disk full".
  void WriteAll(const void* data, std::size_t n);
  void Seek(std::uint64_t position);
  // Cuts the file back to nothing and moves to its start.
  void Truncate();

  // Copies up to `n` bytes from `source` at `source_offset` to this file at
  // its current position, by the fastest means at hand; returns the bytes
  // copied, fewer than `n` only at the end of the source.
  std::size_t CopyFrom(File& source, std::uint64_t source_offset, std::size_t n);

  // Gives this file the permission bits of `other` (best effort).
  void CopyModeFrom(const std::string& other_path);

  void Close();

 private:
  friend class Folder;
  File(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_ = -1;  // a descriptor or a HANDLE
  std::string path_;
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
  // The regular file `name` here, for writing: created, or emptied when it
  // exists. A symbolic link (on Windows a reparse point) at the name is
  // replaced by a new file; what it points to is never opened.
  File Create(const std::string& name) const;
  // Removes the file `name` here; failures are ignored.
  void RemoveQuietly(const std::string& name) const noexcept;

 private:
  Folder(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_ = -1;  // a descriptor on POSIX systems; unused on Windows
  std::string path_;
};

// The identity of the file at `path` (as File::Identity), or empty when there
// is none. Follows symbolic links.
std::string IdentityOf(const std::string& path);
// Whether something exists at `path` (without following a final link).
bool Exists(const std::string& path);
// The file that writing to `path` would change: `path` itself, or the file
// that a symbolic link there points to.
std::string ResolveLinks(const std::string& path);
// Raises the error that opening `path` for writing would raise, without
// changing the file. For a target that is about to be replaced.
void CheckWritable(const std::string& path);
// Renames `from` to `to`, replacing `to`.
void RenameReplace(const std::string& from, const std::string& to);
// Removes a file; failures are ignored.
void RemoveQuietly(const std::string& path) noexcept;
// Raises the system's "I/O error <code>" for a read that cannot be made (a
// negative count).
[[noreturn]] void RaiseRefusedRead(const std::string& path);

}  // namespace tarvok::io
