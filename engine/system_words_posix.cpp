#include <cstring>

#include "engine/system_words.h"

namespace tarvok::io {

std::string SystemWords(int code) {
  char buffer[256];
  // GNU strerror_r, safe on any thread: it returns either the buffer or a
  // text of its own.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return text != nullptr ? text : "";
}

}  // namespace tarvok::io
