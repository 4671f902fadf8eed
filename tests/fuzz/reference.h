// A plain model of how a packed file is read, written from the format's rules
// alone and without the engine's code: byte by byte, no buffering, no
// seeking. The fuzz targets hold the engine's results against it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvok::fuzz {

// The value of a size text, or nothing when the text is not a number.
std::optional<std::int32_t> ReferenceSizeValue(const std::string& text);

// What a reading routine leaves behind.
struct Outcome {
  // ListPackedFile's notifications: "count N", "name <bytes>", "finished N".
  std::vector<std::string> events;
  // The files in the output folder afterwards, by name.
  std::map<std::string, std::string> files;
  // Empty on success; otherwise the failure's message, or "refused" for a
  // refusal (whose wording is the engine's own).
  std::string failure;
};

// The text used for a refusal in Outcome::failure.
inline constexpr const char* kRefused = "refused";

Outcome ReferenceList(const std::string& packed);
Outcome ReferenceUnpackAll(const std::string& packed);
Outcome ReferenceUnpackEntry(const std::string& packed, std::int32_t position);

}  // namespace tarvok::fuzz
