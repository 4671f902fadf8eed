// The association's keys in the Windows registry, below HKEY_CLASSES_ROOT,
// through the ANSI registry functions.
#include <windows.h>

#include <string>
#include <vector>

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
    // The data are the text's bytes and its terminating NUL.
    if (current_ == nullptr ||
        ::RegSetValueExA(current_, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS)
      throw ERegistryException("Failed to set data for ''");
  }

  void CloseKey() override {
    if (current_ == nullptr) return;
    ::RegCloseKey(current_);
    current_ = nullptr;
  }

  DeleteResult DeleteKeyTree(const std::string& key_path) override {
    CloseKey();
    switch (DeleteTree(HKEY_CLASSES_ROOT, key_path)) {
      case ERROR_SUCCESS:
        return DeleteResult::kRemoved;
      case ERROR_FILE_NOT_FOUND:
        return DeleteResult::kAbsent;
      default:
        return DeleteResult::kFailed;
    }
  }

 private:
  HKEY current_ = nullptr;
};

}  // namespace

std::unique_ptr<RegistryKeys> OpenPlatformRegistry() {
  return std::make_unique<WindowsRegistry>();
}

}  // namespace tarvok::shell
