/*
 * Formats the progress text and installs a callback in the monitor that draws it at a limited
 * rate; the destructor erases the line only if one was drawn.
 */
#include "cli/progress_line.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "cli/shown_text.h"
#include "cli/terminal.h"

namespace tvk {
namespace {

std::string Mebibytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

std::string ProgressText(const std::string& entry, std::uint64_t done, std::uint64_t total) {
  char figures[80];
  if (total == 0) {
    // A stream's total is not known ahead.
    std::snprintf(figures, sizeof figures, "\r\033[K%s MiB  ", Mebibytes(done).c_str());
  } else {
    // The division truncates, so 199 of 200 bytes shows 99% and 100% appears only when done
    // reaches total.
    const int percent = static_cast<int>(done * 100 / total);
    std::snprintf(figures, sizeof figures, "\r\033[K%3d%%  %s / %s MiB  ", percent,
                  Mebibytes(done).c_str(), Mebibytes(total).c_str());
  }
  return figures + ShownText(entry);
}

ProgressLine::ProgressLine()
    : ProgressLine(Screen{stderr, StandardErrorIsTerminal(), [] { return Clock::now(); }}) {}

ProgressLine::ProgressLine(Screen screen) : screen_(std::move(screen)) {
  // Without a terminal the callback is never set, so shown_ stays false and the destructor writes
  // nothing.
  if (!screen_.terminal) return;
  const auto start = screen_.now();
  auto last = start;
  // The callback holds this, so a copy of the monitor must not be called once this object is gone.
  monitor_.report = [this, start, last](const std::string& entry, std::uint64_t done,
                                        std::uint64_t total) mutable {
    const auto now = screen_.now();
    // Since last begins equal to start, the first report from one second on draws at once; one 50
    // ms later is dropped.
    if (now - start < std::chrono::seconds(1) || now - last < std::chrono::milliseconds(100))
      return;
    last = now;
    const std::string line = ProgressText(entry, done, total);
    std::fwrite(line.data(), 1, line.size(), screen_.stream);
    std::fflush(screen_.stream);
    shown_ = true;
  };
}

ProgressLine::~ProgressLine() {
  if (!shown_) return;
  std::fputs("\r\033[K", screen_.stream);
  std::fflush(screen_.stream);
}

}  // namespace tvk
