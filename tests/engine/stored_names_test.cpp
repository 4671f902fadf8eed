// Stored names read as the names their users saw, on Linux and on Windows,
// and names that Windows refuses unpacked under a visible safe form without
// stopping the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/packed_file.h"
#include "engine/stored_names.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The names in a folder, in UTF-8 on every platform, with their contents.
std::map<std::string, std::string> Utf8Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::u8string name = entry.path().filename().u8string();
    contents[std::string(name.begin(), name.end())] = ReadFile(entry.path());
  }
  return contents;
}

fs::path Utf8Path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

// The Windows column is written for Windows-1252, the ANSI code page of
// Wine here and of western Windows; the names' code page can also be
// chosen, which these tests leave at its default.
bool WesternCodePage() {
  return stored_names::CodePage() == 1252;
}

#define REQUIRE_WESTERN_CODE_PAGE()                                                       \
  do {                                                                                    \
    if (!WesternCodePage()) {                                                             \
      const char* ci = std::getenv("CI");                                                 \
      if (ci != nullptr && std::string(ci) == "true")                                     \
        FAIL() << "the names' code page is " << stored_names::CodePage() << ", not 1252"; \
      GTEST_SKIP() << "the names' code page is not Windows-1252";                         \
    }                                                                                     \
  } while (false)

struct StoredName {
  const char* label;
  std::string stored;      // the bytes in the packed file
  std::string on_linux;    // the file it is unpacked to on Linux
  std::string on_windows;  // ... and on Windows
};

