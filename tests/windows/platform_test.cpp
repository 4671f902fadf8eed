// The Windows file-access and path units, through the engine's routines:
// where names begin, which output names are refused, and the system's errors
// in the program's words.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/packed_file.h"
#include "engine/path_rules.h"
#include "engine/wide_text_windows.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;

// Checks the path functions against tables of spellings, then packs and unpacks real files in a
// scratch folder. The file tests use relative names, so they depend on the scratch folder being
// the current one. FailureOf wraps a call and its result is compared with nullopt for success or
// with the exact message. ReadFile and FilesIn then show what is on disk, so a damaged, missing or
// stray file fails the test even when the message is right.
struct NameCase {
  const char* name;
  const char* path;
  const char* entry_name;
  // The folder part of the path: "." for none, a root or a drive as it
  // stands.
  const char* folder;
};

class EntryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNameTest, IsTheTextAfterTheLastSeparator) {
  EXPECT_EQ(EntryNameOf(GetParam().path), GetParam().entry_name);
}

TEST_P(EntryNameTest, SplitsIntoTheFolderPartAndTheFinalComponent) {
  EXPECT_EQ(path_rules::FolderPart(GetParam().path), GetParam().folder);
  EXPECT_EQ(path_rules::FinalComponent(GetParam().path), GetParam().entry_name);
}

// The last backslash, slash or colon ends the folder part. A slash or backslash there is dropped,
// but a colon stays: "a:b\c:d" gives "a:b\c:" and "d". A root keeps its separator too, since "C:"
// alone would mean the current folder of that drive and not "C:\". A path that ends in a separator
// has an empty name.
INSTANTIATE_TEST_SUITE_P(
    Paths, EntryNameTest,
    ::testing::Values(NameCase{"Backslashes", "C:\\data\\report.txt", "report.txt", "C:\\data"},
                      NameCase{"DriveRelative", "C:report.txt", "report.txt", "C:"},
                      NameCase{"Slashes", "docs/a/b.txt", "b.txt", "docs/a"},
                      NameCase{"Mixed", "mixed\\one/two\\three", "three", "mixed\\one/two"},
                      NameCase{"Share", "\\\\server\\share\\x.bin", "x.bin", "\\\\server\\share"},
                      NameCase{"Bare", "plain", "plain", "."},
                      NameCase{"EndsInASeparator", "ends\\", "", "ends"},
                      NameCase{"Colons", "a:b\\c:d", "d", "a:b\\c:"},
                      NameCase{"DriveRoot", "C:\\report.txt", "report.txt", "C:\\"},
                      NameCase{"DriveRootWithSlash", "C:/report.txt", "report.txt", "C:/"},
                      NameCase{"RootOfTheCurrentDrive", "\\report.txt", "report.txt", "\\"}),
    [](const auto& info) { return std::string(info.param.name); });

