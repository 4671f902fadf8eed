// The file-type registry on freedesktop desktops, per user and without root.
// The keys map onto the desktop's own files:
//   ".tvk" = "file TVK"                a shared-mime-info package declaring
//                                      kMimeType for "*.tvk";
//   "file TVK" = description           that type's comment;
//   "file TVK\DefaultIcon"             the program's icon in the user's
//                                      hicolor theme, named in the type and
//                                      in the desktop entry;
//   "file TVK\Shell\Open\Command"      a desktop entry that runs the program
//                                      with the file, made the type's default
//                                      application in mimeapps.list, and the
//                                      file managers' Extract here and Pack
//                                      commands for that program (Thunar's
//                                      among the user's own in uca.xml).
// The key values are kept in a small record beside the files, and after each
// change every file is made anew from them, so the files agree with each
// other after every single write. The desktop's caches are rebuilt after a
// change where its tools are installed.
#pragma once

#include <optional>
#include <string>

#include "shell/association.h"
#include "shell/desktop_text.h"
#include "shell/user_files.h"

namespace tarvok::shell {

inline constexpr const char* kDesktopId = "tarvok-registered.desktop";
inline constexpr const char* kIconName = "tarvok-registered";

class FreedesktopRegistry : public RegistryKeys {
 public:
  explicit FreedesktopRegistry(UserFolders folders);

  // Only the keys of the registration can be opened.
  bool OpenKey(const std::string& key_path) override;
  // Raises ERegistryException naming the key and the cause when a file
  // cannot be written, or when the text means nothing to the desktop.
  void WriteDefaultValue(const std::string& text) override;
  void CloseKey() override;
  // Fails, removing nothing, while any file of the registration could not
  // be removed.
  DeleteResult DeleteKeyTree(const std::string& key_path) override;
  std::exception_ptr FailureCause() const override {
    return failure_cause_.empty() ? nullptr : std::make_exception_ptr(Exception(failure_cause_));
  }

  std::string KeyRecordPath() const;
  std::string MimePackagePath() const;
  std::string DesktopEntryPath() const;
  std::string IconPath() const;
  std::string MimeAppsPath() const;
  std::string ThunarActionsPath() const;

 private:
  // Makes every file agree with the keys. Returns "" or the first failure;
  // with stop_at_failure false it goes on with the other files after one.
  std::string MakeFilesFrom(const KeyValues& keys, bool stop_at_failure) const;
  std::string LoadKeys(KeyValues& keys) const;
  std::string SaveKeys(const KeyValues& keys) const;
  bool AnyFileOfTree(const std::string& tree) const;
  // uca.xml as it should be: with Tarvok's actions for the program, or
  // without them (nothing: no file). Returns "" or the failure.
  std::string ThunarActionsFrom(const std::optional<std::string>& program,
                                const std::string& icon_name,
                                std::optional<std::string>& uca) const;
  // "" when every file of the registration could be removed now.
  std::string CheckWholeRemoval() const;

  UserFolders folders_;
  std::optional<std::string> open_key_;
  std::string failure_cause_;
};

}  // namespace tarvok::shell
