// The association in the real Windows registry (under Wine here): what
// Registrate and Unregistrate leave in the current user's classes
// (HKEY_CURRENT_USER\Software\Classes), and that they leave the machine's alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "shell/association.h"

namespace tarvok::shell {
namespace {

constexpr const char* kExePath = "C:\\Program Files\\Tarvok Suite\\tarvok.exe";

// A key path below the user's classes.
std::string Classes(const std::string& key_path) {
  return "Software\\Classes\\" + key_path;
}

// The default value of a key: its type and its raw data, or nothing when the
// key or the value is missing.
struct Value {
  DWORD type = 0;
  std::string data;
};

std::optional<Value> DefaultValue(const std::string& key_path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, Classes(key_path).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  Value value;
  char data[1024];
  DWORD length = sizeof data;
  const LONG result =
      ::RegQueryValueExA(key, "", nullptr, &value.type, reinterpret_cast<BYTE*>(data), &length);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS) return std::nullopt;
  value.data.assign(data, length);
  return value;
}

bool KeyExists(const std::string& key_path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, Classes(key_path).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  ::RegCloseKey(key);
  return true;
}

void SetValue(const std::string& key_path, const std::string& name, const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, Classes(key_path).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      ::RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)),
      ERROR_SUCCESS);
  ::RegCloseKey(key);
}

std::optional<std::string> NamedValue(const std::string& key_path, const std::string& name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, Classes(key_path).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  char data[1024];
  DWORD length = sizeof data;
  const LONG result = ::RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(data), &length);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS) return std::nullopt;
  return std::string(data, length);
}

// A text as REG_SZ stores it: its bytes and one NUL.
Value Stored(const std::string& text) {
  return {REG_SZ, text + '\0'};
}

void ExpectValue(const std::string& key_path, const Value& expected) {
  const auto value = DefaultValue(key_path);
  ASSERT_TRUE(value.has_value()) << key_path;
  EXPECT_EQ(value->type, expected.type) << key_path;
  EXPECT_EQ(value->data, expected.data) << key_path;
}

void ExpectRegistration(const std::string& exe_path) {
  ExpectValue(".tvk", Stored("file TVK"));
  ExpectValue("file TVK", Stored("Files packed by Bandro"));
  ExpectValue("file TVK\\DefaultIcon", Stored(exe_path + ", 1"));
  ExpectValue("file TVK\\Shell\\Open\\Command", Stored("\"" + exe_path + "\" \"%1\""));
}

// The system's answer kept as a registry failure's cause, or nothing.
std::optional<int> CauseCode(const ERegistryException& failure) {
  try {
    std::rethrow_if_nested(failure);
  } catch (const ESystemError& cause) {
    return cause.code();
  } catch (...) {
  }
  return std::nullopt;
}

// Whether the shown text is the failure's message, then the system's words
// for `code` and the code.
void ExpectShownWithCause(const ERegistryException& failure, const std::string& message,
                          LONG code) {
  const std::string shown = MessageWithCauses(failure);
  const std::string tail = " (" + std::to_string(code) + ")";
  EXPECT_TRUE(shown.starts_with(message + ": ")) << shown;
  EXPECT_TRUE(shown.ends_with(tail)) << shown;
  EXPECT_GT(shown.size(), message.size() + 2 + tail.size()) << "no words for the code: " << shown;
}

// A subkey below `parent` that the ANSI functions cannot name: its name is
// 256 characters long, which Wine takes while the enumeration has room for 255
// (and Windows refuses). So Unregistrate cannot reach it, and RegDeleteKeyA
// refuses the parent that still holds it. Removed again through the wide
// functions.
class UnreachableSubkey {
 public:
  explicit UnreachableSubkey(const std::string& parent)
      : path_(L"Software\\Classes\\" + std::wstring(parent.begin(), parent.end()) + L"\\" +
              std::wstring(256, L'x')) {
    HKEY key = nullptr;
    made_ = ::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (made_) ::RegCloseKey(key);
  }
  ~UnreachableSubkey() {
    if (made_) (void)::RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
  }
  UnreachableSubkey(const UnreachableSubkey&) = delete;
  UnreachableSubkey& operator=(const UnreachableSubkey&) = delete;
  bool made() const { return made_; }

