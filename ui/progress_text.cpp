#include "ui/progress_text.h"

#include <algorithm>

namespace tarvok::ui {
namespace {

// Before this, the pace says too little to tell the time left.
constexpr std::chrono::milliseconds kPaceSettles{1000};

std::string TimeText(std::uint64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600)
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min";
}

}  // namespace

std::string ShareAndTimeLeft(std::uint64_t done, std::uint64_t total,
                             std::chrono::milliseconds elapsed) {
  if (total == 0) return "100%";
  done = std::min(done, total);
  // In long double: a total near 2^64 bytes times 100 overflows 64 bits.
  const auto percent = static_cast<int>(static_cast<long double>(done) * 100 / total);
  std::string text = std::to_string(percent) + "%";
  if (done == 0 || done == total || elapsed < kPaceSettles) return text;
  const long double left_ms =
      static_cast<long double>(elapsed.count()) * static_cast<long double>(total - done) / done;
  // Rounded up: "0 s left" would be a promise broken while work remains.
  const auto left_s = static_cast<std::uint64_t>((left_ms + 999) / 1000);
  return text + ", " + TimeText(std::max<std::uint64_t>(left_s, 1)) + " left";
}

}  // namespace tarvok::ui
