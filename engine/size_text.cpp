// Entry sizes as decimal text, and the lenient conversion by which a reader
// turns a size text back into a number.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/packed_file.h"

namespace tarvok {
namespace {

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string SizeText(std::int64_t size) {
  return std::to_string(size);
}

std::int32_t ConvertSizeText(const std::string& text) {
  const auto fail = [&text]() -> std::int32_t {
    throw EConvertError("'" + text + "' is not a valid integer value");
  };
  // The number ends at the end of the text or at its first NUL.
  const std::size_t end = std::min(text.find('\0'), text.size());
  std::size_t i = 0;
  while (i < end && text[i] == ' ') ++i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  bool hex = false;
  if (i < end && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= end) return fail();

  if (hex) {
    std::uint32_t value = 0;
    for (; i < end; ++i) {
      const int digit = HexDigit(static_cast<unsigned char>(text[i]));
      if (digit < 0 || (value >> 28) != 0) return fail();
      value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t value = 0;
  for (; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    if (value > limit) return fail();
  }
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                            : static_cast<std::int64_t>(value));
}

}  // namespace tarvok