 private:
  std::wstring path_;
  bool made_ = false;
};

// Every test starts with neither key in the registry, and leaves none.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    for (const char* key : {".tvk", "file TVK", "other type"})
      (void)::RegDeleteTreeA(HKEY_CURRENT_USER, Classes(key).c_str());
  }

  std::string Registrate(const std::string& exe_path = kExePath) {
    return shell::Registrate(*OpenPlatformRegistry(), exe_path);
  }
  std::string Unregistrate() { return shell::Unregistrate(*OpenPlatformRegistry()); }
};

TEST_F(RegistryTest, RegistrateWritesTheFourDefaultValues) {
  EXPECT_EQ(Registrate(), "Files was associated!");
  ExpectRegistration(kExePath);
}

// The user's own classes need no elevation; the machine's, which new keys
// through HKEY_CLASSES_ROOT land in, do under UAC.
TEST_F(RegistryTest, RegistrateWritesTheUsersClassesAndNotTheMachines) {
  for (const char* key : {".tvk", "file TVK"})
    (void)::RegDeleteTreeA(HKEY_LOCAL_MACHINE, Classes(key).c_str());
  Registrate();
  ExpectRegistration(kExePath);
  for (const char* key : {".tvk", "file TVK"}) {
    HKEY machine = nullptr;
    EXPECT_NE(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, Classes(key).c_str(), 0, KEY_READ, &machine),
              ERROR_SUCCESS)
        << "HKEY_LOCAL_MACHINE\\Software\\Classes\\" << key;
    if (machine != nullptr) ::RegCloseKey(machine);
  }
}

// A program folder outside the ANSI code page reaches the registry whole.
TEST_F(RegistryTest, RegistrateKeepsEveryCharacterOfTheProgramsPath) {
  const std::string exe_path = "C:\\Programme\\\u65e5\u672c \u03a9\\tarvok.exe";  // UTF-8
  const std::wstring wide_path = L"C:\\Programme\\\u65e5\u672c \u03a9\\tarvok.exe";
  Registrate(exe_path);
  const auto wide_value = [](const wchar_t* key_path) -> std::wstring {
    wchar_t data[512];
    DWORD length = sizeof data;
    DWORD type = 0;
    const std::wstring path = std::wstring(L"Software\\Classes\\") + key_path;
    if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"", RRF_RT_ANY, &type, data, &length) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      return L"(none)";
    return std::wstring(data, length / sizeof(wchar_t));
  };
  EXPECT_TRUE(wide_value(L"file TVK\\DefaultIcon") == wide_path + L", 1" + L'\0');
  EXPECT_TRUE(wide_value(L"file TVK\\Shell\\Open\\Command") ==
              L"\"" + wide_path + L"\" \"%1\"" + L'\0');
}

// Explorer keeps the file types it read until it hears SHCNE_ASSOCCHANGED:
// a window of the test's own listens for it as Explorer does. The notice
// may come sent (to the window procedure) or posted.
class AssociationChangeWatch {
 public:
  AssociationChangeWatch() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &Procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"TarvokChangeWatch";
    ::RegisterClassW(&window_class);  // fails harmlessly when it exists
    told_ = 0;
    window_ = ::CreateWindowExW(0, L"TarvokChangeWatch", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                window_class.hInstance, nullptr);
    SHChangeNotifyEntry everything{nullptr, TRUE};
    id_ = ::SHChangeNotifyRegister(window_, SHCNRF_ShellLevel | SHCNRF_InterruptLevel,
                                   SHCNE_ASSOCCHANGED, kNotice, 1, &everything);
  }
  ~AssociationChangeWatch() {
    if (id_ != 0) ::SHChangeNotifyDeregister(id_);
    if (window_ != nullptr) ::DestroyWindow(window_);
  }
  AssociationChangeWatch(const AssociationChangeWatch&) = delete;
  AssociationChangeWatch& operator=(const AssociationChangeWatch&) = delete;
  bool watching() const { return id_ != 0; }

  // Whether the notice came, waiting for it up to a few seconds.
  bool Told() const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (told_ == 0 && std::chrono::steady_clock::now() < end) {
      MSG message;
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
      if (told_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return told_ != 0;
  }

 private:
  static constexpr UINT kNotice = WM_APP + 1;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kNotice && (static_cast<LONG>(lparam) & SHCNE_ASSOCCHANGED) != 0) ++told_;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  static inline int told_ = 0;
  HWND window_ = nullptr;
  ULONG id_ = 0;
};

