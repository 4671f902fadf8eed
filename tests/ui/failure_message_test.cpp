// What a failure tells the user, the same in every view: its whole message
// and its causes', the file it names, the system's error number, and nothing
// for EAbort.
#include "ui/failure_message.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "shell/association.h"

namespace tarvok::ui {
namespace {

using namespace std::string_literals;

// The failure that `raise` throws, as the views' handlers catch it.
std::exception_ptr Caught(const std::function<void()>& raise) {
  try {
    raise();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

template <typename Failure>
std::function<void()> Raise(Failure failure) {
  return [failure] { throw failure; };
}

// Runs `cause`, and raises `outer` with the failure of it nested.
template <typename Outer>
std::function<void()> Over(Outer outer, std::function<void()> cause) {
  return [outer, cause] {
    try {
      cause();
    } catch (...) {
      std::throw_with_nested(outer);
    }
  };
}

struct Case {
  const char* label;
  std::function<void()> raise;
  std::optional<std::string> text;  // nothing: silent
  int code = 0;
  std::optional<std::string> path = std::nullopt;
  bool names_registry_keys = false;
};

TEST(FailureMessage, TellsEveryKindOfFailure) {
  const Case cases[] = {
      {"I/O failure", Raise(EInOutError("I/O error 5", 5, "a.txt")), "I/O error 5", 5, "a.txt"},
      {"I/O failure on a file without a name", Raise(EInOutError("Invalid filename", 0, "")),
       "Invalid filename", 0, ""},
      {"refusal naming a file", Raise(ERefused("File too large", "big.bin")), "File too large", 0,
       "big.bin"},
      {"refusal naming none", Raise(ERefused("Too many files")), "Too many files"},
      {"conversion", Raise(EConvertError("'1x' is not a valid integer value")),
       "'1x' is not a valid integer value"},
      // what() stops at the NUL byte; the message goes on.
      {"NUL in the message", Raise(EConvertError("'1x\0y' is not a valid integer value"s)),
       "'1x\0y' is not a valid integer value"s},
      {"registry", Raise(ERegistryException("Failed to set data for 'file TVK\\DefaultIcon'")),
       "Failed to set data for 'file TVK\\DefaultIcon'", 0, std::nullopt, true},
      {"own memory failure", Raise(EOutOfMemory()), "Out of memory"},
      {"the library's memory failure", Raise(std::bad_alloc()), "Out of memory"},
      {"standard exception", Raise(std::runtime_error("something broke")), "something broke"},
      {"no exception class", Raise(42), "Unknown failure"},
      {"abort", Raise(EAbort()), std::nullopt},
      // Causes follow the failure, each after ": ".
      {"with a cause",
       Over(ERefused("Can't pack b.txt", "b.txt"),
            Raise(EInOutError("File not found", 2, "a.txt"))),
       "Can't pack b.txt: File not found", 0, "b.txt"},
      {"cause of a cause",
       Over(Exception("Can't register"),
            Over(EInOutError("Disk full", 0, "/h/x"), Raise(std::runtime_error("short write")))),
       "Can't register: Disk full: short write", 0, "/h/x"},
      // Only the failure's own number; its file, or else its nearest cause's.
      {"cause naming the file",
       Over(Exception("Can't register"), Raise(EInOutError("I/O error 5", 5, "k"))),
       "Can't register: I/O error 5", 0, "k"},
      {"cause with a NUL byte", Over(Exception("Can't list"), Raise(EConvertError("'\0'"s))),
       "Can't list: '\0'"s},
      {"registry cause", Over(Exception("Can't register"), Raise(ERegistryException("a\\b"))),
       "Can't register: a\\b", 0, std::nullopt, true},
      {"unknown cause", Over(std::runtime_error("outer"), Raise(7)), "outer: Unknown failure"},
      // Work stopped by the user is silent, whatever tells of it.
      {"aborted cause", Over(Exception("Can't pack"), Raise(EAbort())), std::nullopt},
      {"abort with a cause", Over(EAbort(), Raise(EInOutError("File not found", 2, "a"))),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<FailureMessage> message = FailureMessageOf(Caught(c.raise));
    ASSERT_EQ(message.has_value(), c.text.has_value());
    if (!message) continue;
    EXPECT_EQ(message->text, *c.text);
    EXPECT_EQ(message->code, c.code);
    EXPECT_EQ(message->path, c.path);
    EXPECT_EQ(message->names_registry_keys, c.names_registry_keys);
  }
}

}  // namespace
}  // namespace tarvok::ui
