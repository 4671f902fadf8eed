// How the Win32 list shows a line of UTF-8 text, the program's own form of
// names on every code page: every character that would act, and every byte
// that is no part of UTF-8, as escapes; every other character as it is, in
// and out of the ANSI code page.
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

const std::vector<Shown> kCases = {
    {"path", "C:\\docs\\a.txt", "C:\\docs\\a.txt"},
    {"line break", "two\nlines", "two\\x0Alines"},
    {"ESC", "\x1B[2J", "\\x1B[2J"},
    {"NUL", std::string("a\0b", 3), "a\\x00b"},
    {"DEL", "\x7F", "\\x7F"},
    {"letters of 1252", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"letters of no ANSI code page here", "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9",
     "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9"},
    // Shift-JIS "表" in UTF-8; its 0x5C in Shift-JIS is no concern of UTF-8.
    {"no separator inside a character", "\xE8\xA1\xA8\\x", "\xE8\xA1\xA8\\x"},
    {"C1 control", "x\xC2\x81", "x\\xC2\\x81"},
    {"bidi override",
     "a\xE2\x80\xAE"
     "b",
     "a\\xE2\\x80\\xAE"
     "b"},
    {"no UTF-8", "caf\xE9", "caf\\xE9"},
};

TEST(ShownLineTest, SingleByteCodePage) {
  if (::GetACP() != 1252) GTEST_SKIP() << "code page " << ::GetACP();
  ExpectShown(kCases);
}

TEST(DoubleByteShownLineTest, DoubleByteCodePage) {
  // Runs in code page 932 with LC_ALL=ja_JP.UTF-8 under Wine.
  if (::GetACP() != 932) GTEST_SKIP() << "code page " << ::GetACP();
  ExpectShown(kCases);
}

}  // namespace
}  // namespace tarvok::ui::win32
