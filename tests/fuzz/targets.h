// The fuzz targets. Each runs one input through the engine, holds the result
// against the reference reader and the rules that always hold, and returns
// what was broken (empty when everything held). The libFuzzer programs abort
// on a non-empty answer; the replay test reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvok::fuzz {

// The input is a packed file; it is listed.
std::string RunListTarget(const std::uint8_t* data, std::size_t size);
// The input is a packed file; all of it is unpacked into a fresh folder.
std::string RunUnpackAllTarget(const std::uint8_t* data, std::size_t size);
// The first byte chooses a position (PositionOf), the rest is a packed file;
// the entry at that position is unpacked into a fresh folder.
std::string RunUnpackEntryTarget(const std::uint8_t* data, std::size_t size);
// The input is a size text; it is converted.
std::string RunSizeTextTarget(const std::uint8_t* data, std::size_t size);
// The first byte chooses what becomes of a file at a name (its value modulo
// 3: replaced, kept beside, refused) and, with its top bit, unpacking by
// positions rather than all at once; the rest is entry names, one per line.
// Each entry, holding data of its own, is unpacked into a fresh folder: no
// two entries may share a file, every file must be one entry's under its own
// output name or under the name it was told it took, and nothing may land
// outside the folder.
std::string RunNamesTarget(const std::uint8_t* data, std::size_t size);

// The position that the first byte of an unpack_entry input chooses: itself
// up to 239, above that positions at and beyond the limits.
std::int32_t PositionOf(std::uint8_t byte);

using Target = std::string (*)(const std::uint8_t*, std::size_t);
// The target by its corpus folder's name ("list", "unpack_all",
// "unpack_entry", "size_text", "names"); null for any other name.
Target TargetNamed(const std::string& name);

}  // namespace tarvok::fuzz