// Read as Shift-JIS, the 0x81 in the first path would take the backslash after it as its second
// byte; the split would then fall one separator too early, with "C:\" as the folder.
TEST(DoubleByteNameTest, EveryBackslashSeparatesInAUtf8Path) {
  // Paths are UTF-8 inside the program in every code page (the test program
  // also runs in code page 932, with LC_ALL=ja_JP.UTF-8 under Wine). "Á" is
  // C3 81, and 0x81 would be a lead byte of Shift-JIS; "表" is E8 A1 A8,
  // whose Shift-JIS form ends in 0x5C.
  const struct {
    std::string path, folder, name;
  } cases[] = {
      {"C:\\\xC3\x81\\x.txt", "C:\\\xC3\x81", "x.txt"},
      {"\xC3\x81\\x", "\xC3\x81", "x"},
      {"C:\\folder\\\xE8\xA1\xA8.txt", "C:\\folder", "\xE8\xA1\xA8.txt"},
      {"\xE8\xA1\xA8", ".", "\xE8\xA1\xA8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_rules::FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(path_rules::FinalComponent(c.path), c.name) << c.path;
    EXPECT_EQ(EntryNameOf(c.path), c.name) << c.path;
  }
}

// Unlike in EntryNameOf, a colon does not end the folder part here: it becomes an underscore.
// "a/b:c.txt" first loses "a/", then "b:c.txt" turns into "b_c.txt". The empty result for "dir/"
// is one of the names that IsReservedOutputName refuses.
TEST(OutputNameTest, IsTheTextAfterTheLastSlashWithColonsMadeSafe) {
  EXPECT_EQ(OutputNameOf("a/b:c.txt"), "b_c.txt");
  EXPECT_EQ(OutputNameOf("C:evil.txt"), "C_evil.txt");
  EXPECT_EQ(OutputNameOf("../../up.txt"), "up.txt");
  EXPECT_EQ(OutputNameOf("plain.txt"), "plain.txt");
  EXPECT_EQ(OutputNameOf("dir/"), "");
}

TEST(ReservedNameTest, OnlyNamesOfNoFileAreRefused) {
  for (const std::string& name : {""s, "."s, ".."s})
    EXPECT_TRUE(path_rules::IsReservedOutputName(name)) << '"' << name << '"';
  for (const std::string& name : {"CON_"s, "x.txt"s, "...x"s})
    EXPECT_FALSE(path_rules::IsReservedOutputName(name)) << '"' << name << '"';
}

// The underscore goes before the first dot, so "nul.tar.gz" becomes "nul_.tar.gz"; Windows takes a
// device name with an extension for the device as well. A NUL character turns into an underscore,
// and the s suffix keeps it in the literal. "." and ".." come back unchanged, as refusing them is
// left to IsReservedOutputName.
TEST(SafeNameTest, DevicesGetAnUnderscoreAfterTheirStem) {
  const std::pair<std::string, std::string> cases[] = {
      {"CON", "CON_"},
      {"con", "con_"},
      {"Prn", "Prn_"},
      {"AUX", "AUX_"},
      {"nul", "nul_"},
      {"NUL.txt", "NUL_.txt"},
      {"nul.tar.gz", "nul_.tar.gz"},
      {"COM1", "COM1_"},
      {"com9.log", "com9_.log"},
      {"LPT1", "LPT1_"},
      {"lpt9", "lpt9_"},
      {"CON .txt", "CON_ .txt"},
      {"aux ", "aux_"},
      {"a\0b"s, "a_b"},
      {"..\0"s, ".._"},
      {"."s, "."s},
      {".."s, ".."s},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(path_rules::SafeOutputName(name), safe) << name;
  // Only a whole stem counts, so a longer word, a device name used as extension and a name that
  // already has its underscore stay the same.
  for (const std::string& name : {"CONSOLE"s, "con1"s, "COM0"s, "COM10"s, "LPT"s, "nul_"s, "a.con"s,
                                  "...x"s, "NULL.txt"s, "x.txt"s, "caf\xC3\xA9"s})
    EXPECT_EQ(path_rules::SafeOutputName(name), name);
}

// Wine does not hold paths to MAX_PATH, so that a deep folder works there
// with or without the long form (tests/windows/names_under_wine.sh): what
// the system is given is checked here.
TEST(LongPathTest, PathsNearMaxPathTakeTheLongForm) {
  // 300 characters are past MAX_PATH (260) whatever stands around them.
  const std::string deep(300, 'd');
  EXPECT_EQ(wide::LongPath("C:\\" + deep + "\\x.txt"),
            L"\\\\?\\C:\\" + std::wstring(300, L'd') + L"\\x.txt");
  EXPECT_EQ(wide::LongPath("C:/" + deep + "/./x.txt"),
            L"\\\\?\\C:\\" + std::wstring(300, L'd') + L"\\x.txt");
  // For a share, "UNC\" takes the place of the two leading backslashes.
  EXPECT_EQ(wide::LongPath("\\\\server\\share\\" + deep),
            L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'd'));
  // Short paths, devices and long forms stay as they are.
  EXPECT_EQ(wide::LongPath("a.txt"), L"a.txt");
  EXPECT_EQ(wide::LongPath("C:\\caf\xC3\xA9.txt"), L"C:\\caf\u00E9.txt");
  // With the prefix this would name a file called NUL and no longer the device.
  EXPECT_EQ(wide::LongPath("NUL"), L"NUL");
  EXPECT_EQ(wide::LongPath("\\\\?\\C:\\" + deep), L"\\\\?\\C:\\" + std::wstring(300, L'd'));
  // A short relative path in a deep current folder is long as a whole.
  const fs::path kept = fs::current_path();
  ScratchFolder scratch;
  // The two folders and their separator make 241 characters and "\x.txt" adds 6; the scratch
  // folder's own path in front brings the whole near the limit.
  const fs::path folder = scratch.MakeFolder(std::string(120, 'a') + "/" + std::string(120, 'b'));
  fs::current_path(folder);
  const std::wstring whole = wide::LongPath("x.txt");
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(whole.rfind(L"\\\\?\\", 0), 0u);
  EXPECT_EQ(whole.substr(whole.size() - 6), L"\\x.txt");
  // Windows will not remove a process's current folder, so it is left before scratch goes out of
  // scope.
  fs::current_path(kept);
}

using UnpackTest = InScratchFolder;

// Opened under its own name, "NUL" would swallow the bytes and leave no file. Each output is
// removed after its check, so that UnpackEntry, which counts entries from 1, cannot pass on the
// file UnpackAll wrote.
TEST_F(UnpackTest, AnEntryNamedLikeADeviceIsWrittenUnderASafeName) {
  const std::pair<const char*, const char*> cases[] = {
      {"NUL", "NUL_"}, {"con.txt", "con_.txt"}, {"sub/COM1.log", "COM1_.log"}};
  for (const auto& [entry, output] : cases) {
    WriteFile("p.tvk", PackedBytes({{entry, "abc"}}));
    EXPECT_EQ(FailureOf([] { UnpackAll("p.tvk"); }), std::nullopt);
    EXPECT_EQ(ReadFile(output), "abc") << entry;
    fs::remove(output);
    EXPECT_EQ(FailureOf([] { UnpackEntry("p.tvk", 1); }), std::nullopt);
    EXPECT_EQ(ReadFile(output), "abc") << entry;
    fs::remove(output);
    EXPECT_EQ(FilesIn(scratch_.path()), std::vector<std::string>{"p.tvk"}) << entry;
  }
}

TEST_F(UnpackTest, AnEntryWithAFolderOrDrivePartLandsInTheCurrentFolder) {
  // The folder exists so that a write into it would succeed and show up as a missing x.txt here.
  fs::create_directory("sub");
  WriteFile("p.tvk", PackedBytes({{"C:sub/x.txt", "abc"}}));
  UnpackAll("p.tvk");
  EXPECT_EQ(ReadFile("x.txt"), "abc");
  EXPECT_EQ(FilesIn(scratch_.path()), (std::vector<std::string>{"p.tvk", "sub", "x.txt"}));
}

// The file system ignores case, so "p.tvk" and "P.TVK" are one file. The message quotes the
// entry's spelling.
TEST_F(UnpackTest, TheOutputCannotBeThePackedFileInAnotherSpelling) {
  WriteFile("P.TVK", PackedBytes({{"p.tvk", "abc"}}));
  const std::string before = ReadFile("P.TVK");
  const std::string refusal = "The entry 'p.tvk' would overwrite the packed file itself";
  EXPECT_EQ(FailureOf([] { UnpackAll("P.TVK"); }), refusal);
  EXPECT_EQ(FailureOf([] { UnpackEntry("P.TVK", 1); }), refusal);
  EXPECT_EQ(ReadFile("P.TVK"), before);
}

using FileErrorTest = InScratchFolder;

TEST_F(FileErrorTest, SystemErrorsCarryTheProgramsMessages) {
  fs::create_directory("folder");
  EXPECT_EQ(FailureOf([] { UnpackAll("missing.tvk"); }), "File not found"s);
  // A missing folder is told apart from a missing file in an existing folder, which gives "File
  // not found".
  EXPECT_EQ(FailureOf([] { UnpackAll("nowhere\\missing.tvk"); }), "Invalid filename"s);
  EXPECT_EQ(FailureOf([] { UnpackAll("folder"); }), "File access denied"s);
  EXPECT_EQ(FailureOf([] { PackList({"folder"}, "out.tvk"); }), "File access denied"s);
  EXPECT_EQ(FailureOf([] { PackList({"missing.txt"}, "out.tvk"); }), "File not found"s);
  WriteFile("a.txt", "abc");
  EXPECT_EQ(FailureOf([] { PackList({"a.txt"}, "nowhere\\new.tvk"); }), "Invalid filename"s);
  EXPECT_EQ(FailureOf([] { UnpackAll(""); }), "Invalid filename"s);
}

TEST_F(FileErrorTest, AFileHeldWithoutSharingIsAnIOErrorWithTheSystemsCode) {
  WriteFile("locked.txt", "data");
  const HANDLE held = ::CreateFileA("locked.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // 32 is the system's sharing violation: the handle above shares nothing and stays open during
  // the packing.
  EXPECT_EQ(FailureOf([] { PackList({"locked.txt"}, "out.tvk"); }), "I/O error 32"s);
  ::CloseHandle(held);
}

TEST_F(FileErrorTest, FilesAreSharedForReadingAndWritingWhileInUse) {
  WriteFile("shared.txt", "data");
  // Another program holds the source open for reading and writing.
  const HANDLE held =
      ::CreateFileA("shared.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Opening succeeds only if the packing's own share mode allows the writing that the other handle
  // already has.
  EXPECT_EQ(FailureOf([] { PackList({"shared.txt"}, "out.tvk"); }), std::nullopt);
  ::CloseHandle(held);
  EXPECT_EQ(ReadFile("out.tvk"), PackedBytes({{"shared.txt", "data"}}));
}

using PackTest = InScratchFolder;

TEST_F(PackTest, ReplacesAnExistingTargetAndLeavesNoTemporaryFile) {
  WriteFile("a.txt", "abc");
  // Longer than the new content, so bytes left over from writing in place would show in the
  // comparison.
  WriteFile("out.tvk", "an older and longer packed file");
  PackList({scratch_.path().string() + "\\a.txt"}, "out.tvk");
  EXPECT_EQ(ReadFile("out.tvk"), PackedBytes({{"a.txt", "abc"}}));
  EXPECT_EQ(FilesIn(scratch_.path()), (std::vector<std::string>{"a.txt", "out.tvk"}));
}

TEST_F(PackTest, TheTargetCannotBeASourceInAnotherSpelling) {
  WriteFile("a.txt", "abc");
  fs::create_directory("sub");
  WriteFile("sub/b.txt", "b");
  // Each spelling leads to a.txt, though none equals the source's text. The source comes second in
  // the list, so checking the first one alone would not do; the message names it as the list does.
  for (const char* target : {"A.TXT", ".\\a.txt", "sub\\..\\a.txt"}) {
    EXPECT_EQ(FailureOf([&] {
                PackList({"sub/b.txt", "a.txt"}, target);
              }),
              "The packed file cannot be one of the files packed into it: 'a.txt'"s)
        << target;
    EXPECT_EQ(ReadFile("a.txt"), "abc") << target;
  }
  EXPECT_EQ(FilesIn(scratch_.path()), (std::vector<std::string>{"a.txt", "sub"}));
}

TEST_F(PackTest, RoundTripsThroughBackslashAndDrivePaths) {
  // The explicit length keeps the leading NUL from ending the string.
  WriteFile("one.bin", std::string("\0\1\2\\\xff", 5));
  WriteFile("two.txt", "");
  const std::string folder = scratch_.path().string();
  PackList({folder + "\\one.bin", "two.txt"}, folder + "\\p.tvk");
  fs::create_directory("out");
  // Unpacking from another folder makes ReadFile see the unpacked copies and not the originals.
  fs::current_path("out");
  UnpackAll("..\\p.tvk");
  EXPECT_EQ(ReadFile("one.bin"), std::string("\0\1\2\\\xff", 5));
  // An empty entry must still produce a file.
  EXPECT_TRUE(fs::exists("two.txt"));
  EXPECT_EQ(fs::file_size("two.txt"), 0u);
}

}  // namespace
}  // namespace tarvok::testing
