/*
 * Walks the argument list with one shared index: NextOption steps over options and stops at the
 * first operand, and ValueOf hands out the value NextOption cut off, or else steps over the next
 * argument.
 */
#include "cli/arguments.h"

#include <utility>

namespace tvk {

std::optional<std::string> Arguments::NextOption() {
  if (next_ >= args_.size() || operands_started_) return std::nullopt;
  const std::string& arg = args_[next_];
  if (arg == "--") {
    ++next_;
    operands_started_ = true;
    return std::nullopt;
  }
  if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
  ++next_;
  const std::size_t equals = arg.find('=');
  if (arg.starts_with("--") && equals != std::string::npos) {
    // "--directory=out" returns "--directory" and keeps "out" for ValueOf; "--directory=" keeps an
    // empty value, which still counts as given.
    value_ = arg.substr(equals + 1);
    return arg.substr(0, equals);
  }
  return arg;
}

std::string Arguments::ValueOf(const std::string& option, const char* what) {
  if (value_) return *std::exchange(value_, std::nullopt);
  if (next_ >= args_.size()) Fail("option " + Quoted(option) + " needs " + what);
  return args_[next_++];
}

}  // namespace tvk
