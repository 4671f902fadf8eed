// Which entries the arguments of `tvk extract` choose: positions, entry
// names and, with --wildcards, shell-style patterns of names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

// Whether `name` matches the shell-style `pattern`: "*" any run of bytes,
// "/" included (names are matched whole, as stored), "?" any one byte,
// "[abc]", "[a-z]" and "[!a-z]" (or "[^a-z]") a byte of a set or not of it,
// and "\" before a byte that byte itself. A "[" that opens no whole set
// stands for itself.
bool MatchesPattern(std::string_view pattern, std::string_view name);
// Whether the text holds any of the bytes that make a pattern.
bool HasWildcards(std::string_view text);

// Whether the text reads as a position: decimal digits only.
bool IsAllDigits(std::string_view text);

struct EntryChoice {
  // 1-based, in the order found; may repeat.
  std::vector<std::int32_t> positions;
  // The first argument that chooses nothing, if any, and whether it was
  // written as a position (digits) that cannot be one: 0, or past 2^31 - 1.
  std::string unmatched;
  bool unmatched_is_position = false;
  bool all_matched = true;
};

// The entries that `arguments` choose among `names`, the entry names in file
// order. An argument that equals an entry's name chooses every entry of that
// name; otherwise one of digits only is the position it reads as; with
// `wildcards`, one that holds a pattern's bytes chooses every entry whose
// name it matches.
EntryChoice ChooseEntries(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& names, bool wildcards);

// A position as digits give it: 1 to 2^31 - 1, else 0.
std::int32_t PositionOf(std::string_view digits);

}  // namespace tvk
