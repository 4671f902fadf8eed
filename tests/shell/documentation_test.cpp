// The installed documentation: the manual pages as man shows them, the
// copyright file, and the bash completion of tvk driven as bash drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "staged_install.h"
#include "support.h"

namespace tarvok::shell {
namespace {

using test::RunCommand;

using InstalledDocumentation = test::StagedInstall;

// A manual page as `man -l` shows it, plain text, with every run of blanks
// and line ends (which depend on the justification) as one blank.
std::string ManText(const std::string& page) {
  const std::string shown = RunCommand({"man", "-l", page}, {{"MANWIDTH", "80"},
                                                             {"MAN_KEEP_FORMATTING", ""},
                                                             {"LC_ALL", "C.UTF-8"},
                                                             {"MANPAGER", "cat"}})
                                .output;
  std::string text;
  for (const char c : shown) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || text.empty() || text.back() != ' ') text += blank ? ' ' : c;
  }
  return text;
}

struct ManualPage {
  const char* page;
  bool window;  // only installed with the window program
  std::vector<std::string> shown;
};

const ManualPage kPages[] = {
    {"tvk.1.gz",
     false,
     {"NAME tvk - pack files",
      "SYNOPSIS tvk create [--force] ARCHIVE FILE ... tvk list [-l] ARCHIVE",
      "tvk extract [-C DIR] [-O] [-k] [--wildcards] ARCHIVE [ENTRY...] tvk test ARCHIVE",
      "tvk --help | --version",
      "COMMANDS create [--force] ARCHIVE",
      "unless --force is given",
      " list [-l] ARCHIVE Prints",
      " extract [-C DIR] [-O] [-k] [--wildcards] ARCHIVE [ENTRY...] Unpacks",
      " test ARCHIVE Reads every entry",
      "An ARCHIVE of - is standard input",
      "OPTIONS --force With create",
      " -l, --long With list",
      " -O, --to-stdout With extract",
      " -k, --keep-old-files With extract",
      " -C DIR, --directory=DIR With extract",
      " --wildcards With extract",
      " ENTRY With extract",
      " -- Ends the options",
      " --help, -h Prints",
      " --version Prints",
      "progress line",
      "EXIT STATUS 0 Success. 1 A failure",
      " 128 + signal Stopped",
      " 2 Bad usage",
      "Try 'tvk --help' for more information.",
      "tvk: [PATH: ]message",
      "FILES ARCHIVE",
      "EXAMPLES ",
      "$ tvk extract -C out notes.tvk 2",
      "Tarvok " TARVOK_PRODUCT_VERSION}},
    {"tarvok.1.gz",
     true,
     {"NAME tarvok - pack files",
      "SYNOPSIS tarvok [FILE.tvk]",
      "ARGUMENTS FILE.tvk",
      "OPTIONS Options come before the files",
      " --beside FILE Starts",
      " --extract-here FILE.tvk... Extract here",
      " --pack FILE... Pack",
      " --help, -h Prints the usage",
      " --version Prints",
      "one error box at the end lists each of them",
      " Open Chooses",
      " Create Packs",
      " Cut selected Unpacks",
      " Cut all Unpacks",
      " Clear Empties",
      " Registrate Sets up",
      " Unregistrate Removes",
      "KEYS Tab",
      "EXIT STATUS tarvok exits 0",
      "FILES Registrate writes",
      " mime/packages/tarvok-registered.xml ",
      " applications/tarvok-registered.desktop ",
      " icons/hicolor/scalable/apps/tarvok-registered.svg ",
      " ~/.config/mimeapps.list ",
      "$XDG_DATA_HOME",
      "$XDG_CONFIG_HOME",
      "EXAMPLES ",
      "$ tarvok ~/backup.tvk",
      "Tarvok " TARVOK_PRODUCT_VERSION}},
};

