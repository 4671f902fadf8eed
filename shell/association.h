// The ".tvk" file type in the platform's file-type registry: Registrate writes
// the four keys, Unregistrate deletes them. The algorithms are written once,
// over the four operations of RegistryKeys; each platform supplies those.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "engine/errors.h"

namespace tarvok {

// A registry value could not be written, or a key could not be opened,
// created or removed.
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

namespace shell {

enum class DeleteResult { kRemoved, kAbsent, kFailed };

// Keys below the root of file types ("\" between nested key names), each
// with a default string value. At most one key is open at a time.
class RegistryKeys {
 public:
  virtual ~RegistryKeys() = default;
  // Opens the key, creating it and every missing key on its path first.
  // False when it cannot.
  virtual bool OpenKey(const std::string& key_path) = 0;
  // Sets the open key's default value; raises ERegistryException when the
  // system refuses.
  virtual void WriteDefaultValue(const std::string& text) = 0;
  virtual void CloseKey() = 0;
  // Removes the key with all its subkeys, children first.
  virtual DeleteResult DeleteKeyTree(const std::string& key_path) = 0;
  // Why the last DeleteKeyTree failed: a failure naming the file or key and
  // the system's reason, or the system's own refusal; null when not known.
  virtual std::exception_ptr FailureCause() const { return nullptr; }
};

// The platform's own registry of file types for this user.
std::unique_ptr<RegistryKeys> OpenPlatformRegistry();

inline constexpr const char* kExtensionKey = ".tvk";
inline constexpr const char* kTypeKey = "file TVK";
inline constexpr const char* kTypeDescription = "Files packed by Bandro";
inline constexpr const char* kIconKey = "file TVK\\DefaultIcon";
inline constexpr const char* kOpenCommandKey = "file TVK\\Shell\\Open\\Command";

// Writes the registration for the program at exe_path and returns the
// message to show: "Files was associated!".
std::string Registrate(RegistryKeys& keys, const std::string& exe_path);
// Deletes the registration and returns the message to show:
// "Files was unassociated!" or "Files is not associated!".
std::string Unregistrate(RegistryKeys& keys);

}  // namespace shell
}  // namespace tarvok
