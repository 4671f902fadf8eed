// The rule for the final full stop of a shown message.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/errors.h"

namespace tarvok {
namespace {

// The last byte decides: '/' (0x2F), just above '.' (0x2E), gains a stop, while '-' (0x2D) gains
// none. 0xE9 must compare as unsigned; as a negative char it would sort below.
TEST(ErrorBoxText, AppendsAFullStopAfterBytesThatSortAfterIt) {
  // An empty message has no last byte and stays empty.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"File not found", "File not found."},
      {"I/O error 21", "I/O error 21."},
      {"ends in a slash/", "ends in a slash/."},
      {"ends in a byte above 127\xE9", "ends in a byte above 127\xE9."},
      {"already.", "already."},
      {"shouted!", "shouted!"},
      {"quoted 'a.txt'", "quoted 'a.txt'"},
      {"blank ", "blank "},
      {"dash-", "dash-"},
      {"comma,", "comma,"},
      {".", "."},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(ErrorBoxText(message), shown) << message;
}

}  // namespace
}  // namespace tarvok
