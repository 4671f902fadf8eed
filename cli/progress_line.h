// A one-line progress report on standard error, for work that takes a while.
#pragma once

#include <cstdint>
#include <string>

#include "engine/packed_file.h"

namespace tvk {

// The progress line as drawn over the previous one: the share and the
// mebibytes done of the total, then the entry's name made printable.
std::string ProgressText(const std::string& entry, std::uint64_t done, std::uint64_t total);

class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // A monitor for the engine; empty when standard error is no terminal.
  const tarvok::JobMonitor& monitor() const { return monitor_; }

 private:
  tarvok::JobMonitor monitor_;
  bool shown_ = false;
};

}  // namespace tvk
