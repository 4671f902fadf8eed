// The exceptions by which the engine reports failures. Their messages are the
// texts that the window's error box and `tvk` show.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace tarvok {

// Base of every failure the program raises itself.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message), message_(message) {}
  // The whole message; unlike what(), it goes on past a NUL byte (a size text
  // quoted from a damaged packed file may hold one).
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// A file operation failed. `code` is the system's error number where there is
// one (0 otherwise); `path` is the file concerned, empty when unknown.
class EInOutError : public Exception {
 public:
  EInOutError(const std::string& message, int code, std::string path = {})
      : Exception(message), code_(code), path_(std::move(path)) {}
  int code() const { return code_; }
  const std::string& path() const { return path_; }

 private:
  int code_;
  std::string path_;
};

// A size text is not a number.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Memory for a buffer could not be obtained.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// Input that the packed-file format cannot hold, a source replaced by another
// file after it was measured, or a packed file whose entry would name no file
// or the packed file itself. Raised before anything is written for it (a
// packed file that is written to a file is then left as it was).
class ERefused : public Exception {
 public:
  explicit ERefused(const std::string& message, std::string path = {})
      : Exception(message), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The operating system's refusal, in its own words, kept as the cause of the
// failure it led to (std::throw_with_nested). `code` is the system's error
// number, carried in the message after the words.
class ESystemError : public Exception {
 public:
  ESystemError(const std::string& words, int code)
      : Exception((words.empty() ? "error" : words) + " (" + std::to_string(code) + ")"),
        code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// The silent failure: work stopped by the user. Shown by no error box.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// A failure's own message: the whole of it for the program's own (what()
// would stop at a NUL byte).
inline std::string MessageOf(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) return own->message();
  return failure.what();
}

// A failure's message followed by those of its causes, the nested exceptions
// that it was thrown with (std::throw_with_nested), each after ": ".
inline std::string MessageWithCauses(const std::exception& failure) {
  std::string text = MessageOf(failure);
  try {
    std::rethrow_if_nested(failure);
  } catch (const std::exception& cause) {
    text += ": " + MessageWithCauses(cause);
  } catch (...) {
  }
  return text;
}

// Raises `failure` with `cause` nested in it as the reason.
template <typename Failure, typename Cause>
[[noreturn]] void ThrowWithCause(const Failure& failure, const Cause& cause) {
  try {
    throw cause;
  } catch (...) {
    std::throw_with_nested(failure);
  }
}

// The error box's text for a message: a "." is appended when the message is
// not empty and its last byte sorts after ".".
inline std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace tarvok