TEST_F(RegistryTest, RegistrateAndUnregistrateTellExplorer) {
  {
    const AssociationChangeWatch watch;
    ASSERT_TRUE(watch.watching()) << "SHChangeNotifyRegister refused";
    Registrate();
    EXPECT_TRUE(watch.Told()) << "after Registrate";
  }
  {
    const AssociationChangeWatch watch;
    ASSERT_TRUE(watch.watching()) << "SHChangeNotifyRegister refused";
    Unregistrate();
    EXPECT_TRUE(watch.Told()) << "after Unregistrate";
  }
}

TEST_F(RegistryTest, RegistrateTwiceLeavesWhatOnceDoes) {
  EXPECT_EQ(Registrate("C:\\old\\tarvok.exe"), "Files was associated!");
  EXPECT_EQ(Registrate(), "Files was associated!");
  ExpectRegistration(kExePath);
}

TEST_F(RegistryTest, RegistrateKeepsOtherValuesSubkeysAndTheOtherType) {
  SetValue(".tvk", "", "other type");
  SetValue(".tvk", "Content Type", "application/x-other");
  SetValue("other type", "", "Another program's files");
  SetValue("file TVK\\Shell\\Print\\Command", "", "print.exe \"%1\"");
  SetValue("FILE TVK\\shell\\open", "FriendlyName", "Open it");

  Registrate();

  ExpectRegistration(kExePath);
  EXPECT_EQ(NamedValue(".tvk", "Content Type"), std::string("application/x-other") + '\0');
  ExpectValue("other type", Stored("Another program's files"));
  ExpectValue("file TVK\\Shell\\Print\\Command", Stored("print.exe \"%1\""));
  EXPECT_EQ(NamedValue("file TVK\\Shell\\Open", "FriendlyName"), std::string("Open it") + '\0');
}

TEST_F(RegistryTest, UnregistrateRemovesBothTreesWithEverySubkey) {
  Registrate();
  SetValue("file TVK\\Shell\\Print\\Command", "", "print.exe \"%1\"");
  SetValue(".tvk\\OpenWithProgids\\deep\\deeper", "x", "y");

  EXPECT_EQ(Unregistrate(), "Files was unassociated!");
  EXPECT_FALSE(KeyExists(".tvk"));
  EXPECT_FALSE(KeyExists("file TVK"));

  // And the whole registration can be written again.
  EXPECT_EQ(Registrate(), "Files was associated!");
  ExpectRegistration(kExePath);
}

TEST_F(RegistryTest, UnregistrateWithNeitherKeyChangesNothing) {
  EXPECT_EQ(Unregistrate(), "Files is not associated!");
  EXPECT_FALSE(KeyExists(".tvk"));
  EXPECT_FALSE(KeyExists("file TVK"));
}

TEST_F(RegistryTest, UnregistrateWithoutTheExtensionKeyLeavesTheTypeKey) {
  Registrate();
  ASSERT_EQ(::RegDeleteTreeA(HKEY_CURRENT_USER, Classes(".tvk").c_str()), ERROR_SUCCESS);

  EXPECT_EQ(Unregistrate(), "Files is not associated!");
  ExpectValue("file TVK", Stored("Files packed by Bandro"));
  ExpectValue("file TVK\\Shell\\Open\\Command", Stored("\"" + std::string(kExePath) + "\" \"%1\""));
}

