// The association's keys in the Windows registry, below the current user's
// classes (HKEY_CURRENT_USER\Software\Classes), through the wide registry
// functions. The user's own classes need no elevation, and Explorer reads
// them over the machine's. Key paths and texts arrive as UTF-8.
#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "engine/system_words.h"
#include "shell/association.h"

namespace tarvok::shell {
namespace {

constexpr const wchar_t* kClassesRoot = L"Software\\Classes";

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

// A key path below the user's classes.
std::wstring ClassesPath(const std::string& key_path) {
  return std::wstring(kClassesRoot) + L"\\" + Wide(key_path);
}

// The names of the direct subkeys of an open key.
std::vector<std::wstring> SubkeyNames(HKEY key) {
  std::vector<std::wstring> names;
  for (DWORD index = 0;; ++index) {
    // A key name holds at most 255 characters.
    wchar_t name[256];
    DWORD length = sizeof name / sizeof name[0];
    const LONG result =
        ::RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// Removes the key `name` below `parent` with its subkeys, children first. A
// subkey that cannot be reached or removed is passed over; the key itself is
// tried all the same. Returns RegDeleteKeyW's answer for the key.
LONG DeleteTree(HKEY parent, const std::wstring& name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    for (const std::wstring& child : SubkeyNames(key)) (void)DeleteTree(key, child);
    ::RegCloseKey(key);
  }
  return ::RegDeleteKeyW(parent, name.c_str());
}

ESystemError SystemRefusal(LONG code) {
  return ESystemError(io::SystemWords(static_cast<int>(code)), static_cast<int>(code));
}

class WindowsRegistry : public RegistryKeys {
 public:
  WindowsRegistry() = default;
  WindowsRegistry(const WindowsRegistry&) = delete;
  WindowsRegistry& operator=(const WindowsRegistry&) = delete;
  // Explorer keeps what it read of the file types until it is told that
  // they changed.
  ~WindowsRegistry() override {
    CloseKey();
    if (changed_) ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  }

  bool OpenKey(const std::string& key_path) override {
    CloseKey();
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, ClassesPath(key_path).c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
      return false;
    current_ = key;
    changed_ = true;  // the key may be new
    return true;
  }

  void WriteDefaultValue(const std::string& text) override {
    const ERegistryException failure("Failed to set data for ''");
    if (current_ == nullptr) throw failure;
    // The data are the text's characters and its terminating NUL.
    const std::wstring wide = Wide(text);
    const LONG result =
        ::RegSetValueExW(current_, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                         static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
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
    HKEY classes = nullptr;
    LONG result = ::RegOpenKeyExW(HKEY_CURRENT_USER, kClassesRoot, 0, KEY_ALL_ACCESS, &classes);
    if (result == ERROR_SUCCESS) {
      result = DeleteTree(classes, Wide(key_path));
      ::RegCloseKey(classes);
    }
    switch (result) {
      case ERROR_SUCCESS:
        changed_ = true;
        return DeleteResult::kRemoved;
      case ERROR_FILE_NOT_FOUND:
        return DeleteResult::kAbsent;
      default:
        changed_ = true;  // subkeys may be gone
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
  bool changed_ = false;               // whether Explorer must be told
  LONG failure_code_ = ERROR_SUCCESS;  // RegDeleteKeyW's answer of the last failed removal
};

}  // namespace

std::unique_ptr<RegistryKeys> OpenPlatformRegistry() {
  return std::make_unique<WindowsRegistry>();
}

}  // namespace tarvok::shell
