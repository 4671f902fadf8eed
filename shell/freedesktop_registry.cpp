/*
 * Presents a small set of registry keys on top of freedesktop files in the user's folders.
 * WriteDefaultValue needs a key opened by OpenKey; it loads the recorded keys, changes one, lets
 * MakeFilesFrom derive the desktop's files from the whole set, and then saves the record.
 * DeleteKeyTree follows the same path with the tree's keys erased, after checking that the files
 * can be changed. Files are compared with what is on disk first, so those that already match are
 * not rewritten. The open key and the cause of a failed deletion are kept in the object between
 * calls.
 */
#include "shell/freedesktop_registry.h"

#include <array>
#include <utility>
#include <vector>

#include "engine/path_rules.h"
#include "shell/desktop_tools.h"
#include "shell/file_manager_text.h"
#include "shell/program_icon.h"

namespace tarvok::shell {
namespace {

constexpr const char* kShellKey = "file TVK\\Shell";
constexpr const char* kOpenKey = "file TVK\\Shell\\Open";
// The only keys this registry accepts; KnownKey turns other spellings into these, so later
// comparisons can be exact.
constexpr std::array<const char*, 6> kKnownKeys = {kExtensionKey, kTypeKey, kIconKey,
                                                   kShellKey,     kOpenKey, kOpenCommandKey};

// Folds only A to Z and leaves other bytes alone, so the result does not depend on the locale.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Key names compare without regard to case; this gives the spelling kept.
std::optional<std::string> KnownKey(const std::string& key_path) {
  for (const char* known : kKnownKeys)
    if (EqualsIgnoringCase(key_path, known)) return std::string(known);
  return std::nullopt;
}

// The character after the prefix must be a backslash: "file TVK\Shell" is in the tree "file TVK",
// while "file TVK2" is not. The comparison is exact, so both names must come in KnownKey's
// spelling.
bool InTree(const std::string& key, const std::string& tree) {
  return key == tree || (key.size() > tree.size() && key.compare(0, tree.size(), tree) == 0 &&
                         key[tree.size()] == '\\');
}

std::optional<std::string> ValueOf(const KeyValues& keys, const char* key) {
  const auto found = keys.find(key);
  if (found == keys.end()) return std::nullopt;
  return found->second;
}

// One file and what it should hold (nothing: it should not exist). A
// removal takes something away from the desktop; `changed`, where given,
// notes that the file changed.
struct FileGoal {
  // The removal flag is separate from the content because taking Tarvok's part out of a shared
  // file, such as mimeapps.list, is a removal that still leaves content to write.
  std::string path;
  std::optional<std::string> content;
  bool removal;
  bool* changed;
  bool executable = false;
};

}  // namespace

FreedesktopRegistry::FreedesktopRegistry(UserFolders folders) : folders_(std::move(folders)) {}

std::string FreedesktopRegistry::KeyRecordPath() const {
  return folders_.data_home + "/tarvok/file-type-keys";
}
std::string FreedesktopRegistry::MimePackagePath() const {
  return folders_.data_home + "/mime/packages/" + kIconName + ".xml";
}
std::string FreedesktopRegistry::DesktopEntryPath() const {
  return folders_.data_home + "/applications/" + kDesktopId;
}
std::string FreedesktopRegistry::IconPath() const {
  return folders_.data_home + "/icons/hicolor/scalable/apps/" + kIconName + ".svg";
}
std::string FreedesktopRegistry::MimeAppsPath() const {
  return folders_.config_home + "/mimeapps.list";
}
std::string FreedesktopRegistry::ThunarActionsPath() const {
  return folders_.config_home + "/Thunar/uca.xml";
}

// Computes what uca.xml should hold and returns it through uca without writing anything. Without a
// program, Tarvok's actions are taken out; with one, they are added. A non-empty return is the
// failure, and uca is then not to be used.
std::string FreedesktopRegistry::ThunarActionsFrom(const std::optional<std::string>& program,
                                                   const std::string& icon_name,
                                                   std::optional<std::string>& uca) const {
  std::string failure = ReadUserFile(ThunarActionsPath(), uca);
  if (!failure.empty()) return failure;
  if (!program) {
    if (!uca) return {};
    const std::string without = WithoutThunarActions(*uca);
    // The file that Registrate made for a user who had none goes again.
    if (without != *uca && without == kNoThunarActions) {
      uca.reset();
    } else {
      uca = without;
    }
    return {};
  }
  // A user with no file of their own has the system's actions until now:
  // the new file starts from them, as Thunar would.
  std::optional<std::string> base = uca;
  // The user's own file wins, then the first of the system folders that has one; if none does, the
  // empty list of actions is the base.
  for (const std::string& dir : folders_.config_dirs) {
    if (base) break;
    failure = ReadUserFile(dir + "/Thunar/uca.xml", base);
    if (!failure.empty()) return failure;
  }
  std::optional<std::string> with =
      WithThunarActions(base.value_or(kNoThunarActions), *program, icon_name);
  if (!with)
    return "cannot add Thunar's actions to '" + ThunarActionsPath() +
           "' (it holds no list of actions)";
  uca = std::move(with);
  return {};
}

// An unknown key leaves no key open, even if one was open before.
bool FreedesktopRegistry::OpenKey(const std::string& key_path) {
  open_key_ = KnownKey(key_path);
  return open_key_.has_value();
}

void FreedesktopRegistry::CloseKey() {
  open_key_.reset();
}

// Refuses bad values before touching a file, then applies the change to the files first and the
// record last. Each failure leaves as an ERegistryException that names the key.
void FreedesktopRegistry::WriteDefaultValue(const std::string& text) {
  const std::string key = open_key_.value_or("");
  const auto fail = [&key](const std::string& cause) {
    throw ERegistryException("Failed to set data for '" + key + "': " + cause);
  };
  if (!open_key_) fail("no key is open");
  if (!IsUtf8(text)) fail("the text is not valid UTF-8");
  // The extension may only point at the one type that the MIME package declares, since another
  // name could not be expressed in the desktop's files.
  if (key == kExtensionKey && !EqualsIgnoringCase(text, kTypeKey))
    fail("the desktop knows no file type '" + text + "'");
  // The program is later taken out of this command again, so a form that cannot be split is
  // refused here.
  if (key == kOpenCommandKey && !ProgramOfOpenCommand(text))
    fail("the command is not of the form \"program\" \"%1\"");

  KeyValues keys;
  std::string failure = LoadKeys(keys);
  if (!failure.empty()) fail(failure);
  // Copied before the new value goes in, as the state to return to if a later step fails.
  const KeyValues earlier = keys;
  keys[key] = text;
  failure = MakeFilesFrom(keys, true);
  if (failure.empty()) failure = SaveKeys(keys);
  if (!failure.empty()) {
    // The row keeps its earlier state: what was made for it goes again.
    (void)MakeFilesFrom(earlier, false);
    fail(failure);
  }
}

// An unknown key, or a tree with neither recorded keys nor files, is reported as absent rather
// than failed. Keys outside the tree stay recorded, and the files are made anew from them.
DeleteResult FreedesktopRegistry::DeleteKeyTree(const std::string& key_path) {
  const std::optional<std::string> tree = KnownKey(key_path);
  if (!tree) return DeleteResult::kAbsent;
  failure_cause_.clear();
  KeyValues keys;
  failure_cause_ = LoadKeys(keys);
  if (!failure_cause_.empty()) return DeleteResult::kFailed;
  // The files count too, should the record have been lost.
  bool present = AnyFileOfTree(*tree);
  for (auto it = keys.begin(); it != keys.end();) {
    if (InTree(it->first, *tree)) {
      present = true;
      // Erasing returns the next element, so the loop must not advance the iterator itself here.
      it = keys.erase(it);
    } else {
      ++it;
    }
  }
  if (!present) return DeleteResult::kAbsent;
  // Unregistrate goes on to the other tree: a file that would stay behind
  // stops it before anything is removed, so that it can be done again.
  failure_cause_ = CheckWholeRemoval();
  if (failure_cause_.empty()) failure_cause_ = MakeFilesFrom(keys, false);
  // The record is saved only once the files are done; after a failure it still lists the tree's
  // keys, so a second attempt finds them.
  if (failure_cause_.empty()) failure_cause_ = SaveKeys(keys);
  return failure_cause_.empty() ? DeleteResult::kRemoved : DeleteResult::kFailed;
}

// Looks at the files of both trees, whichever one is being deleted, and changes none of them. The
// result is the first obstacle found, or an empty text.
std::string FreedesktopRegistry::CheckWholeRemoval() const {
  std::vector<std::string> paths = {IconPath(), MimePackagePath(), DesktopEntryPath(),
                                    KeyRecordPath()};
  // Only the paths matter here, so the program name given is of no consequence.
  for (const FileManagerFile& file : FileManagerFiles("tarvok"))
    paths.push_back(folders_.data_home + "/" + file.path);
  std::optional<std::string> uca;
  // Thunar's file counts only if removing the actions would alter it; a user's file without them
  // need not be changeable. The same goes for mimeapps.list below.
  if (ThunarActionsFrom(std::nullopt, "", uca).empty()) {
    std::optional<std::string> current;
    if (ReadUserFile(ThunarActionsPath(), current).empty() && current != uca)
      paths.push_back(ThunarActionsPath());
  }
  for (const std::string& path : paths) {
    std::string failure = CheckChangeable(path);
    if (!failure.empty()) return failure;
  }
  std::optional<std::string> mimeapps;
  std::string failure = ReadUserFile(MimeAppsPath(), mimeapps);
  if (failure.empty() && mimeapps &&
      WithoutDefaultApplication(*mimeapps, kMimeType, kDesktopId) != *mimeapps)
    failure = CheckChangeable(MimeAppsPath());
  return failure;
}

// Each of these files is tied to one key, so it counts only if that key lies in the tree: the
// type's tree holds the open command and thus the desktop entry.
bool FreedesktopRegistry::AnyFileOfTree(const std::string& tree) const {
  std::vector<std::string> paths;
  if (InTree(kExtensionKey, tree)) paths.push_back(MimePackagePath());
  if (InTree(kIconKey, tree)) paths.push_back(IconPath());
  if (InTree(kOpenCommandKey, tree)) paths.push_back(DesktopEntryPath());
  for (const std::string& path : paths) {
    std::optional<std::string> content;
    // A file that cannot be read counts as present, so that the deletion goes on and reports the
    // trouble instead of calling the tree absent.
    if (!ReadUserFile(path, content).empty() || content) return true;
  }
  return false;
}

// A missing record means no keys and is no failure. Names that KnownKey does not recognise are
// dropped, and the others take its spelling.
std::string FreedesktopRegistry::LoadKeys(KeyValues& keys) const {
  keys.clear();
  std::optional<std::string> text;
  std::string failure = ReadUserFile(KeyRecordPath(), text);
  if (!failure.empty() || !text) return failure;
  for (auto& [key, value] : ParseKeyValues(*text)) {
    if (const std::optional<std::string> known = KnownKey(key)) keys[*known] = value;
  }
  return {};
}

// With no keys left, the record itself is removed, and its folder too if nothing else is in it.
std::string FreedesktopRegistry::SaveKeys(const KeyValues& keys) const {
  if (!keys.empty()) return ReplaceUserFile(KeyRecordPath(), KeyValuesText(keys));
  std::string failure = RemoveUserFile(KeyRecordPath());
  RemoveFolderIfEmpty(path_rules::FolderPart(KeyRecordPath()));
  return failure;
}

// Works out the wanted content of each file from the keys, then brings the disk in line with it.
// With stop_at_failure the first failure ends the work, as a registration needs; without it the
// remaining files are still handled, as undoing and deleting need. Either way the first failure is
// the one returned.
std::string FreedesktopRegistry::MakeFilesFrom(const KeyValues& keys, bool stop_at_failure) const {
  // Only the presence of the icon key counts; its value is not used, because the desktop finds the
  // installed icon by name.
  const std::optional<std::string> icon_name =
      keys.count(kIconKey) ? std::optional<std::string>(kIconName) : std::nullopt;
  std::optional<std::string> program;
  // Without an open command there is no program, and that alone turns the desktop entry, the file
  // managers' commands and the default-application line into removals.
  if (const auto command = ValueOf(keys, kOpenCommandKey)) program = ProgramOfOpenCommand(*command);

  std::optional<std::string> mimeapps;
  std::string failure = ReadUserFile(MimeAppsPath(), mimeapps);
  if (!failure.empty()) return failure;
  if (program) {
    mimeapps = WithDefaultApplication(mimeapps.value_or(""), kMimeType, kDesktopId);
  } else if (mimeapps) {
    mimeapps = WithoutDefaultApplication(*mimeapps, kMimeType, kDesktopId);
  }

  std::optional<std::string> icon;
  if (icon_name) icon = std::string(ProgramIconSvg());
  std::optional<std::string> mime_package;
  // The type's description may not be recorded yet, since keys are written one at a time; the
  // package is then made without it.
  if (keys.count(kExtensionKey)) mime_package = MimePackageText(ValueOf(keys, kTypeKey), icon_name);
  std::optional<std::string> desktop_entry;
  if (program) desktop_entry = DesktopEntryText(*program, icon_name);
  std::optional<std::string> uca;
  failure = ThunarActionsFrom(program, icon_name.value_or(""), uca);
  if (!failure.empty()) return failure;

  bool types_changed = false;
  bool entries_changed = false;
  // In the order in which they are made; removals go first and in the
  // reverse order, so that nothing ever names a file that is not there.
  std::vector<FileGoal> goals = {
      {IconPath(), icon, !icon, nullptr},
      {MimePackagePath(), mime_package, !mime_package, &types_changed},
      {DesktopEntryPath(), desktop_entry, !desktop_entry, &entries_changed},
  };
  // The file managers' commands come and go with the open command, and name
  // the icon that the registration installs.
  const std::vector<FileManagerFile> commands =
      FileManagerFiles(program.value_or("tarvok"), icon_name.value_or(""));
  for (const FileManagerFile& file : commands) {
    goals.push_back({folders_.data_home + "/" + file.path,
                     program ? std::optional<std::string>(file.text) : std::nullopt, !program,
                     nullptr, file.executable});
  }
  goals.push_back({ThunarActionsPath(), uca, !program, nullptr});
  goals.push_back({MimeAppsPath(), mimeapps, !program, nullptr});

  std::string first_failure;
  const auto reach = [&](const FileGoal& goal, bool removing) {
    if (!first_failure.empty() && stop_at_failure) return;
    std::optional<std::string> current;
    std::string failure = ReadUserFile(goal.path, current);
    if (failure.empty() && current != goal.content && removing == goal.removal) {
      failure = goal.content ? ReplaceUserFile(goal.path, *goal.content, goal.executable)
                             : RemoveUserFile(goal.path);
      if (goal.changed) *goal.changed = true;
    }
    if (first_failure.empty()) first_failure = failure;
  };
  for (auto goal = goals.rbegin(); goal != goals.rend(); ++goal) reach(*goal, true);
  for (const FileGoal& goal : goals) reach(goal, false);
  if (!first_failure.empty() && stop_at_failure) return first_failure;
  if (!program) {
    // A file manager that watches a folder of the user's own keeps it in
    // place of the system's (PCManFM then offers neither), so the folders
    // that only held the commands go too.
    for (const FileManagerFile& file : commands) {
      for (std::string folder = path_rules::FolderPart(file.path); folder != ".";
           folder = path_rules::FolderPart(folder))
        RemoveFolderIfEmpty(folders_.data_home + "/" + folder);
    }
    RemoveFolderIfEmpty(path_rules::FolderPart(ThunarActionsPath()));
  }

  if (types_changed) {
    failure = RunDesktopTool({"update-mime-database", folders_.data_home + "/mime"});
    if (first_failure.empty()) first_failure = failure;
  }
  if (entries_changed) {
    failure = RunDesktopTool({"update-desktop-database", folders_.data_home + "/applications"});
    if (first_failure.empty()) first_failure = failure;
  }
  return first_failure;
}

std::unique_ptr<RegistryKeys> OpenPlatformRegistry() {
  return std::make_unique<FreedesktopRegistry>(UserBaseFolders());
}

}  // namespace tarvok::shell
