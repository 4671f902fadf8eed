// The association's keys in the Windows registry, below HKEY_CLASSES_ROOT,
// through the ANSI registry functions.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/system_words.h"
#include "shell/association.h"

namespace tarvok::shell {
namespace {

// The names of the direct subkeys of an open key.
std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    const LONG result =
        ::RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// Removes the key `name` below `parent` with its subkeys, children first. A
// subkey that cannot be reached or removed is passed over; the key itself is
// tried all the same. Returns RegDeleteKeyA's answer for the key.
LONG DeleteTree(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    for (const std::string& child : SubkeyNames(key)) (void)DeleteTree(key, child);
    ::RegCloseKey(key);
  }
  return ::RegDeleteKeyA(parent, name.c_str());
}

ESystemError SystemRefusal(LONG code) {
  return ESystemError(io::SystemWords(static_cast<int>(code)), static_cast<int>(code));
}

class WindowsRegistry : public RegistryKeys {
 public:
  WindowsRegistry() = default;
  WindowsRegistry(const WindowsRegistry&) = delete;
  WindowsRegistry& operator=(const WindowsRegistry&) = delete;
  ~WindowsRegistry() override { CloseKey(); }

  bool OpenKey(const std::string& key_path) override {
    CloseKey();
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return false;
    current_ = key;
    return true;
  }

  void WriteDefaultValue(const std::string& text) override {
    const ERegistryException failure("Failed to set data for ''");
    if (current_ == nullptr) throw failure;
    // The data are the text's bytes and its terminating NUL.
    const LONG result =
        ::RegSetValueExA(current_, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
    if (result != ERROR_SUCCESS) ThrowWithCause(failure, SystemRefusal(result));
  }

  void CloseKey() override {
    if (current_ == nullptr) return;
    ::RegCloseKey(current_);
    current_ = nullptr;
  }

  DeleteResult DeleteKeyTree(const std::string& key_path) override {
    CloseKey();
    failure_code_ = ERROR_SUCCESS;
    switch (const LONG result = DeleteTree(HKEY_CLASSES_ROOT, key_path)) {
      case ERROR_SUCCESS:
        return DeleteResult::kRemoved;
      case ERROR_FILE_NOT_FOUND:
        return DeleteResult::kAbsent;
      default:
        failure_code_ = result;
        return DeleteResult::kFailed;
    }
  }

  std::exception_ptr FailureCause() const override {
    if (failure_code_ == ERROR_SUCCESS) return nullptr;
    return std::make_exception_ptr(SystemRefusal(failure_code_));
  }

 private:
  HKEY current_ = nullptr;
  LONG failure_code_ = ERROR_SUCCESS;  // RegDeleteKeyA's answer of the last failed removal
};

}  // namespace

std::unique_ptr<RegistryKeys> OpenPlatformRegistry() {
  return std::make_unique<WindowsRegistry>();
}

}  // namespace tarvok::shell
