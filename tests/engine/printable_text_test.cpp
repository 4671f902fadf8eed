// Names and messages made printable for a terminal or a window: which bytes
// stay as they are and which are written as escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/printable_text.h"

namespace tarvok {
namespace {

using namespace std::string_literals;

// Runs tables of cases through the two functions that make bytes printable. A case pairs input
// bytes with the exact text expected, and ExpectShown compares them for whichever function it is
// handed. The common table goes through both PrintableText and PrintableLine, and each test then
// adds inputs on which the two differ. The last test checks IsActingCharacter on code points
// rather than on encoded bytes.
struct Shown {
  const char* label;
  std::string bytes;
  std::string text;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing case by its
// label.
void ExpectShown(const std::vector<Shown>& cases, std::string (*show)(std::string_view)) {
  for (const Shown& c : cases) EXPECT_EQ(show(c.bytes), c.text) << c.label;
}

#ifdef _WIN32
// "\" separates folders and stays.
const std::string kBackslash = "\\";
#else
// Doubled so that an escape can be told from the same characters in the input: the byte 1B gives
// \x1B, while those four characters typed out give \\x1B.
const std::string kBackslash = "\\\\";
#endif

// Both forms escape these alike.
const std::vector<Shown> kCommonCases = {
    {"empty", "", ""},
    {"plain", "a.txt", "a.txt"},
    {"blank and tilde", "my file~", "my file~"},
    {"two-byte", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"three-byte", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
    {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"largest scalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"below surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"above surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
    {"U+00A0, after C1", "\xC2\xA0", "\xC2\xA0"},
    {"named C escapes", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
    {"NUL", "a\0b"s, "a\\x00b"},
    {"ESC sequence", "\x1B[2J", "\\x1B[2J"},
    {"other C0", "\x01\x1F", "\\x01\\x1F"},
    {"DEL", "\x7F", "\\x7F"},
    {"backslash", "a\\b", "a" + kBackslash + "b"},
    {"C1 NEL", "\xC2\x85", "\\xC2\\x85"},
    {"C1 CSI", "\xC2\x9B" "2J", "\\xC2\\x9B2J"},
    {"C1 first and last", "\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"},
    {"raw C1 byte", "\x9B" "2J", "\\x9B2J"},
    {"stray continuation", "a\x80z", "a\\x80z"},
    {"0xFF and 0xFE", "\xFF\xFE", "\\xFF\\xFE"},
    {"0xC0 and 0xC1", "\xC0\xAF\xC1\xBF", "\\xC0\\xAF\\xC1\\xBF"},
    {"overlong slash", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
    {"overlong four", "\xF0\x80\x80\xAF", "\\xF0\\x80\\x80\\xAF"},
    {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"0xF5 lead", "\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},
    {"cut at end", "ab\xE2\x82", "ab\\xE2\\x82"},
    {"cut by ASCII", "\xE2\x82" "A", "\\xE2\\x82A"},
    {"cut by lead", "\xC3\xC3\xA9", "\\xC3\xC3\xA9"},
    {"cut four-byte", "\xF0\x9F\x98 ok", "\\xF0\\x9F\\x98 ok"},
};

TEST(PrintableText, KeepsValidTextAndEscapesControlsAndStrayBytes) {
  // Malformed input is escaped byte by byte, and a valid character right after it is still kept:
  // C3 C3 A9 gives \xC3 for the first byte and leaves C3 A9 as it is.
  ExpectShown(kCommonCases, PrintableText);
  // Only controls act on a terminal; layout characters are left to it.
  ExpectShown({{"RLO", "a\xE2\x80\xAE" "b", "a\xE2\x80\xAE" "b"},
               {"line separator", "\xE2\x80\xA8", "\xE2\x80\xA8"}},
              PrintableText);
}

TEST(PrintableLine, AlsoEscapesCharactersThatChangeTheLayout) {
  ExpectShown(kCommonCases, PrintableLine);
  // U+202E is encoded as E2 80 AE and becomes three escapes, one per byte. The last case holds
  // U+2010 and U+202F, which directly follow U+200F and U+202E, so a range that reaches one too
  // far fails.
  ExpectShown({{"RLO", "a\xE2\x80\xAE" "b", "a\\xE2\\x80\\xAEb"},
               {"LRM and RLM", "\xE2\x80\x8E\xE2\x80\x8F", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},
               {"isolates", "\xE2\x81\xA6\xE2\x81\xA9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
               {"zero width space", "\xE2\x80\x8B", "\\xE2\\x80\\x8B"},
               {"line separator", "\xE2\x80\xA8", "\\xE2\\x80\\xA8"},
               {"paragraph separator", "\xE2\x80\xA9", "\\xE2\\x80\\xA9"},
               {"Arabic letter mark", "\xD8\x9C", "\\xD8\\x9C"},
               {"byte-order mark", "\xEF\xBB\xBF" "a", "\\xEF\\xBB\\xBFa"},
               {"tag character", "\xF3\xA0\x80\x81", "\\xF3\\xA0\\x80\\x81"},
               {"neighbours stay", "\xE2\x80\x90\xE2\x80\xAF", "\xE2\x80\x90\xE2\x80\xAF"}},
              PrintableLine);
}

TEST(IsActingCharacter, ControlsAndLayoutCharactersOnly) {
  for (const char32_t acting : {0x00u, 0x1Bu, 0x7Fu, 0x85u, 0x9Fu, 0x200Eu, 0x202Eu, 0x2066u,
                                0xFEFFu, 0xE007Fu})
    EXPECT_TRUE(IsActingCharacter(acting)) << std::hex << static_cast<unsigned>(acting);
  // 0x20, 0x7E and 0xA0 lie right beside the control ranges, and 0x2010 directly follows the mark
  // U+200F.
  for (const char32_t shown : {0x20u, 0x41u, 0x7Eu, 0xA0u, 0xE9u, 0x2010u, 0x20ACu, 0x1F600u})
    EXPECT_FALSE(IsActingCharacter(shown)) << std::hex << static_cast<unsigned>(shown);
}

}  // namespace
}  // namespace tarvok
