// A one-line progress report on standard error, for work that takes a while.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/packed_file.h"

namespace tvk {

// The progress line as drawn over the previous one: the share and the
// mebibytes done of the total, then the entry's name made printable.
std::string ProgressText(const std::string& entry, std::uint64_t done, std::uint64_t total);

// Draws the progress line over itself once the work has run for a second,
// at most ten times a second, and clears it at the end.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // Where the line is drawn, whether that is a terminal, and the time.
  struct Screen {
    std::FILE* stream = nullptr;
    bool terminal = false;
    std::function<Clock::time_point()> now;
  };

  // On standard error, by the steady clock.
  ProgressLine();
  explicit ProgressLine(Screen screen);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // A monitor for the engine; empty when the screen is no terminal.
  const tarvok::JobMonitor& monitor() const { return monitor_; }

 private:
  Screen screen_;
  tarvok::JobMonitor monitor_;
  bool shown_ = false;
};

}  // namespace tvk
