// The descriptors of the standard streams, as tvk finds them at start.
#pragma once

namespace tvk {

// Standard input, output or error closed at start would leave its number to
// the first file tvk opens, and what is meant for that stream would go into
// the file. Each one that is closed gets the null device, opened the other
// way round (for writing on standard input, for reading on the others), so
// that the number is taken and any use of the stream fails. False when the
// null device cannot be opened.
bool TakeClosedStandardStreams();

}  // namespace tvk
