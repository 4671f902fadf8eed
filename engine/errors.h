// The exceptions by which the engine reports failures. Their messages are the
// texts that the window's error box and `tvk` show.
#pragma once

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

// The silent failure: work stopped by the user. Shown by no error box.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// The error box's text for a message: a "." is appended when the message is
// not empty and its last byte sorts after ".".
inline std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace tarvok
