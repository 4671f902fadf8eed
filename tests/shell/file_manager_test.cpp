// The file managers' commands: the installed files in their formats, and the
// same files made for a program at any path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "shell/file_manager_text.h"
#include "support.h"

namespace tarvok::shell {
namespace {

// A key file (desktop entries, service menus, Nemo's and FileManager-Actions'
// files): group headers and "key=value" lines, every key once per group.
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

// Faults go into the caller's string, which stays as it was when the text is sound, so the tests
// pass an empty one and compare it with "". Parsing goes on after a bad line or a repeated name,
// and a later fault replaces an earlier one; the groups read so far are returned either way.
KeyFile ParseKeyFile(const std::string& text, std::string& fault) {
  KeyFile groups;
  std::string group;
  std::size_t start = 0;
  while (start < text.size()) {
    // Each line must end in a newline. An unterminated last line is a fault and is not parsed,
    // while an empty text skips the loop and gives no groups and no fault.
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      fault = "no newline at the end";
      return groups;
    }
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      if (groups.count(group)) fault = "group twice: " + group;
      // Indexing creates the group even when no key follows, so a second header of the same name
      // is noticed above.
      groups[group];
      continue;
    }
    const std::size_t equals = line.find('=');
    // A key before the first header, a line without "=", and a line such as "=x" with nothing
    // before the sign all count as faults.
    if (group.empty() || equals == std::string::npos || equals == 0) {
      fault = "not a key line: " + line;
      continue;
    }
    const std::string key = line.substr(0, equals);
    if (groups[group].count(key)) fault = "key twice: " + key;
    // The split is at the first "=", so a value may hold more of them. Nothing is trimmed or
    // unescaped: "Name = x" would give the key "Name " and the value " x".
    groups[group][key] = line.substr(equals + 1);
  }
  return groups;
}

const std::set<std::string> kCommands = {"--extract-here", "--pack"};

// The command that a file runs: its Exec value must end in "OPTION %U", the
// addresses, which keep any name whole (Nemo's %F breaks one at a newline).
void ExpectExec(const std::string& exec, const std::string& program_word,
                const std::string& where) {
  // The first blank ends the program word, so this works only for a program whose written form has
  // no blank. "tarvok --pack %U" splits into "tarvok" and "--pack %U"; dropping the last three
  // characters of the rest leaves "--pack", which must be one of kCommands.
  const std::size_t blank = exec.find(' ');
  ASSERT_NE(blank, std::string::npos) << where;
  EXPECT_EQ(exec.substr(0, blank), program_word) << where;
  const std::string rest = exec.substr(blank + 1);
  // Fatal, because the subtraction below needs at least three characters. It leaves only this
  // helper; the calling test goes on with its next file.
  ASSERT_TRUE(rest.ends_with(" %U")) << where;
  EXPECT_TRUE(kCommands.count(rest.substr(0, rest.size() - 3))) << where << ": " << rest;
}

TEST(FileManagerFiles, EachFileFollowsItsFormat) {
  std::set<std::string> formats;
  for (const auto& [path_view, text_view] : InstalledFileManagerFiles()) {
    const std::string path(path_view);
    const std::string text(text_view);
    if (path.ends_with(".py")) {
      formats.insert("nautilus");
      EXPECT_NE(text.find("\nPROGRAM = \"tarvok\"\n"), std::string::npos);
      EXPECT_NE(text.find("Nautilus.MenuProvider"), std::string::npos);
      continue;
    }
    std::string fault;
    const KeyFile file = ParseKeyFile(text, fault);
    EXPECT_EQ(fault, "") << path;
    if (path.starts_with("kio/servicemenus/")) {
      // Dolphin: a service of type KonqPopupMenu/Plugin, its actions named.
      formats.insert("dolphin");
      // A missing group or key makes at() throw, which fails the test at once instead of comparing
      // with an empty value.
      const auto& entry = file.at("Desktop Entry");
      EXPECT_EQ(entry.at("Type"), "Service") << path;
      EXPECT_EQ(entry.at("X-KDE-ServiceTypes"), "KonqPopupMenu/Plugin") << path;
      EXPECT_TRUE(entry.count("MimeType")) << path;
      const std::string actions = entry.at("Actions");
      // Only the first action is followed: "a;b;" gives "a". Without a semicolon find returns npos
      // and substr takes the whole value.
      const std::string action = actions.substr(0, actions.find(';'));
      const auto& group = file.at("Desktop Action " + action);
      EXPECT_TRUE(group.count("Name")) << path;
      ExpectExec(group.at("Exec"), "tarvok", path);
    } else if (path.starts_with("nemo/actions/")) {
      formats.insert("nemo");
      EXPECT_TRUE(path.ends_with(".nemo_action")) << path;
      const auto& action = file.at("Nemo Action");
      EXPECT_TRUE(action.count("Name") && action.count("Selection")) << path;
      EXPECT_TRUE(action.count("Mimetypes") || action.count("Extensions")) << path;
      ExpectExec(action.at("Exec"), "tarvok", path);
    } else if (path.starts_with("file-manager/actions/")) {
      formats.insert("file-manager-actions");
      const auto& entry = file.at("Desktop Entry");
      EXPECT_EQ(entry.at("Type"), "Action") << path;
      EXPECT_TRUE(entry.count("Name")) << path;
      const std::string profiles = entry.at("Profiles");
      const auto& profile = file.at("X-Action-Profile " + profiles.substr(0, profiles.find(';')));
      EXPECT_TRUE(profile.count("MimeTypes")) << path;
      ExpectExec(profile.at("Exec"), "tarvok", path);
    } else {
      ADD_FAILURE() << "a file of no known file manager: " << path;
    }
  }
  // Without this the loop would also pass if a file manager had no file at all, since it checks
  // only what it is given.
  EXPECT_EQ(formats,
            (std::set<std::string>{"dolphin", "nemo", "file-manager-actions", "nautilus"}));
}

