// Registrate and Unregistrate over the desktop's files in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "shell/association.h"
#include "shell/file_manager_text.h"
#include "shell/freedesktop_registry.h"
#include "support.h"

namespace tarvok::shell {
namespace {

using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

// The expected desktop entry below spells this path out, so the two must change together.
const std::string kProgram = "/opt/tarvok/bin/tarvok";
// These paths are relative to the scratch folder and serve both as keys into a Snapshot and,
// through RegistryFiles::Path, as real files.
const char* const kPackage = "data/mime/packages/tarvok-registered.xml";
const char* const kEntry = "data/applications/tarvok-registered.desktop";
const char* const kIcon = "data/icons/hicolor/scalable/apps/tarvok-registered.svg";
const char* const kRecord = "data/tarvok/file-type-keys";
const char* const kMimeApps = "config/mimeapps.list";

// The files as the desktop reads them, for the program above.
std::string MimePackage(const std::string& type_lines) {
  // The lines passed in go before the glob and must bring their own indentation and newline. An
  // empty string gives a type with nothing but its pattern, the state after the first row alone.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"application/x-tarvok\">\n" +
         type_lines +
         "    <glob pattern=\"*.tvk\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}
const std::string kComment = "    <comment>Files packed by Bandro</comment>\n";
const std::string kIconLine = "    <icon name=\"tarvok-registered\"/>\n";
// Compared as a whole string, so the order of the keys and the final newline count as much as the
// values.
const std::string kDesktopEntry =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Version=1.4\n"
    "Name=Tarvok\n"
    "Comment=Packer and unpacker\n"
    "Exec=\"/opt/tarvok/bin/tarvok\" --beside %f\n"
    "TryExec=/opt/tarvok/bin/tarvok\n"
    "Icon=tarvok-registered\n"
    "Terminal=false\n"
    "NoDisplay=true\n"
    "MimeType=application/x-tarvok;\n"
    "X-Tarvok-File-Version=0.1.1.10\n"
    "X-Tarvok-Product-Version=1.0.0.0\n";
// A lone default has no semicolon after it; the list form with semicolons appears when another
// program is already there, as in RegistrateComesBeforeAnotherProgram.
const std::string kOurMimeApps =
    "[Default Applications]\napplication/x-tarvok=tarvok-registered.desktop\n";
// The program's icon as it lies in the sources.
std::string SourceIcon() {
  return ReadFile(TARVOK_ICON_SVG).value_or("(no icon file)");
}

// The four files of a registration, and the record of its keys.
void ExpectRegistered(const Snapshot& files) {
  // Fatal, since at() below would throw for a missing file.
  ASSERT_TRUE(files.count(kPackage) && files.count(kEntry) && files.count(kIcon) &&
              files.count(kMimeApps));
  EXPECT_EQ(files.at(kPackage), MimePackage(kComment + kIconLine));
  EXPECT_EQ(files.at(kEntry), kDesktopEntry);
  EXPECT_EQ(files.at(kIcon), SourceIcon());
  EXPECT_EQ(files.at(kMimeApps), kOurMimeApps);
  // Only the record's presence is checked, not its content.
  EXPECT_TRUE(files.count(kRecord));
  // The file managers' commands, for this program and the icon it installs;
  // Thunar's in a new uca.xml.
  const std::vector<FileManagerFile> commands = FileManagerFiles(kProgram, "tarvok-registered");
  for (const FileManagerFile& command : commands) {
    ASSERT_TRUE(files.count("data/" + command.path)) << command.path;
    EXPECT_EQ(files.at("data/" + command.path), command.text);
  }
  ASSERT_TRUE(files.count("config/Thunar/uca.xml"));
  // The right side is an optional: if no text could be made it is empty and equals no string, so
  // the check fails rather than passing on two blanks.
  EXPECT_EQ(files.at("config/Thunar/uca.xml"),
            WithThunarActions(kNoThunarActions, kProgram, "tarvok-registered"));
  // The six are the MIME package, desktop entry, icon, mimeapps.list, key record and uca.xml.
  // Seven commands would make 13 files in all; one more means that something stray was written.
  EXPECT_EQ(files.size(), 6u + commands.size());
}

class RegistryFiles : public ::testing::Test {
 public:
  // Each call makes a new registry over the same folders, so separate calls share the files on
  // disk but not the object.
  FreedesktopRegistry Registry() const { return FreedesktopRegistry(folders_.folders()); }
  std::string Path(const std::string& relative) const {
    return scratch_.path().string() + "/" + relative;
  }
  // Our files and the user's others, without the caches the tools make.
  Snapshot Files() const {
    Snapshot files = test::TakeSnapshot(scratch_.path());
    // The tools' output is left out because the tests compare whole snapshots.
    // "data/mime/mime.cache" is dropped, while "data/mime/packages/other.xml" stays, being a
    // source and not a result.
    std::erase_if(files, [](const auto& file) {
      const std::string& path = file.first;
      return (path.starts_with("data/mime/") && !path.starts_with("data/mime/packages/")) ||
             path == "data/applications/mimeinfo.cache";
    });
    return files;
  }
  void WriteRow(const std::string& key, const std::string& value) {
    // The row goes through a registry of its own, so a later row has to build on what the earlier
    // ones left in the files. That is what EachRowLeavesConsistentFiles relies on.
    FreedesktopRegistry registry = Registry();
    ASSERT_TRUE(registry.OpenKey(key));
    registry.WriteDefaultValue(value);
    registry.CloseKey();
  }

  std::string scratch_path() const { return scratch_.path().string(); }

 private:
  // Declared before folders_, which is built from its path: members are constructed in the order
  // of declaration and destroyed in reverse.
  test::ScratchFolder scratch_;
  test::UserFoldersIn folders_{scratch_.path()};
};

TEST_F(RegistryFiles, RegistrateWritesTheDesktopsFiles) {
  FreedesktopRegistry registry = Registry();
  EXPECT_EQ(Registrate(registry, kProgram), "Files was associated!");

  ExpectRegistered(Files());
  // The caches were rebuilt.
  EXPECT_TRUE(ReadFile(Path("data/mime/mime.cache")));
  EXPECT_NE(ReadFile(Path("data/applications/mimeinfo.cache"))
                .value_or("")
                .find("application/x-tarvok=tarvok-registered.desktop;"),
            std::string::npos);
}

// The rows arrive one at a time; after each the files agree with each other.
TEST_F(RegistryFiles, EachRowLeavesConsistentFiles) {
  WriteRow(".tvk", "file TVK");
  Snapshot files = Files();
  EXPECT_EQ(files.at(kPackage), MimePackage(""));
  // An extension row alone describes a type but names no program or icon, so no other file may
  // appear yet.
  EXPECT_FALSE(files.count(kEntry) || files.count(kIcon) || files.count(kMimeApps));

  WriteRow("file TVK", "Files packed by Bandro");
  EXPECT_EQ(Files().at(kPackage), MimePackage(kComment));

  // One row has two effects: the icon file is written, and the package from the earlier rows gains
  // its icon line while keeping its comment.
  WriteRow("file TVK\\DefaultIcon", kProgram + ", 1");
  files = Files();
  EXPECT_EQ(files.at(kPackage), MimePackage(kComment + kIconLine));
  EXPECT_EQ(files.at(kIcon), SourceIcon());
  EXPECT_FALSE(files.count(kEntry) || files.count(kMimeApps));

  // Keys compare without regard to case, as in the registry.
  WriteRow("FILE tvk\\shell\\open\\command", "\"" + kProgram + "\" \"%1\"");
  // The command completes the set: the desktop entry and the default in mimeapps.list appear
  // together, so the default does not name an entry that is not there.
  files = Files();
  EXPECT_EQ(files.at(kEntry), kDesktopEntry);
  EXPECT_EQ(files.at(kMimeApps), kOurMimeApps);
}

TEST_F(RegistryFiles, RefusesWhatTheDesktopCannotHold) {
  FreedesktopRegistry registry = Registry();
  // Refusal comes in two ways: a key with no place on the desktop is turned down by OpenKey, while
  // a bad value under a good key throws from WriteDefaultValue with a message naming that key.
  EXPECT_FALSE(registry.OpenKey("file TVK\\Shell\\Edit\\Command"));
  EXPECT_FALSE(registry.OpenKey(".zip"));
  const struct {
    const char* key;
    // The last value holds the byte 0xFC, which can begin no UTF-8 sequence, inside an otherwise
    // well-formed command, so only the encoding can be the reason for refusing it.
    std::string value;
    const char* message;
  } refused[] = {
      {".tvk", "file ZIP",
       "Failed to set data for '.tvk': the desktop knows no file type 'file ZIP'"},
      {"file TVK\\Shell\\Open\\Command", "/usr/bin/tarvok %1",
       "Failed to set data for 'file TVK\\Shell\\Open\\Command': the command is not of the form "
       "\"program\" \"%1\""},
      {"file TVK\\Shell\\Open\\Command", "\"/j\xfcrgen/tarvok\" \"%1\"",
       "Failed to set data for 'file TVK\\Shell\\Open\\Command': the text is not valid UTF-8"},
  };
  for (const auto& row : refused) {
    ASSERT_TRUE(registry.OpenKey(row.key));
    try {
      registry.WriteDefaultValue(row.value);
      // Reached only when the write did not throw. It records a failure without throwing, so the
      // loop goes on to close the key and try the next row.
      ADD_FAILURE() << "no failure for " << row.value;
    } catch (const ERegistryException& failure) {
      EXPECT_EQ(std::string(failure.what()), row.message);
    }
    registry.CloseKey();
  }
  // A refused value must not leave half a registration behind.
  EXPECT_TRUE(Files().empty());
}

TEST_F(RegistryFiles, MimeAppsKeptAsALinkStaysALink) {
  const std::string kept = Path("dotfiles/mimeapps.list");
  WriteFile(kept, "[Default Applications]\ntext/plain=gedit.desktop\n");
  // Creating a link does not create its parent folder, so config has to exist first.
  std::filesystem::create_directories(Path("config"));
  std::filesystem::create_symlink(kept, Path(kMimeApps));
  FreedesktopRegistry registry = Registry();
  EXPECT_EQ(Registrate(registry, kProgram), "Files was associated!");
  // Writing a new file and renaming it over this path would put a plain file in place of the link
  // and leave the user's kept copy out of date. The link and the content of its target are
  // therefore checked separately.
  EXPECT_TRUE(std::filesystem::is_symlink(Path(kMimeApps)));
  EXPECT_EQ(ReadFile(kept),
            "[Default Applications]\ntext/plain=gedit.desktop\n"
            "application/x-tarvok=tarvok-registered.desktop\n");
}

// A mimeapps.list the user had keeps its mode and owner.
TEST_F(RegistryFiles, MimeAppsKeepsItsModeAndOwner) {
  WriteFile(Path(kMimeApps), "[Default Applications]\ntext/plain=gedit.desktop\n");
  // A mode other than the 0644 expected of a new file, so a rewrite that forgot to carry the mode
  // over would show.
  ASSERT_EQ(::chmod(Path(kMimeApps).c_str(), 0600), 0);
  // Giving a file to another user needs root, so the owner is checked only then; the mode is
  // checked for everyone.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(Path(kMimeApps).c_str(), 65534, 65534), 0);
  }
  FreedesktopRegistry registry = Registry();
  // Both commands rewrite the list, one adding our line and the other removing it, so the mode and
  // owner must survive each in turn.
  for (const bool registering : {true, false}) {
    if (registering) {
      EXPECT_EQ(Registrate(registry, kProgram), "Files was associated!");
    } else {
      EXPECT_EQ(Unregistrate(registry), "Files was unassociated!");
    }
    struct stat st {};
    ASSERT_EQ(::stat(Path(kMimeApps).c_str(), &st), 0);
    // The mask strips the file type from st_mode and keeps the permission bits with setuid, setgid
    // and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << registering;
    if (root) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
  }
  // A new file is readable by everyone.
  std::remove(Path(kMimeApps).c_str());
  // The mask of whoever runs the tests would change the result, so it is fixed: 0666 without 022
  // is 0644. It belongs to the whole process and is put back right after the command.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(Registrate(registry, kProgram), "Files was associated!");
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(Path(kMimeApps).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A plain file where the data folder should be holds no registration.
TEST_F(RegistryFiles, DataFolderThatIsAFileHoldsNothing) {
  WriteFile(Path("data"), "not a folder");
  FreedesktopRegistry registry = Registry();
  EXPECT_EQ(Unregistrate(registry), "Files is not associated!");
  // The user's file must survive, neither removed nor replaced by a folder.
  EXPECT_EQ(ReadFile(Path("data")), "not a folder");
}

// Part of a test: a step before the command, or the command itself.
using Step = std::function<void(RegistryFiles&, FreedesktopRegistry&)>;

const Step kRegistrate = [](RegistryFiles&, FreedesktopRegistry& registry) {
  EXPECT_EQ(Registrate(registry, kProgram), "Files was associated!");
};

struct EdgeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // Run in order on the same registry object that then gets the command.
  std::vector<Step> before;
  bool registrate;      // the command: Registrate, or else Unregistrate
  const char* message;  // what the command shows
  // Checks the files before and after the command.
  std::function<void(const Snapshot& before, const Snapshot& after)> check;
};

// The other program stands in two groups on purpose: Registrate may change only the default, and
// the line under Added Associations must come through as it is.
const std::string kOthersMimeApps =
    "[Default Applications]\ntext/plain=gedit.desktop\napplication/x-tarvok=ark.desktop;\n"
    "\n[Added Associations]\napplication/x-tarvok=ark.desktop;\n";

// The user's other files, which no command may touch.
const Snapshot kOtherFiles = {
    {"data/applications/ark.desktop",
     "[Desktop Entry]\nType=Application\nName=Ark\nExec=ark %f\nMimeType=application/x-tarvok;\n"},
    {"data/mime/packages/other.xml",
     "<?xml version=\"1.0\"?>\n"
     "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\"/>\n"},
    {"data/icons/hicolor/scalable/apps/other.svg", "<svg/>"},
};

const std::vector<Step> kWriteOtherFiles = {
    [](RegistryFiles& test, FreedesktopRegistry&) {
      // mimeapps.list is written apart from kOtherFiles because Registrate does change that one.
      for (const auto& [path, content] : kOtherFiles) WriteFile(test.Path(path), content);
      WriteFile(test.Path(kMimeApps), kOthersMimeApps);
    },
};

// The first list is taken by value and extended, so the shared kWriteOtherFiles stays as it is for
// the other cases. Its steps run before those of the second list.
std::vector<Step> Concat(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class EdgeCases : public RegistryFiles, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeCases, FilesAndMessage) {
  const EdgeCase& c = GetParam();
  FreedesktopRegistry registry = Registry();
  for (const Step& step : c.before) step(*this, registry);
  // Taken after the steps, so it holds whatever they made, a finished registration included, and
  // shows only what the command itself changes.
  const Snapshot before = Files();
  if (c.registrate) {
    EXPECT_EQ(Registrate(registry, kProgram), c.message);
  } else {
    EXPECT_EQ(Unregistrate(registry), c.message);
  }
  c.check(before, Files());
}

// After a first Registrate this also shows that a second one does not list our entry twice in
// mimeapps.list.
const auto kUnchanged = [](const Snapshot& before, const Snapshot& after) {
  EXPECT_EQ(after, before);
};

// The user's files as they were before Registrate, their default
// application for packed files included.
const auto kOnlyOthersLeft = [](const Snapshot&, const Snapshot& after) {
  // Compared with the constants and not with the first snapshot, which in these cases was taken
  // with our files already registered.
  Snapshot expected = kOtherFiles;
  expected[kMimeApps] = kOthersMimeApps;
  EXPECT_EQ(after, expected);
};

// The function at the end takes each test's name from its case instead of a number, so a failure
// reads as FilesAndMessage/RegistrateTwiceGivesTheSameFiles.
INSTANTIATE_TEST_SUITE_P(
    Table, EdgeCases,
    ::testing::Values(
        EdgeCase{"RegistrateTwiceGivesTheSameFiles",
                 {kRegistrate},
                 true,
                 "Files was associated!",
                 kUnchanged},
        EdgeCase{"UnregistrateWithNothingRegistered",
                 {},
                 false,
                 "Files is not associated!",
                 [](const Snapshot&, const Snapshot& after) { EXPECT_TRUE(after.empty()); }},
        EdgeCase{"UnregistrateLeavesALoneDesktopEntry",
                 {[](RegistryFiles& test, FreedesktopRegistry& registry) {
                   kRegistrate(test, registry);
                   // Only the extension's key goes, and the desktop entry stays. Unregistrate must
                   // then answer that nothing is associated and leave the rest alone, in contrast
                   // to the next case, where the extension's row by itself is enough to be
                   // unassociated.
                   EXPECT_EQ(registry.DeleteKeyTree(".tvk"), DeleteResult::kRemoved);
                 }},
                 false,
                 "Files is not associated!",
                 [](const Snapshot& before, const Snapshot& after) {
                   EXPECT_EQ(after, before);
                   // Equality alone would also hold if the entry had been missing from both
                   // snapshots.
                   EXPECT_TRUE(after.count(kEntry));
                 }},
        EdgeCase{
            "UnregistrateWithOnlyTheMimePackage",
            {[](RegistryFiles& test, FreedesktopRegistry&) { test.WriteRow(".tvk", "file TVK"); }},
            false,
            "Files was unassociated!",
            [](const Snapshot&, const Snapshot& after) { EXPECT_TRUE(after.empty()); }},
        EdgeCase{"RegistrateComesBeforeAnotherProgram", kWriteOtherFiles, true,
                 "Files was associated!",
                 [](const Snapshot& before, const Snapshot& after) {
                   // Our entry goes to the front of the existing default, so it is preferred while
                   // ark.desktop remains as the next choice: "ark.desktop;" becomes
                   // "tarvok-registered.desktop;ark.desktop;".
                   EXPECT_EQ(after.at(kMimeApps),
                             "[Default Applications]\ntext/plain=gedit.desktop\n"
                             "application/x-tarvok=tarvok-registered.desktop;ark.desktop;\n"
                             "\n[Added Associations]\napplication/x-tarvok=ark.desktop;\n");
                   // Walks the earlier files only, since the new ones of the registration are
                   // expected in addition.
                   for (const auto& [path, content] : before) {
                     if (path != kMimeApps) {
                       EXPECT_EQ(after.at(path), content) << path;
                     }
                   }
                 }},
        EdgeCase{"UnregistrateRemovesOnlyOurs", Concat(kWriteOtherFiles, {kRegistrate}), false,
                 "Files was unassociated!", kOnlyOthersLeft},
        EdgeCase{"UnregistrateAlsoWhenTheKeyRecordIsLost",
                 Concat(kWriteOtherFiles, {kRegistrate,
                                           [](RegistryFiles& test, FreedesktopRegistry&) {
                                             // With the record gone, Unregistrate has to recognise
                                             // our files without it and still spare the user's.
                                             std::remove(test.Path(kRecord).c_str());
                                           }}),
                 false, "Files was unassociated!", kOnlyOthersLeft},
        EdgeCase{"RegistrateAfterUnregistrateWritesEverythingAgain",
                 {kRegistrate,
                  [](RegistryFiles&, FreedesktopRegistry& registry) {
                    // The same registry object goes on to the second Registrate, so anything it
                    // remembered about files now deleted would show as a missing file.
                    EXPECT_EQ(Unregistrate(registry), "Files was unassociated!");
                  }},
                 true,
                 "Files was associated!",
                 [](const Snapshot&, const Snapshot& after) { ExpectRegistered(after); }}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvok::shell
