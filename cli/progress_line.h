// A one-line progress report on standard error, for work that takes a while.
#pragma once

#include "engine/packed_file.h"

namespace tvk {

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
