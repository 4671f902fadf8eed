// What the progress windows of every toolkit show of a job's progress,
// written once and free of any toolkit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tarvok::ui {

// The share done and, once the job has run a second and done some of its
// work, the time left at the pace it has kept so far: "37%", "37%, 12 s left",
// "51%, 4 min 5 s left", "8%, 2 h 10 min left". A total of 0 is all done.
std::string ShareAndTimeLeft(std::uint64_t done, std::uint64_t total,
                             std::chrono::milliseconds elapsed);

}  // namespace tarvok::ui
