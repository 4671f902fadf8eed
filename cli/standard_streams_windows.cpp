#include "cli/standard_streams.h"

namespace tvk {

// A standard handle that is missing stays missing: files opened later get
// handles of their own, never the standard ones, and using a missing stream
// fails.
bool TakeClosedStandardStreams() {
  return true;
}

}  // namespace tvk
