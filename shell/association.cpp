#include "shell/association.h"

namespace tarvok::shell {
namespace {

// Closes the open key on every path out of a row.
class OpenKeyGuard {
 public:
  explicit OpenKeyGuard(RegistryKeys& keys) : keys_(keys) {}
  ~OpenKeyGuard() { keys_.CloseKey(); }
  OpenKeyGuard(const OpenKeyGuard&) = delete;
  OpenKeyGuard& operator=(const OpenKeyGuard&) = delete;

 private:
  RegistryKeys& keys_;
};

void WriteRow(RegistryKeys& keys, const std::string& key_path, const std::string& value) {
  // A key that cannot be opened is a failure, never a silently skipped row.
  if (!keys.OpenKey(key_path))
    throw ERegistryException("Failed to create the registry key '" + key_path + "'");
  OpenKeyGuard guard(keys);
  keys.WriteDefaultValue(value);
}

// The failure names the key; the registry's reason for it, when known, is
// kept as its cause.
[[noreturn]] void FailToRemove(const RegistryKeys& keys, const std::string& key_path) {
  const ERegistryException failure("Failed to remove the registry key '" + key_path + "'");
  const std::exception_ptr cause = keys.FailureCause();
  if (!cause) throw failure;
  try {
    std::rethrow_exception(cause);
  } catch (...) {
    std::throw_with_nested(failure);
  }
}

}  // namespace

// The messages' grammar ("Files was associated!", "Files is not
// associated!") is the program's own and kept as it has always read.
std::string Registrate(RegistryKeys& keys, const std::string& exe_path) {
  WriteRow(keys, kExtensionKey, kTypeKey);
  WriteRow(keys, kTypeKey, kTypeDescription);
  WriteRow(keys, kIconKey, exe_path + ", 1");
  WriteRow(keys, kOpenCommandKey, "\"" + exe_path + "\" \"%1\"");
  return "Files was associated!";
}

std::string Unregistrate(RegistryKeys& keys) {
  switch (keys.DeleteKeyTree(kExtensionKey)) {
    case DeleteResult::kAbsent:
      return "Files is not associated!";
    case DeleteResult::kFailed:
      // A registration that exists but cannot be removed is a failure.
      FailToRemove(keys, kExtensionKey);
    case DeleteResult::kRemoved:
      break;
  }
  if (keys.DeleteKeyTree(kTypeKey) == DeleteResult::kFailed) FailToRemove(keys, kTypeKey);
  return "Files was unassociated!";
}

}  // namespace tarvok::shell
