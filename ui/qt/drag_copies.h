// The copies that the window unpacks for drags out of it and for "Open". They live under
// the user's cache folder, where large user files belong ("/tmp" is memory
// on many systems): one folder per running program, "drag-XXXXXX" inside
// $XDG_CACHE_HOME/tarvok (~/.cache/tarvok without it), locked while that
// program runs. The program removes its folder when it ends (see
// ending_signals.h for the signals), and at start the folders of earlier
// runs that no running program holds.
#pragma once

#include <string>

namespace tarvok::ui {

// $XDG_CACHE_HOME/tarvok, or ~/.cache/tarvok when that is unset or not an
// absolute path; empty when no home folder is known either.
std::string TarvokCacheFolder();

// Removes every drag folder in `cache_folder` that no running program holds.
// Nothing else there is touched; what cannot be removed is left.
void RemoveStaleDragCopies(const std::string& cache_folder);

class DragCopies {
 public:
  // Makes this program's folder in `cache_folder`, and that folder itself
  // (mode 0700) where it is missing. A failure leaves as EInOutError.
  explicit DragCopies(const std::string& cache_folder);
  // Removes the folder with everything in it.
  ~DragCopies();
  DragCopies(const DragCopies&) = delete;
  DragCopies& operator=(const DragCopies&) = delete;

  const std::string& path() const { return path_; }
  // A new empty folder inside, for the file of one drag.
  std::string NewFolder();
  // Removes the folder with everything in it, now; NewFolder fails after.
  void Remove() noexcept;

 private:
  std::string path_;
  int lock_ = -1;
  int made_ = 0;
};

}  // namespace tarvok::ui
