// Comparing the identities that the platform units give files.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_io.h"

namespace tarvok::io {
namespace {

// Views into the text given to PartsOf, which must outlive them.
struct Parts {
  std::string_view device, inode, size, modified;
};

// The four fields of an identity, or nothing for any other text.
std::optional<Parts> PartsOf(std::string_view text) {
  std::array<std::string_view, 4> fields;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::size_t colon = text.find(':');
    const bool last = k + 1 == fields.size();
    // The first three fields must end at a colon and the last must hold none: "1:2:3" fails at the
    // third field, "1:2:3:4:5" at the fourth.
    if (last != (colon == std::string_view::npos)) return std::nullopt;
    fields[k] = text.substr(0, colon);
    if (fields[k].empty()) return std::nullopt;
    if (!last) text.remove_prefix(colon + 1);
  }
  return Parts{fields[0], fields[1], fields[2], fields[3]};
}

}  // namespace

std::string IdentityText(const std::string& device, const std::string& inode, std::uint64_t size,
                         const std::string& modified) {
  return device + ":" + inode + ":" + std::to_string(size) + ":" + modified;
}

bool SameFile(const std::string& a, const std::string& b) {
  // Two empty identities are equal texts but name no file, so they do not match.
  if (a == b) return !a.empty();
  const std::optional<Parts> first = PartsOf(a), second = PartsOf(b);
  if (!first || !second) return false;
  // "5:77:100:9" and "5:77:200:12" are one file that has grown; with device 6 in the second, the
  // differing sizes would part them.
  if (first->device == second->device) return first->inode == second->inode;
  return first->inode == second->inode && first->size == second->size &&
         first->modified == second->modified;
}

}  // namespace tarvok::io
