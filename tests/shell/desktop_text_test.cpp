// The texts of the desktop's files, without any file.
#include <gtest/gtest.h>

#include "shell/desktop_text.h"

namespace tarvok::shell {
namespace {

// One row of the quoting table. The name becomes the end of the test's name, so it must be unique
// and made of letters, digits or underscores. `expected` includes the surrounding double quotes.
struct QuoteCase {
  const char* name;
  std::string argument;
  std::string expected;
};

class QuoteExecArgumentTest : public testing::TestWithParam<QuoteCase> {};

// Two layers: the Exec quoting (\" \` \$ \\ and %%), then the key file's
// string escapes, which double every backslash once more.
TEST_P(QuoteExecArgumentTest, QuotesForTheDesktop) {
  // For /a"b the Exec quoting gives "/a\"b", and the key file's escapes then double that
  // backslash: "/a\\"b". A backslash in the path is doubled by both layers, so one becomes four.
  EXPECT_EQ(QuoteExecArgument(GetParam().argument), GetParam().expected);
}

// The raw literals show backslashes as they stand in the key file. A percent sign is doubled
// without a backslash, so that %f in a path is not taken for a field code. A newline or tab comes
// out with a single backslash: it gets the key file's escape alone, and doubling that backslash
// would turn it into ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteExecArgumentTest,
    testing::Values(QuoteCase{"Plain", "/usr/bin/tarvok", R"("/usr/bin/tarvok")"},
                    QuoteCase{"Blank", "/opt/my apps/tarvok", R"("/opt/my apps/tarvok")"},
                    QuoteCase{"DoubleQuote", R"(/a"b)", R"("/a\\"b")"},
                    QuoteCase{"Backtick", "/a`b", R"("/a\\`b")"},
                    QuoteCase{"Dollar", "/a$HOME", R"("/a\\$HOME")"},
                    QuoteCase{"Backslash", R"(/a\b)", R"("/a\\\\b")"},
                    QuoteCase{"Percent", "/100%/%f", R"("/100%%/%%f")"},
                    QuoteCase{"NewlineAndTab", "/a\nb\tc", R"("/a\nb\tc")"}),
    [](const testing::TestParamInfo<QuoteCase>& info) { return std::string(info.param.name); });

TEST(ProgramOfOpenCommand, TakesTheProgramOutOfTheQuotes) {
  EXPECT_EQ(ProgramOfOpenCommand(R"("/usr/bin/tarvok" "%1")"), "/usr/bin/tarvok");
  // Quotes inside the path are kept, so the program cannot end at the second quote found; here it
  // runs up to the quote before the closing "%1".
  EXPECT_EQ(ProgramOfOpenCommand(R"("/my "odd" dir/x" "%1")"), R"(/my "odd" dir/x)");
  // A program without quotes, a %1 without quotes, an empty program and an empty command each give
  // no value, rather than a partial path or an empty string.
  EXPECT_EQ(ProgramOfOpenCommand(R"(/usr/bin/tarvok "%1")"), std::nullopt);
  EXPECT_EQ(ProgramOfOpenCommand(R"("/usr/bin/tarvok" %1)"), std::nullopt);
  EXPECT_EQ(ProgramOfOpenCommand(R"("" "%1")"), std::nullopt);
  EXPECT_EQ(ProgramOfOpenCommand(""), std::nullopt);
}

TEST(IsUtf8, AcceptsOnlyWellFormedText) {
  // Holds sequences of two, three and four bytes between ASCII characters.
  EXPECT_TRUE(IsUtf8("/home/j\xc3\xbcrgen/\xe2\x82\xac/\xf0\x9f\x93\xa6"));
  EXPECT_FALSE(IsUtf8("/home/j\xfcrgen"));  // Latin-1
  // These two bytes would decode to 0x2F, which has to be written as one byte.
  EXPECT_FALSE(IsUtf8("\xc0\xaf"));         // overlong "/"
  // Would decode to U+D800, which UTF-8 may not encode although the bytes have the right shape.
  EXPECT_FALSE(IsUtf8("\xed\xa0\x80"));     // a surrogate
  // The first byte announces three bytes and the text ends after two, so the check must not count
  // on a further byte.
  EXPECT_FALSE(IsUtf8("\xe2\x82"));         // cut short
}

TEST(MimePackageText, DeclaresTheTypeForTheGlob) {
  // Compares the whole text, so a change of layout or order fails here too. The description holds
  // markup characters and must come out escaped, or the XML would not parse.
  EXPECT_EQ(MimePackageText("Files packed by <Bandro> & co", "tarvok-registered"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-tarvok\">\n"
            "    <comment>Files packed by &lt;Bandro&gt; &amp; co</comment>\n"
            "    <icon name=\"tarvok-registered\"/>\n"
            "    <glob pattern=\"*.tvk\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n");
  // Without a description and an icon their elements are left out, not written empty, while the
  // glob stays.
  const std::string bare = MimePackageText(std::nullopt, std::nullopt);
  EXPECT_EQ(bare.find("<comment>"), std::string::npos);
  EXPECT_EQ(bare.find("<icon"), std::string::npos);
  EXPECT_NE(bare.find("<glob pattern=\"*.tvk\"/>"), std::string::npos);
}

TEST(DesktopEntryText, RunsTheProgramWithTheFile) {
  const std::string entry = DesktopEntryText("/opt/my apps/tarvok", "tarvok-registered");
  // The line ends on both sides pin the complete line. The blank in the path needs no escape
  // inside the quotes, and %f stays unquoted and undoubled because it is a real field code.
  EXPECT_NE(entry.find("\nExec=\"/opt/my apps/tarvok\" --beside %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-tarvok;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=tarvok-registered\n"), std::string::npos);
  EXPECT_NE(entry.find("\nX-Tarvok-File-Version=0.1.1.10\n"), std::string::npos);
  EXPECT_NE(entry.find("\nX-Tarvok-Product-Version=1.0.0.0\n"), std::string::npos);
  EXPECT_EQ(DesktopEntryText("/x", std::nullopt).find("Icon="), std::string::npos);
  // With a percent sign in its path the program is no longer the first word of Exec: env is, and
  // it gets the quoted path, with the sign doubled, as the program to run.
  EXPECT_NE(DesktopEntryText("/100%/tarvok", std::nullopt)
                .find("\nExec=env \"/100%%/tarvok\" --beside %f\n"),
            std::string::npos);
}

// One mimeapps.list text followed through registering and unregistering. The last text need not
// equal the first: a group header that registering added stays, and blanks around the equals sign
// are not restored.
struct MimeAppsCase {
  const char* name;
  std::string before;
  std::string registered;    // after WithDefaultApplication
  std::string unregistered;  // after WithoutDefaultApplication on `registered`
};

class MimeAppsTest : public testing::TestWithParam<MimeAppsCase> {};

TEST_P(MimeAppsTest, ChangesOnlyTheTypesLine) {
  const MimeAppsCase& c = GetParam();
  const std::string registered =
      WithDefaultApplication(c.before, "application/x-tarvok", "tarvok-registered.desktop");
  EXPECT_EQ(registered, c.registered);
  // Registering a second time must change nothing, neither repeating the entry nor moving others.
  EXPECT_EQ(WithDefaultApplication(registered, "application/x-tarvok", "tarvok-registered.desktop"),
            registered);
  // Works on the text returned above, not on `c.registered`, so one wrong registration can fail
  // both checks.
  EXPECT_EQ(
      WithoutDefaultApplication(registered, "application/x-tarvok", "tarvok-registered.desktop"),
      c.unregistered);
}

// A lone entry has no closing semicolon, whereas a list with other programs behind it is written
// with one. As this is a plain pointer, the cases make the literal before it a std::string to join
// them.
const char* const kLine = "application/x-tarvok=tarvok-registered.desktop\n";

// In MovedToTheFront, a;tarvok-registered;b becomes tarvok-registered;a;b; and then a;b; so the
// others keep their order. AppendedToTheGroup puts the new line before the blank line that ends
// the group, and leaves the same type's line under Added Associations alone. OtherGroupsOnly
// supplies the missing last line end before it adds the group.
INSTANTIATE_TEST_SUITE_P(
    Cases, MimeAppsTest,
    testing::Values(
        MimeAppsCase{"Empty", "", std::string("[Default Applications]\n") + kLine,
                     "[Default Applications]\n"},
        MimeAppsCase{"OtherGroupsOnly", "[Added Associations]\ntext/plain=gedit.desktop;",
                     std::string("[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                                 "[Default Applications]\n") +
                         kLine,
                     "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                     "[Default Applications]\n"},
        MimeAppsCase{"AppendedToTheGroup",
                     "[Default Applications]\n# mine\ntext/plain=gedit.desktop\n\n"
                     "[Added Associations]\napplication/x-tarvok=ark.desktop;\n",
                     std::string("[Default Applications]\n# mine\ntext/plain=gedit.desktop\n") +
                         kLine + "\n[Added Associations]\napplication/x-tarvok=ark.desktop;\n",
                     "[Default Applications]\n# mine\ntext/plain=gedit.desktop\n\n"
                     "[Added Associations]\napplication/x-tarvok=ark.desktop;\n"},
        // The user's earlier choices stay behind Tarvok and come back after.
        MimeAppsCase{"AnotherProgramKeptSecond",
                     "[Default Applications]\napplication/x-tarvok = ark.desktop;\n"
                     "text/plain=gedit.desktop\n",
                     "[Default Applications]\n"
                     "application/x-tarvok=tarvok-registered.desktop;ark.desktop;\n"
                     "text/plain=gedit.desktop\n",
                     "[Default Applications]\napplication/x-tarvok=ark.desktop;\n"
                     "text/plain=gedit.desktop\n"},
        MimeAppsCase{"AlreadyFirstStaysAsItIs",
                     "[Default Applications]\n"
                     "application/x-tarvok=tarvok-registered.desktop;other.desktop;\n",
                     "[Default Applications]\n"
                     "application/x-tarvok=tarvok-registered.desktop;other.desktop;\n",
                     "[Default Applications]\napplication/x-tarvok=other.desktop;\n"},
        MimeAppsCase{"MovedToTheFront",
                     "[Default Applications]\n"
                     "application/x-tarvok=a.desktop;tarvok-registered.desktop;b.desktop\n",
                     "[Default Applications]\n"
                     "application/x-tarvok=tarvok-registered.desktop;a.desktop;b.desktop;\n",
                     "[Default Applications]\napplication/x-tarvok=a.desktop;b.desktop;\n"}),
    [](const testing::TestParamInfo<MimeAppsCase>& info) { return std::string(info.param.name); });

TEST(WithoutDefaultApplication, LeavesOtherProgramsChoices) {
  // The carriage returns and the missing last line end show that a text with nothing to remove
  // comes back byte for byte, not rewritten line by line.
  const std::string others =
      "[Default Applications]\r\napplication/x-tarvok=ark.desktop\r\ntext/plain=gedit.desktop";
  EXPECT_EQ(WithoutDefaultApplication(others, "application/x-tarvok", "tarvok-registered.desktop"),
            others);
  EXPECT_EQ(
      WithoutDefaultApplication(
          "[Default Applications]\napplication/x-tarvok=tarvok-registered.desktop;ark.desktop;\n",
          "application/x-tarvok", "tarvok-registered.desktop"),
      "[Default Applications]\napplication/x-tarvok=ark.desktop;\n");
}

TEST(KeyValues, SurviveTheirText) {
  // The second value holds a backslash, a line break, an equals sign and quotes, and its key holds
  // blanks and backslashes. A line break written as it is would split the entry in two.
  const KeyValues keys = {{".tvk", "file TVK"},
                          {"file TVK\\Shell\\Open\\Command", "\"/a\\b\nc=d\" \"%1\""}};
  EXPECT_EQ(ParseKeyValues(KeyValuesText(keys)), keys);
  // A comment, an empty line and a line without an equals sign are passed over, giving neither a
  // failure nor a key with an empty value.
  EXPECT_TRUE(ParseKeyValues("# nothing\n\nno equals sign\n").empty());
}

}  // namespace
}  // namespace tarvok::shell
