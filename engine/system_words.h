// The system's own words for its error codes: errno's, and on Windows those
// of GetLastError() and the registry functions.
#pragma once

#include <string>

namespace tarvok::io {

// The system's description of `code`, such as "Is a directory", without a
// line end or a closing full stop; empty when it has none.
std::string SystemWords(int code);

}  // namespace tarvok::io