// Every kind of stored name: ASCII, UTF-8, ANSI (Windows-1252) bytes, and
// names that Windows refuses.
const std::vector<StoredName>& StoredNames() {
  static const std::vector<StoredName> names = {
      {"Ascii", "plain.txt", "plain.txt", "plain.txt"},
      {"Utf8Latin", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
      {"Utf8Japanese", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt",
       "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
      {"Utf8Greek", "\xCE\xA9.bin", "\xCE\xA9.bin", "\xCE\xA9.bin"},
      {"AnsiLatin", "caf\xE9.txt", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
      {"AnsiEuroAndQuotes", "\x80 \x93q\x94", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D",
       "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
      {"AnsiByteWithoutCharacter", "x\x81", "x\xC2\x81", "x\xC2\x81"},
      // Valid UTF-8 for the first character, not as a whole: all of it is
      // read as Windows-1252.
      {"MixedIsAnsi", "\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9", "\xC3\x83\xC2\xA9\xC3\xA9"},
      {"AnsiInAFolderPart", "d\xE9j\xE0/vu.txt", "vu.txt", "vu.txt"},
      {"Question", "what?.txt", "what?.txt", "what_.txt"},
      {"Refused", "<>:\"|*", "<>:\"|*", "______"},
      {"Colon", "10:30.txt", "10:30.txt", "10_30.txt"},
      {"ControlByte",
       "a\x01"
       "b",
       "a\x01"
       "b",
       "a_b"},
      {"TrailingDot", "name.", "name.", "name_"},
      {"TrailingBlanks", "name. ", "name. ", "name__"},
      {"Device", "CON", "CON", "CON_"},
      {"DeviceWithExtension", "aux.c", "aux.c", "aux_.c"},
      {"DeviceInAnyCase", "lpt9.tar.gz", "lpt9.tar.gz", "lpt9_.tar.gz"},
      {"NotADevice", "CONSOLE.txt", "CONSOLE.txt", "CONSOLE.txt"},
      {"RefusedAndAnsi", "\xE9t\xE9?", "\xC3\xA9t\xC3\xA9?", "\xC3\xA9t\xC3\xA9_"},
  };
  return names;
}

const std::string& Expected(const StoredName& name) {
  return kWindows ? name.on_windows : name.on_linux;
}

class StoredNameTest : public ::testing::TestWithParam<StoredName> {};

TEST_P(StoredNameTest, GivesTheOutputNameOfThisPlatform) {
  REQUIRE_WESTERN_CODE_PAGE();
  EXPECT_EQ(OutputNameOf(GetParam().stored), Expected(GetParam()));
}

// Each name among two valid ones: all three are unpacked, and a name that is
// not written as it stands is reported.
TEST_P(StoredNameTest, IsUnpackedBesideTheOthers) {
  REQUIRE_WESTERN_CODE_PAGE();
  const StoredName& c = GetParam();
  ScratchFolder scratch;
  WriteFile("p.tvk", PackedBytes({{"first", "1"}, {c.stored, "data"}, {"last", "3"}}));
  const std::map<std::string, std::string> expected = {
      {"first", "1"}, {Expected(c), "data"}, {"last", "3"}};
  const std::string own = stored_names::Decoded(c.stored);
  const bool renamed = own.substr(own.find_last_of('/') + 1) != Expected(c);
  const std::vector<std::pair<std::string, std::string>> notices =
      renamed ? std::vector<std::pair<std::string, std::string>>{{c.stored, Expected(c)}}
              : std::vector<std::pair<std::string, std::string>>{};

  for (const char* way : {"UnpackAll", "UnpackEntries"}) {
    SCOPED_TRACE(way);
    const fs::path out = scratch.MakeFolder(way);
    std::vector<std::pair<std::string, std::string>> told;
    JobMonitor monitor;
    monitor.renamed = [&](const std::string& entry, const std::string& output) {
      told.emplace_back(entry, output);
    };
    if (std::string(way) == "UnpackAll")
      UnpackAll("p.tvk", monitor, out.string());
    else
      UnpackEntries("p.tvk", {}, monitor, out.string());
    EXPECT_EQ(Utf8Contents(out), expected);
    EXPECT_EQ(told, notices);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, StoredNameTest, ::testing::ValuesIn(StoredNames()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StoredNames, Utf8IsTheStrictForm) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"ascii", true},
      {"\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC3", false},              // cut short
      {"\xE6\x97", false},          // cut short
      {"\xC0\x80", false},          // an overlong NUL
      {"\xE0\x80\xAF", false},      // an overlong "/"
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // a continuation byte alone
      {"\xC3\xA9\xE9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(stored_names::IsUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(StoredNames, CodePagesAreNamedByNumber) {
  EXPECT_EQ(stored_names::ParseCodePage("1252"), 1252u);
  EXPECT_EQ(stored_names::ParseCodePage("cp1251"), 1251u);
  EXPECT_EQ(stored_names::ParseCodePage("CP932"), 932u);
  for (const char* text : {"", "cp", "latin1", "12a", "-1", "1234567"})
    EXPECT_EQ(stored_names::ParseCodePage(text), 0u) << text;
}

// Another code page is read where one is chosen, and the default comes back.
TEST(StoredNames, AChosenCodePageReadsNamesNotInUtf8) {
  const unsigned before = stored_names::CodePage();
  ASSERT_TRUE(stored_names::UseCodePage(1251));
  // "Привет" in Windows-1251.
  EXPECT_EQ(stored_names::Decoded("\xCF\xF0\xE8\xE2\xE5\xF2"),
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
  // UTF-8 stays UTF-8 whatever the code page.
  EXPECT_EQ(stored_names::Decoded("caf\xC3\xA9"), "caf\xC3\xA9");
  ASSERT_TRUE(stored_names::UseCodePage(0));
  EXPECT_EQ(stored_names::CodePage(), before);
  EXPECT_FALSE(stored_names::UseCodePage(4));
  EXPECT_EQ(stored_names::CodePage(), before);
}

// Written on Windows in the ANSI code page where the name fits it and reads
// back as itself; elsewhere as the file system gave it.
TEST(StoredNames, WrittenNamesReadBackAsTheName) {
  REQUIRE_WESTERN_CODE_PAGE();
  struct Case {
    std::string name, windows;
  };
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xC3\xA9.txt", "caf\xE9.txt"},
      {"\xE2\x82\xAC", "\x80"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},  // not in 1252
      {"\xCE\xA9.bin", "\xCE\xA9.bin"},                                  // not in 1252
      // "Ã©" is C3 A9 in Windows-1252, which reads back as UTF-8 "é".
      {"\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9"},
  };
  for (const Case& c : cases) {
    const std::string stored = stored_names::Encoded(c.name);
    EXPECT_EQ(stored, kWindows ? c.windows : c.name) << c.name;
    EXPECT_EQ(stored_names::Decoded(stored), c.name) << c.name;
  }
}

// Files made under these names are packed and unpacked under the same names.
TEST(StoredNames, NamesRoundTripThroughPackingAndUnpacking) {
  REQUIRE_WESTERN_CODE_PAGE();
  ScratchFolder scratch;
  const std::vector<std::string> names = {"caf\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                                          "\xCE\xA9.bin", "\xC3\x83\xC2\xA9"};
  const fs::path in = scratch.MakeFolder("in");
  std::map<std::string, std::string> files;
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    WriteFile(in / Utf8Path(name), "data of " + name);
    files[name] = "data of " + name;
    lines.push_back((in / Utf8Path(name)).string());
  }
  // The lines are UTF-8 paths, as the program holds them.
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::u8string line = (in / Utf8Path(names[k])).u8string();
    lines[k] = std::string(line.begin(), line.end());
  }
  PackList(lines, "p.tvk");
  RecordingListener listener;
  ListPackedFile("p.tvk", listener);
  ASSERT_EQ(listener.names.size(), names.size());
  for (std::size_t k = 0; k < names.size(); ++k)
    EXPECT_EQ(stored_names::Decoded(listener.names[k]), names[k]);
  const fs::path out = scratch.MakeFolder("out");
  UnpackAll("p.tvk", {}, out.string());
  EXPECT_EQ(Utf8Contents(out), files);
}

}  // namespace
}  // namespace tarvok::testing