TEST_F(InstalledDocumentation, ManualPagesShowCleanly) {
  for (const ManualPage& manual : kPages) {
    if (manual.window && !TARVOK_WITH_WINDOW) continue;
    SCOPED_TRACE(manual.page);
    const std::string page = Staged(std::string("share/man/man1/") + manual.page);
    const std::optional<std::string> gzipped = test::ReadFile(page);
    ASSERT_TRUE(gzipped);
    // gzip -9n: no name and no time in the header, the best compression.
    ASSERT_GE(gzipped->size(), 10u);
    EXPECT_EQ(gzipped->substr(0, 3), "\x1f\x8b\x08");
    EXPECT_EQ((*gzipped)[3] & 0x08, 0) << "a file name is stored";
    EXPECT_EQ(gzipped->substr(4, 4), std::string(4, '\0')) << "a time is stored";
    EXPECT_EQ((*gzipped)[8], '\x02') << "not the best compression";

    // man's and groff's warnings go to standard error.
    const test::CommandResult warned = RunCommand(
        {"sh", "-c", "man --warnings -l \"$1\" 2>&1 >/dev/null", "sh", page}, {{"MANWIDTH", "80"}});
    EXPECT_EQ(warned.exit_code, 0);
    EXPECT_EQ(warned.output, "");

    const std::string text = ManText(page);
    for (const std::string& shown : manual.shown) {
      EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    }
  }
}

TEST_F(InstalledDocumentation, TvkPageQuotesItsVersionLine) {
  std::string version = RunCommand({Staged("bin/tvk"), "--version"}).output;
  ASSERT_FALSE(version.empty());
  version.pop_back();
  EXPECT_NE(ManText(Staged("share/man/man1/tvk.1.gz")).find(" " + version + " and exits 0"),
            std::string::npos)
      << version;
}

// The copyright file in Debian's machine-readable format, carrying the
// licence of the sources word for word.
TEST_F(InstalledDocumentation, CopyrightFileCarriesTheLicence) {
  const std::string copyright = test::ReadFile(Staged("share/doc/tarvok/copyright")).value_or("");
  const std::string format =
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n";
  EXPECT_EQ(copyright.substr(0, format.size()), format);
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 The Tarvok developers\nLicense: Expat\n"),
            std::string::npos)
      << copyright;
  const std::size_t body = copyright.find("\nLicense: Expat\n ");
  ASSERT_NE(body, std::string::npos) << copyright;
  // The paragraph's text: one blank taken off every line, " ." an empty line.
  std::istringstream lines(copyright.substr(body + 16));
  std::string licence;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line[0], ' ') << line;
    licence += (line == " ." ? "" : line.substr(1)) + "\n";
  }
  const std::string source = test::ReadFile(TARVOK_SOURCE_DIR "/LICENSE").value_or("");
  ASSERT_NE(source.find("Copyright (c) 2026 The Tarvok developers\n"), std::string::npos);
  EXPECT_EQ(source.substr(source.find("Permission is hereby granted")), licence);
}

// Runs bash as an interactive shell has it set up: bash-completion, which
// loads tvk's completion from the staged data folder on first use, then
// drives the completion function with each line (completed at its end) in
// the given folder. Prints each line's sorted candidates on one line.
std::string Complete(const std::string& folder, const std::string& data_dirs,
                     const std::vector<std::string>& lines) {
  std::vector<std::string> argv = {"bash", "--norc", "-c", R"(
    source /usr/share/bash-completion/bash_completion || exit 1
    cd "$1" && shift
    __load_completion tvk || exit 3
    complete -p tvk
    for line in "$@"; do
      read -ra COMP_WORDS <<<"$line"
      [[ $line == *" " ]] && COMP_WORDS+=("")
      COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMPREPLY=()
      _tvk tvk "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd, -
    done)", "bash", folder};
  argv.insert(argv.end(), lines.begin(), lines.end());
  // The staged tvk lists the names of a packed file.
  const std::string bin = data_dirs.substr(0, data_dirs.rfind('/')) + "/bin";
  return RunCommand(argv, {{"XDG_DATA_DIRS", data_dirs},
                           {"PATH", bin + ":/usr/bin:/bin"},
                           {"BASH_COMPLETION_USER_DIR", folder + "/no-such-folder"}})
      .output;
}

