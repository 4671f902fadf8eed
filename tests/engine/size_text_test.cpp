// The size conversion by which a reader turns a size text into an entry size,
// and the size text a writer makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "engine/packed_file.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;

// Checks ConvertSizeText, which reads a size text into a signed 32-bit number, and SizeText, which
// writes one. Two parameterized fixtures split the inputs: SizeTextConverts expects a value,
// SizeTextFails expects an EConvertError that quotes the input. Label turns each input into the
// name of its test, so a failing case can be found by name. The last tests check the plain decimal
// form and that ConvertSizeText takes back what SizeText gives.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Converts {
  // A std::string and not a C string, because some texts hold NUL bytes that must reach the
  // conversion with whatever follows them.
  std::string text;
  std::int32_t value;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter, with
// unprintable bytes escaped.
void PrintTo(const Converts& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

// A case's label: the size text with every byte but letters and digits
// spelled as a word, since a test name holds nothing else.
std::string Label(const std::string& text) {
  constexpr std::pair<char, const char*> kWords[] = {
      {' ', "Blank"}, {'\t', "Tab"},   {'\0', "Nul"}, {'+', "Plus"},
      {'-', "Minus"}, {'$', "Dollar"}, {'.', "Dot"},  {'\\', "Backslash"}};
  // Two inputs of one suite must not get the same label, since GoogleTest refuses duplicate test
  // names. "-$1" becomes "MinusDollar1", and the empty text needs a word of its own because a name
  // cannot be empty.
  std::string label = text.empty() ? "Empty" : "";
  for (const char c : text) {
    const auto word = std::find_if(std::begin(kWords), std::end(kWords),
                                   [c](const auto& w) { return w.first == c; });
    // The cast is needed because isalnum is undefined for negative values, which a byte such as
    // \xB3 has where char is signed.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      label += c;
    } else if (word != std::end(kWords)) {
      label += word->second;
    } else {
      // "Byte", two hexadecimal digits and the closing NUL take seven of the eight bytes.
      char byte[8];
      std::snprintf(byte, sizeof byte, "Byte%02X", static_cast<unsigned char>(c));
      label += byte;
    }
  }
  return label;
}

std::string ConvertsLabel(const ::testing::TestParamInfo<Converts>& info) {
  return Label(info.param.text);
}
std::string FailsLabel(const ::testing::TestParamInfo<std::string>& info) {
  return Label(info.param);
}

class SizeTextConverts : public ::testing::TestWithParam<Converts> {};

