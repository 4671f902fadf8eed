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

bool Match(std::string_view pattern, std::size_t p, std::string_view name, std::size_t n) {
  while (p < pattern.size()) {
    const char token = pattern[p];
    if (token == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return true;
      for (std::size_t from = n; from <= name.size(); ++from)
        if (Match(pattern, p, name, from)) return true;
      return false;
    }
    if (n == name.size()) return false;
    if (token == '?') {
      ++p;
    } else if (token == '[') {
      std::size_t end = 0;
      const bool in = InSet(pattern, p + 1, static_cast<unsigned char>(name[n]), end);
      if (end == std::string_view::npos) {
        // No closing "]": a "[" of its own.
        if (name[n] != '[') return false;
        ++p;
      } else {
        if (!in) return false;
        p = end;
      }
    } else {
      char literal = token;
      if (token == '\\' && p + 1 < pattern.size()) literal = pattern[++p];
      if (name[n] != literal) return false;
      ++p;
    }
    ++n;
  }
  return n == name.size();
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  return Match(pattern, 0, name, 0);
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
