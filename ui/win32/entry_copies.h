// The copies that the window unpacks for drags out of it and for "Open". They
// live in the user's temporary folder, which Windows keeps on disk under the
// user's local application data: one folder per running program,
// "drag-XXXXXXXX" inside %TEMP%\Tarvok, held while that program runs. The
// window removes its folder when it goes, and at start the folders of earlier
// runs that no running program holds: a copy that another program still had
// open when the window went is left behind until then.
#pragma once

#include <string>

namespace tarvok::ui::win32 {

// %TEMP%\Tarvok; empty when the system names no temporary folder.
std::string TarvokTempFolder();

// Removes every drag folder in `temp_folder` that no running program holds.
// Nothing else there is touched; what cannot be removed is left.
void RemoveStaleEntryCopies(const std::string& temp_folder);

class EntryCopies {
 public:
  // Makes this program's folder in `temp_folder`, and that folder itself
  // where it is missing. A failure leaves as EInOutError.
  explicit EntryCopies(const std::string& temp_folder);
  // Removes the folder with everything in it that can go.
  ~EntryCopies();
  EntryCopies(const EntryCopies&) = delete;
  EntryCopies& operator=(const EntryCopies&) = delete;

  const std::string& path() const { return path_; }
  // A new empty folder inside, for the file of one drag or one "Open".
  std::string NewFolder();

 private:
  std::string path_;
  // The open ".lock" file, shared with no one: while it is open no other
  // program can delete it, which is how a sweep tells a held folder.
  void* lock_ = nullptr;
  int made_ = 0;
};

// Makes a file read-only (FILE_ATTRIBUTE_READONLY). A failure leaves as
// EInOutError.
void MakeReadOnly(const std::string& path);

}  // namespace tarvok::ui::win32