TEST_P(SizeTextConverts, ToItsValue) {
  EXPECT_EQ(ConvertSizeText(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Decimal, SizeTextConverts,
    ::testing::Values(Converts{"0", 0}, Converts{"3", 3}, Converts{"12345", 12345},
                      Converts{"2147483647", kMax}, Converts{"-2147483648", kMin},
                      Converts{"00000000002147483647", kMax}, Converts{"007", 7}, Converts{"+5", 5},
                      Converts{"-5", -5}, Converts{"-0", 0}, Converts{"+0", 0}),
    ConvertsLabel);

INSTANTIATE_TEST_SUITE_P(Blanks, SizeTextConverts,
                         ::testing::Values(Converts{" 7", 7}, Converts{"    42", 42},
                                           Converts{"  -7", -7}, Converts{"  +7", 7},
                                           Converts{"  $1F", 31}),
                         ConvertsLabel);

// Up to 32 significant bits are taken as a bit pattern, so $FFFFFFFF is -1. A minus then negates
// that value: -$FFFFFFFF is 1, and -$80000000 wraps round to kMin again.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, SizeTextConverts,
    ::testing::Values(Converts{"$10", 16}, Converts{"x1f", 31}, Converts{"X1F", 31},
                      Converts{"0x10", 16}, Converts{"0XaBc", 0xABC}, Converts{"$0", 0},
                      Converts{"$7FFFFFFF", kMax}, Converts{"$80000000", kMin},
                      Converts{"$FFFFFFFF", -1}, Converts{"0xffffffff", -1}, Converts{"-$1", -1},
                      Converts{"-0x10", -16}, Converts{"+x10", 16}, Converts{"-$FFFFFFFF", 1},
                      Converts{"-$80000000", kMin},
                      // Leading zeros are no significant bits.
                      Converts{"$000000001", 1}, Converts{"0x0000000000FFFFFFFF", -1}),
    ConvertsLabel);

// Conversion stops at the first NUL, so "12\0xyz" gives 12. The s suffix makes each literal keep
// the bytes after its NUL.
INSTANTIATE_TEST_SUITE_P(EndsAtNul, SizeTextConverts,
                         ::testing::Values(Converts{"12\0"s, 12}, Converts{"12\0xyz"s, 12},
                                           Converts{"$A\0 "s, 10}, Converts{" 5\0\0"s, 5},
                                           Converts{"-3\0-"s, -3}),
                         ConvertsLabel);

class SizeTextFails : public ::testing::TestWithParam<std::string> {};

TEST_P(SizeTextFails, QuotingTheWholeText) {
  const std::string& text = GetParam();
  try {
    ConvertSizeText(text);
    ADD_FAILURE() << "converted";
  } catch (const EConvertError& error) {
    // The message holds the text in full, including a NUL and the bytes after it, although the
    // conversion itself stops at the NUL.
    EXPECT_EQ(error.message(), "'" + text + "' is not a valid integer value");
  }
}

// An octal escape takes at most three digits, so "\0005" is a NUL followed by the character 5.
// Nothing stands before the NUL, which makes the text as good as empty.
INSTANTIATE_TEST_SUITE_P(Empty, SizeTextFails,
                         ::testing::Values(""s, " "s, "    "s, "\0"s, "\0005"s, "  \0007"s),
                         FailsLabel);

// Decimal texts are held to the signed range, hexadecimal ones to 32 bits: $100000000 needs 33
// bits and fails, though $FFFFFFFF converts.
INSTANTIATE_TEST_SUITE_P(OutOfRange, SizeTextFails,
                         ::testing::Values("2147483648"s, "-2147483649"s, "99999999999"s,
                                           "$100000000"s, "0x1FFFFFFFF"s, "-$100000000"s,
                                           "xFFFFFFFFF"s),
                         FailsLabel);

INSTANTIATE_TEST_SUITE_P(SignsAndPrefixesWithoutDigits, SizeTextFails,
                         ::testing::Values("+"s, "-"s, "$"s, "x"s, "X"s, "0x"s, "0X"s, "-$"s,
                                           "+0x"s, "$\0001"s),
                         FailsLabel);

// Blanks may only lead: one after the digits, a sign or a prefix fails, and a tab is no blank.
// "1x\0" shows that a bad byte before the NUL still counts.
INSTANTIATE_TEST_SUITE_P(BadBytes, SizeTextFails,
                         ::testing::Values("12 "s, "1 2"s, "12a"s, "a1"s, "+-1"s, "--1"s, "- 1"s,
                                           "+ 1"s, "$ 1"s, "0x-1"s, "$G"s, "1.5"s, "\t1"s, "1\t"s,
                                           "$0x1"s, "0xx1"s, "1x\0"s, "\\5"s, "\xB3"s),
                         FailsLabel);

TEST(SizeText, IsPlainDecimal) {
  EXPECT_EQ(SizeText(0), "0");
  EXPECT_EQ(SizeText(3), "3");
  EXPECT_EQ(SizeText(12345), "12345");
  EXPECT_EQ(SizeText(2147483647), "2147483647");
}

TEST(SizeText, ConvertsBackToItsValue) {
  // 9 and 10, and 99 and 100, are where the text grows by a digit. kMax is the largest size an
  // entry can have.
  for (const std::int32_t size : {0, 1, 9, 10, 99, 100, 65535, 1 << 20, kMax})
    EXPECT_EQ(ConvertSizeText(SizeText(size)), size) << size;
}

}  // namespace
}  // namespace tarvok::testing
