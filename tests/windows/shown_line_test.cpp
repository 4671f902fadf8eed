// How the Win32 list shows a line of ANSI code page bytes: every character
// that would act, and every byte that is no character, as escapes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/win32/shown_line.h"

namespace tarvok::ui::win32 {
namespace {

struct Shown {
  const char* label;
  std::string bytes;
  std::string text;
};

void ExpectShown(const std::vector<Shown>& cases) {
  for (const Shown& c : cases) EXPECT_EQ(ShownLine(c.bytes), c.text) << c.label;
}

// In every code page: ASCII text and folder separators stay, controls do not.
const std::vector<Shown> kAsciiCases = {
    {"path", "C:\\docs\\a.txt", "C:\\docs\\a.txt"},
    {"line break", "two\nlines", "two\\x0Alines"},
    {"ESC", "\x1B[2J", "\\x1B[2J"},
    {"NUL", std::string("a\0b", 3), "a\\x00b"},
    {"DEL", "\x7F", "\\x7F"},
};

TEST(ShownLineTest, SingleByteCodePage) {
  if (::GetACP() != 1252) GTEST_SKIP() << "code page " << ::GetACP();
  ExpectShown(kAsciiCases);
  ExpectShown({
      {"letters", "caf\xE9 \x80 \xFF", "caf\xE9 \x80 \xFF"},
      // Bytes that code page 1252 leaves undefined stand for C1 controls.
      {"undefined", "\x81\x8D\x8F\x90\x9D", "\\x81\\x8D\\x8F\\x90\\x9D"},
  });
}

TEST(DoubleByteShownLineTest, DoubleByteCodePage) {
  // Runs in code page 932 with LC_ALL=ja_JP.UTF-8 under Wine.
  if (::GetACP() != 932) GTEST_SKIP() << "code page " << ::GetACP();
  ExpectShown(kAsciiCases);
  ExpectShown({
      // Shift-JIS "表": its second byte 0x5C belongs to it.
      {"double-byte", "\x95\x5C.txt", "\x95\x5C.txt"},
      {"cut at the end", "a\x95", "a\\x95"},
      {"single-byte katakana", "\xB1", "\xB1"},
  });
}

}  // namespace
}  // namespace tarvok::ui::win32
