// The arguments of one of tvk's commands: its options, then its operands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tvk {

// Bad usage: what was wrong, in one line ("extract: option '-C' needs a
// folder"); tvk says it, points to the help and exits 2.
struct BadUsage {
  std::string what;
};

inline std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// The options come before the operands: the first argument that is no
// option ("-" is none) starts the operands, and "--" ends the options. A long
// option may carry its value after "=". Every misuse raises BadUsage, naming
// the command.
class Arguments {
 public:
  Arguments(std::string command, std::vector<std::string> args)
      : command_(std::move(command)), args_(std::move(args)) {}

  // The next option, or nothing at the first operand.
  std::optional<std::string> NextOption();
  // The value of an option that takes one: after "=", or the next argument;
  // `what` says what it is ("a folder").
  std::string ValueOf(const std::string& option, const char* what);
  // An option that takes no value but was given one with "=".
  void NoValue(const std::string& option) const {
    if (value_) Fail("option " + Quoted(option) + " takes no value");
  }
  // An option given twice.
  void Once(bool& given, const std::string& option) const {
    if (given) Fail("option " + Quoted(option) + " given twice");
    given = true;
  }
  [[noreturn]] void Unknown(const std::string& option) const {
    Fail("unknown option " + Quoted(option));
  }

  std::vector<std::string> Operands() const {
    return {args_.begin() + static_cast<std::ptrdiff_t>(next_), args_.end()};
  }
  // Whether "--" ended the options.
  bool options_ended() const { return operands_started_; }

  [[noreturn]] void Fail(const std::string& what) const { throw BadUsage{command_ + ": " + what}; }

 private:
  std::string command_;
  std::vector<std::string> args_;
  std::size_t next_ = 0;
  bool operands_started_ = false;
  std::optional<std::string> value_;
};

}  // namespace tvk
