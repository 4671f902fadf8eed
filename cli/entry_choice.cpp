#include "cli/entry_choice.h"

#include <cstddef>

namespace tvk {
namespace {

constexpr std::int64_t kLastPosition = 2147483647;

// The set that starts at pattern[at] (just after "["): whether it holds
// `c`, and the index after its "]"; `end` is npos when the set is not
// closed.
bool InSet(std::string_view pattern, std::size_t at, unsigned char c, std::size_t& end) {
  bool negated = false;
  if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
    negated = true;
    ++at;
  }
  bool found = false;
  bool first = true;
  while (at < pattern.size() && (pattern[at] != ']' || first)) {
    first = false;
    unsigned char low = static_cast<unsigned char>(pattern[at]);
    if (low == '\\' && at + 1 < pattern.size()) low = static_cast<unsigned char>(pattern[++at]);
    ++at;
    unsigned char high = low;
    if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
      high = static_cast<unsigned char>(pattern[at + 1]);
      if (high == '\\' && at + 2 < pattern.size()) {
        high = static_cast<unsigned char>(pattern[at + 2]);
        ++at;
      }
      at += 2;
    }
    if (low <= c && c <= high) found = true;
  }
  if (at >= pattern.size()) {
    end = std::string_view::npos;
    return false;
  }
  end = at + 1;
  return found != negated;
}

// Whether the one token at pattern[p] (not "*") matches the byte `c`; `next`
// is the index after the token.
bool TokenMatches(std::string_view pattern, std::size_t p, unsigned char c, std::size_t& next) {
  const char token = pattern[p];
  if (token == '?') {
    next = p + 1;
    return true;
  }
  if (token == '[') {
    std::size_t end = 0;
    const bool in = InSet(pattern, p + 1, c, end);
    if (end != std::string_view::npos) {
      next = end;
      return in;
    }
    // No closing "]": a "[" of its own.
  }
  char literal = token;
  next = p + 1;
  if (token == '\\' && p + 1 < pattern.size()) literal = pattern[next++];
  return static_cast<unsigned char>(literal) == c;
}

// Goes back only to the last "*" met: what an earlier one took can always be
// taken by the last one instead, so the match takes time in proportion to
// the pattern's length times the name's, however many stars a pattern holds.
bool Match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;  // the pattern after the last "*"
  std::size_t star_n = 0;                     // where in the name it began
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      star = p;
      star_n = n;
      continue;
    }
    std::size_t next = 0;
    if (p < pattern.size() && TokenMatches(pattern, p, static_cast<unsigned char>(name[n]), next)) {
      p = next;
      ++n;
      continue;
    }
    if (star == std::string_view::npos) return false;
    p = star;
    n = ++star_n;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  return Match(pattern, name);
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?[\\") != std::string_view::npos;
}

bool IsAllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::int32_t PositionOf(std::string_view digits) {
  std::int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > kLastPosition) return 0;
  }
  return static_cast<std::int32_t>(value);
}

EntryChoice ChooseEntries(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& names, bool wildcards) {
  EntryChoice choice;
  for (const std::string& argument : arguments) {
    const bool pattern = wildcards && HasWildcards(argument);
    bool matched = false;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (pattern ? MatchesPattern(argument, names[k]) : names[k] == argument) {
        choice.positions.push_back(static_cast<std::int32_t>(k + 1));
        matched = true;
      }
    }
    if (!matched && !pattern && IsAllDigits(argument)) {
      const std::int32_t position = PositionOf(argument);
      if (position > 0) {
        choice.positions.push_back(position);
        matched = true;
      } else if (choice.all_matched) {
        choice.unmatched_is_position = true;
      }
    }
    if (!matched && choice.all_matched) {
      choice.all_matched = false;
      choice.unmatched = argument;
    }
  }
  return choice;
}

}  // namespace tvk