TEST(FileManagerFiles, NameTheProgramAsEachFormatQuotesIt) {
  const struct {
    std::string program;
    // Two layers of escaping: the quote in the third path becomes \" for the quoted Exec word,
    // then the key file's own escaping doubles the backslash, so the file holds \\". The dollar
    // and the backticks in the last path are treated alike.
    std::string exec_word;   // Dolphin (desktop entry Exec)
    // Single quotes keep everything but an apostrophe. That one closes the quotes, stands in
    // double quotes, and opens them again: '"'"'.
    std::string shell_word;  // Nemo, FileManager-Actions
    std::string python;
  } cases[] = {
      {"tarvok", "tarvok", "tarvok", "\"tarvok\""},
      {"/opt/my apps/tarvok", "\"/opt/my apps/tarvok\"", "'/opt/my apps/tarvok'",
       "\"/opt/my apps/tarvok\""},
      // No backslash in the apostrophe's form: GLib's key-file reader would
      // refuse "\'".
      {"/opt/it's \"x\"/tarvok", "\"/opt/it's \\\\\"x\\\\\"/tarvok\"",
       "'/opt/it'\"'\"'s \"x\"/tarvok'", "\"/opt/it's \\\"x\\\"/tarvok\""},
      {"/o/$HOME/`id`/tarvok", "\"/o/\\\\$HOME/\\\\`id\\\\`/tarvok\"", "'/o/$HOME/`id`/tarvok'",
       "\"/o/$HOME/`id`/tarvok\""},
  };
  for (const auto& c : cases) {
    for (const FileManagerFile& file : FileManagerFiles(c.program)) {
      if (file.path.ends_with(".py")) {
        EXPECT_NE(file.text.find("\nPROGRAM = " + c.python + "\n"), std::string::npos) << c.program;
        EXPECT_FALSE(file.executable);
        continue;
      }
      std::string fault;
      const KeyFile parsed = ParseKeyFile(file.text, fault);
      EXPECT_EQ(fault, "");
      const bool dolphin = file.path.starts_with("kio/");
      EXPECT_EQ(file.executable, dolphin) << file.path;
      const std::string word = dolphin ? c.exec_word : c.shell_word;
      // The raw text is searched because the word may hold blanks, where ExpectExec would split
      // it. The newline before and " --" after pin the word at both ends.
      EXPECT_NE(file.text.find("\nExec=" + word + " --"), std::string::npos)
          << c.program << " in " << file.path << ":\n"
          << file.text;
    }
  }
  // For "tarvok", exactly the installed files.
  const auto installed = InstalledFileManagerFiles();
  const auto made = FileManagerFiles("tarvok");
  ASSERT_EQ(made.size(), installed.size());
  // Files are paired by position, so both lists must keep the same order; the size check above
  // keeps the index in range.
  for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i].text, installed[i].second);
}

// Every format read by its reader (file_manager_readers.py: GLib's key-file
// reader and shell rules, libfm's raw value, Thunar's XML, Python) names the
// program whole, whatever its path holds, and the icon given.
TEST(FileManagerFiles, EveryReaderTakesTheProgramWhole) {
  const char* const programs[] = {
      "tarvok",
      "/opt/my apps/tarvok",
      "/home/o'brien/it's/tarvok",
      "/o/$HOME/`id`/\"q\"/tarvok",
      "/o/100%/a;b/tarvok",
      "/o/caf\xc3\xa9 & <x>/tarvok",
  };
  for (const char* program : programs) {
    // A new folder for each program, so no reader finds files made for the one before.
    tarvok::testing::ScratchFolder scratch;
    for (const FileManagerFile& file : FileManagerFiles(program, "tarvok-registered"))
      tarvok::testing::WriteFile(scratch.path() / file.path, file.text);
    tarvok::testing::WriteFile(
        scratch.path() / "Thunar/uca.xml",
        WithThunarActions(kNoThunarActions, program, "tarvok-registered").value_or(""));
    const test::CommandResult read = test::RunCommand(
        {"/usr/bin/python3", FILE_MANAGER_READERS, scratch.path(), program, "tarvok-registered"});
    // Exit code 77 is taken as "cannot run here" and skips the test, but where CI is "true" it
    // fails, so the check cannot drop out there unnoticed. Either way the remaining programs are
    // not tried.
    if (read.exit_code == 77) {
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true") FAIL() << read.output;
      GTEST_SKIP() << read.output;
    }
    EXPECT_EQ(read.exit_code, 0) << program << ":\n" << read.output;
  }
}

}  // namespace
}  // namespace tarvok::shell