TEST_F(RegistryTest, UnregistrateWithOnlyTheExtensionKeyRemovesIt) {
  SetValue(".tvk", "", "file TVK");

  EXPECT_EQ(Unregistrate(), "Files was unassociated!");
  EXPECT_FALSE(KeyExists(".tvk"));
}

TEST_F(RegistryTest, UnregistrateRemovesTheTypeKeyWhateverTheExtensionNames) {
  Registrate();
  SetValue(".tvk", "", "other type");
  SetValue("other type", "", "Another program's files");

  EXPECT_EQ(Unregistrate(), "Files was unassociated!");
  EXPECT_FALSE(KeyExists("file TVK"));
  ExpectValue("other type", Stored("Another program's files"));
}

TEST(RegistryKeysTest, ReportsAbsentAndRemovedKeys) {
  (void)::RegDeleteTreeA(HKEY_CURRENT_USER, Classes("tarvok test key").c_str());
  const auto keys = OpenPlatformRegistry();
  EXPECT_EQ(keys->DeleteKeyTree("tarvok test key"), DeleteResult::kAbsent);
  ASSERT_TRUE(keys->OpenKey("tarvok test key\\a\\b"));
  keys->WriteDefaultValue("");
  keys->CloseKey();
  ExpectValue("tarvok test key\\a\\b", Stored(""));
  EXPECT_EQ(keys->DeleteKeyTree("tarvok test key"), DeleteResult::kRemoved);
  EXPECT_FALSE(KeyExists("tarvok test key"));
}

// A registration whose key the system will not remove is a failure that
// names the key, with the system's answer kept as its cause and shown after
// it.
TEST_F(RegistryTest, UnregistrateThatTheSystemRefusesKeepsItsAnswer) {
  Registrate();
  {
    const UnreachableSubkey unreachable(".tvk");
    if (!unreachable.made()) GTEST_SKIP() << "this system refuses a key name of 256 characters";
    try {
      Unregistrate();
      FAIL() << "Unregistrate succeeded";
    } catch (const ERegistryException& failure) {
      EXPECT_EQ(failure.message(), "Failed to remove the registry key '.tvk'");
      const std::optional<int> code = CauseCode(failure);
      ASSERT_TRUE(code.has_value()) << "no cause: " << MessageWithCauses(failure);
      EXPECT_NE(*code, ERROR_SUCCESS);
      ExpectShownWithCause(failure, "Failed to remove the registry key '.tvk'", *code);
    }
    ExpectRegistration(kExePath);
  }
  EXPECT_EQ(Unregistrate(), "Files was unassociated!");
}

// A write that the system refuses fails with the registry message, with the
// system's answer kept as its cause: here the open key is deleted meanwhile.
TEST(RegistryKeysTest, ARefusedWriteKeepsTheSystemsAnswerAsItsCause) {
  (void)::RegDeleteTreeA(HKEY_CURRENT_USER, Classes("tarvok test key").c_str());
  const auto keys = OpenPlatformRegistry();
  ASSERT_TRUE(keys->OpenKey("tarvok test key"));
  ASSERT_EQ(::RegDeleteTreeA(HKEY_CURRENT_USER, Classes("tarvok test key").c_str()), ERROR_SUCCESS);
  try {
    keys->WriteDefaultValue("text");
    FAIL() << "no failure";
  } catch (const ERegistryException& failure) {
    EXPECT_EQ(failure.message(), "Failed to set data for ''");
    EXPECT_EQ(CauseCode(failure), std::optional<int>(ERROR_KEY_DELETED));
    ExpectShownWithCause(failure, "Failed to set data for ''", ERROR_KEY_DELETED);
  }
  keys->CloseKey();
  EXPECT_FALSE(KeyExists("tarvok test key"));
}

TEST(RegistryKeysTest, AWriteWithoutAnOpenKeyFailsWithTheRegistryMessage) {
  const auto keys = OpenPlatformRegistry();
  try {
    keys->WriteDefaultValue("text");
    FAIL() << "no failure";
  } catch (const ERegistryException& error) {
    EXPECT_EQ(error.message(), "Failed to set data for ''");
  }
}

}  // namespace
}  // namespace tarvok::shell
