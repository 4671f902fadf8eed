// The free-name rule, the same on every platform.
#include <string>

#include "engine/path_rules.h"

namespace tarvok::path_rules {
namespace {

// Where the extension of a name begins: at its last dot, unless that is the
// first byte; the name's size where there is none. A name that ends in a dot
// or a blank has none, so that no free name ends in one: Windows drops them.
std::size_t ExtensionStart(const std::string& name) {
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return name.size();
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name.size() : dot;
}

// `stem` cut to at most `size` bytes, never inside a UTF-8 character: the
// continuation bytes of a cut character go with it.
std::string CutStem(const std::string& stem, std::size_t size) {
  if (stem.size() <= size) return stem;
  std::size_t end = size;
  while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
  return stem.substr(0, end);
}

}  // namespace

std::string NumberedName(const std::string& name, unsigned long number, std::size_t limit,
                         bool whole) {
  const std::size_t split = whole ? name.size() : ExtensionStart(name);
  const std::string stem = name.substr(0, split);
  const std::string extension = name.substr(split);
  const std::string mark = number <= 1 ? "" : " (" + std::to_string(number) + ")";
  const std::size_t fixed = mark.size() + extension.size();
  if (stem.size() + fixed <= limit) return stem + mark + extension;
  if (fixed >= limit) return {};
  const std::string cut = CutStem(stem, limit - fixed);
  return cut.empty() ? std::string() : cut + mark + extension;
}

}  // namespace tarvok::path_rules
