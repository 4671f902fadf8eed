// Packed files read through a real pipe, as tvk reads standard input.
#pragma once

#include <functional>
#include <string>

#include "engine/file_io.h"

namespace tarvok::testing {

// Runs `work` with a stream that yields `bytes` and then ends: the reading end
// of a pipe that a thread writes them into, opened as standard input is.
void WithPipedBytes(const std::string& bytes, const std::function<void(io::File&)>& work);

}  // namespace tarvok::testing
