// How tvk extract's ENTRY arguments choose entries: shell-style patterns,
// and names before positions.
#include "cli/entry_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tvk {
namespace {

TEST(MatchesPattern, ShellStyleOverWholeNames) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } kCases[] = {
      {"*", "", true},
      {"*", "sub/a.txt", true},
      {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.gz", false},
      {"*.txt", "sub/a.txt", true},  // "*" runs over "/": names are matched whole
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]", "d", true},
      {"[!a-c]", "a", false},
      {"[^a-c]", "a", false},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"[", "[", true},  // an unclosed "[" stands for itself
      {"[a", "[a", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"a\\", "a\\", true},
      {"A.TXT", "a.txt", false},  // bytes, case and all
      {"caf\xC3\xA9", "caf\xC3\xA9", true},
      {"caf?", "caf\xC3\xA9", false},  // "?" is one byte
      {"caf??", "caf\xC3\xA9", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

// A name from a packed file may be long and a pattern may hold many stars:
// either way the match ends, with the right answer.
TEST(MatchesPattern, ManyStarsOverALongName) {
  const std::string name(64 * 1024, 'a');
  EXPECT_FALSE(MatchesPattern("*a*a*a*a*a*a*a*a*a*a*a*a*b", name));
  EXPECT_TRUE(MatchesPattern("*a*a*a*a*a*a*a*a*a*a*a*a*a", name));
  EXPECT_TRUE(MatchesPattern("a*?*[a]*\\a", name));
  EXPECT_TRUE(MatchesPattern("*a*b*c", "xaybzc"));
  EXPECT_FALSE(MatchesPattern("*a*b*c", "xaybzcd"));
  EXPECT_TRUE(MatchesPattern("*ab", "aab"));
}

TEST(ChooseEntries, NamesFirstThenPositions) {
  const std::vector<std::string> names = {"a.txt", "3", "sub/b", "a.txt", "x*"};
  const struct {
    std::vector<std::string> arguments;
    bool wildcards;
    std::vector<std::int32_t> positions;
    std::string unmatched;
    bool unmatched_is_position;
  } kCases[] = {
      {{"a.txt"}, false, {1, 4}, "", false},
      {{"3"}, false, {2}, "", false},
      {{"2"}, false, {2}, "", false},
      {{"9"}, false, {9}, "", false},  // past the count: the engine refuses it
      {{"007"}, false, {7}, "", false},
      {{"x*"}, false, {5}, "", false},
      {{"x*"}, true, {5}, "", false},
      {{"*.txt"}, false, {}, "*.txt", false},
      {{"*.txt", "sub/?"}, true, {1, 4, 3}, "", false},
      {{"1", "missing", "gone"}, false, {1}, "missing", false},
      {{"0"}, false, {}, "0", true},
      {{"2147483647"}, false, {2147483647}, "", false},
      {{"2147483648"}, false, {}, "2147483648", true},
      {{"+1"}, false, {}, "+1", false},
      {{""}, false, {}, "", false},
      {{"[0-9]"}, true, {2}, "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const EntryChoice choice = ChooseEntries(c.arguments, names, c.wildcards);
    EXPECT_EQ(choice.positions, c.positions);
    const bool all_matched = c.unmatched.empty() && c.arguments != std::vector<std::string>{""};
    EXPECT_EQ(choice.all_matched, all_matched);
    EXPECT_EQ(choice.unmatched, c.unmatched);
    EXPECT_EQ(choice.unmatched_is_position, c.unmatched_is_position);
  }
}

}  // namespace
}  // namespace tvk
