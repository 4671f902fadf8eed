// The descriptors of the standard streams and the command line, as tvk finds
// them at start.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

// Standard input, output or error closed at start would leave its number to
// the first file tvk opens, and what is meant for that stream would go into
// the file. Each one that is closed gets the null device, opened the other
// way round (for writing on standard input, for reading on the others), so
// that the number is taken and any use of the stream fails. False when the
// null device cannot be opened.
bool TakeClosedStandardStreams();

// The arguments after the program's name, as the program holds text: UTF-8.
// On Windows they are taken from the wide command line, which carries every
// name (the ANSI one turns what its code page lacks into "?").
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Writes UTF-8 text to `stream`: its bytes, except to a Windows console,
// which is given the characters.
void WriteText(std::FILE* stream, std::string_view text);

}  // namespace tvk