TEST_F(InstalledDocumentation, CompletesTvkArguments) {
  const test::ScratchFolder folder;
  for (const char* file : {"a.tvk", "b.txt", "c.bin", "sub/d.tvk", "with blank/e.txt"}) {
    const std::string path = folder.path().string() + "/" + file;
    RunCommand({"mkdir", "-p", path.substr(0, path.rfind('/'))});
    test::WriteFile(path, "");
  }
  // A packed file of two entries, for the names after an ARCHIVE.
  test::WriteFile(folder.path().string() + "/a.tvk",
                  std::string("\x02\x09\x0F", 3) + "one.txt\\0" + "two words.bin\\0");
  const struct {
    const char* line;
    const char* candidates;
  } kCases[] = {
      {"tvk ", "--help,--version,create,extract,list,test"},
      {"tvk e", "extract"},
      {"tvk --v", "--version"},
      // ARCHIVE: packed files, and folders to look into.
      {"tvk create ", "a.tvk,sub,with blank"},
      {"tvk create s", "sub"},
      {"tvk create -", "--force"},
      {"tvk create --force ", "a.tvk,sub,with blank"},
      {"tvk create --force a.tvk ", "a.tvk,b.txt,c.bin,sub,with blank"},
      {"tvk test ", "a.tvk,sub,with blank"},
      {"tvk test a.tvk ", ""},
      // FILE: any file.
      {"tvk create a.tvk ", "a.tvk,b.txt,c.bin,sub,with blank"},
      {"tvk create a.tvk b.txt c", "c.bin"},
      {"tvk list ", "a.tvk,sub,with blank"},
      {"tvk list a.tvk ", ""},
      // Options: offered where they may stand, and passed over before the
      // ARCHIVE.
      {"tvk list -", "-l"},
      {"tvk list -l ", "a.tvk,sub,with blank"},
      {"tvk list -l s", "sub"},
      {"tvk list -l a.tvk ", ""},
      {"tvk list a.tvk -", ""},
      {"tvk extract ", "a.tvk,sub,with blank"},
      {"tvk extract -", "--wildcards,-C,-O,-k"},
      {"tvk extract -C ", "sub,with blank"},
      {"tvk extract -C sub ", "a.tvk,sub,with blank"},
      {"tvk extract -C sub -", "--wildcards,-O,-k"},
      // ENTRY: the names that the packed file holds.
      {"tvk extract -C sub a.tvk ", "one.txt,two words.bin"},
      {"tvk extract --wildcards -O a.tvk t", "two words.bin"},
      {"tvk extract -- a.tvk ", "one.txt,two words.bin"},
      {"tvk extract -- -", ""},
      {"tvk extract -O ", "a.tvk,sub,with blank"},
      {"tvk extract -O -", "--wildcards,-C,-k"},
      {"tvk extract -k -", "--wildcards,-C,-O"},
      {"tvk extract -k -O -C sub ", "a.tvk,sub,with blank"},
      {"tvk extract -O -C ", "sub,with blank"},
      {"tvk extract -O -C sub ", "a.tvk,sub,with blank"},
      {"tvk extract -C sub -O ", "a.tvk,sub,with blank"},
      {"tvk extract -O a.tvk ", "one.txt,two words.bin"},
      {"tvk extract -C sub -O a.tvk ", "one.txt,two words.bin"},
      {"tvk extract a.tvk ", "one.txt,two words.bin"},
      {"tvk extract a.tvk -", ""},
      {"tvk extract b.txt ", ""},
  };
  std::vector<std::string> lines;
  std::string expected = "complete -F _tvk tvk\n";
  for (const auto& each : kCases) {
    lines.emplace_back(each.line);
    expected += std::string(each.candidates) + "\n";
  }
  EXPECT_EQ(Complete(folder.path(), Staged("share"), lines), expected);
}

// The completion above came from the staged files, whether or not the
// package is installed too: bash-completion looks in XDG_DATA_DIRS before it
// looks beside itself (/usr/share), and the function's source names the file.
TEST_F(InstalledDocumentation, CompletionComesFromTheStagedFiles) {
  const test::ScratchFolder folder;
  const std::string staged = Staged("share");
  const std::string output =
      RunCommand({"bash", "--norc", "-c", R"(
        source /usr/share/bash-completion/bash_completion || exit 1
        __load_completion tvk || exit 3
        shopt -s extdebug
        declare -F _tvk)"},
                 {{"XDG_DATA_DIRS", staged},
                  {"BASH_COMPLETION_USER_DIR", folder.path().string() + "/no-such-folder"}})
          .output;
  // "_tvk LINE FILE"
  const std::string prefix = "_tvk ";
  ASSERT_EQ(output.rfind(prefix, 0), 0u) << output;
  const std::string file = output.substr(output.find(' ', prefix.size()) + 1);
  EXPECT_EQ(file.rfind(staged + "/bash-completion/completions/", 0), 0u) << output;
}

}  // namespace
}  // namespace tarvok::shell
