// The Windows file-access and path units, through the engine's routines:
// where names begin, which output names are refused, and the system's errors
// in the program's words.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "engine/path_rules.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;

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

TEST(DoubleByteNameTest, ASecondByteOf0x5CBelongsToItsCharacter) {
  // Shift-JIS "表" is 0x95 0x5C: in code page 932 its second byte is no
  // separator. The test program runs in that code page (LC_ALL=ja_JP.UTF-8
  // under Wine); in a single-byte code page every 0x5C separates.
  const std::string name = "\x95\x5C.txt";
  const std::string path = "C:\\folder\\" + name;
  if (::GetACP() == 932) {
    EXPECT_EQ(EntryNameOf(path), name);
    EXPECT_EQ(EntryNameOf("\x95\x5C"), "\x95\x5C");
    EXPECT_EQ(EntryNameOf("a\\\x95"), "\x95");  // a lead byte at the end is a byte
  } else {
    EXPECT_EQ(EntryNameOf(path), ".txt");
  }
  // The folder part and the final component split where the entry name
  // begins.
  const bool double_byte = ::GetACP() == 932;
  const struct {
    std::string path, folder, name;
  } cases[] = {
      {path, double_byte ? "C:\\folder" : "C:\\folder\\\x95", double_byte ? name : ".txt"},
      {"C:\\\x95\x5C\\a.txt", "C:\\\x95\x5C", "a.txt"},
      {"\x95\x5C", double_byte ? "." : "\x95", double_byte ? "\x95\x5C" : ""},
      {"C:\\\x95\x5C", double_byte ? "C:\\" : "C:\\\x95", double_byte ? "\x95\x5C" : ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_rules::FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(path_rules::FinalComponent(c.path), c.name) << c.path;
  }
}

TEST(OutputNameTest, IsTheTextAfterTheLastSlashOrColon) {
  EXPECT_EQ(OutputNameOf("a/b:c.txt"), "c.txt");
  EXPECT_EQ(OutputNameOf("C:evil.txt"), "evil.txt");
  EXPECT_EQ(OutputNameOf("../../up.txt"), "up.txt");
  EXPECT_EQ(OutputNameOf("plain.txt"), "plain.txt");
  EXPECT_EQ(OutputNameOf("dir/"), "");
}

TEST(ReservedNameTest, DevicesWithOrWithoutAnExtensionAreRefused) {
  using namespace std::string_literals;
  for (const std::string& name :
       {""s, "."s, ".."s, "CON"s, "con"s, "Prn"s, "AUX"s, "nul"s, "NUL.txt"s, "nul.tar.gz"s,
        "COM1"s, "com9.log"s, "LPT1"s, "lpt9"s, "CON .txt"s, "aux "s, "a\0b"s, "..\0"s})
    EXPECT_TRUE(path_rules::IsReservedOutputName(name)) << '"' << name << '"';
  for (const std::string& name : {"CONSOLE"s, "con1"s, "COM0"s, "COM10"s, "LPT"s, "nul_"s, "a.con"s,
                                  "...x"s, "NULL.txt"s, "x.txt"s})
    EXPECT_FALSE(path_rules::IsReservedOutputName(name)) << '"' << name << '"';
}

using UnpackTest = InScratchFolder;

TEST_F(UnpackTest, AnEntryNamedLikeADeviceIsRefusedAndWritesNothing) {
  for (const char* entry : {"NUL", "con.txt", "sub/COM1.log"}) {
    WriteFile("p.tvk", PackedBytes({{entry, "abc"}}));
    const std::string refusal =
        std::string("The entry '") + entry + "' names no file that can be unpacked";
    EXPECT_EQ(FailureOf([] { UnpackAll("p.tvk"); }), refusal);
    EXPECT_EQ(FailureOf([] { UnpackEntry("p.tvk", 1); }), refusal);
    EXPECT_EQ(FilesIn(scratch_.path()), std::vector<std::string>{"p.tvk"}) << entry;
  }
}

TEST_F(UnpackTest, AnEntryWithAFolderOrDrivePartLandsInTheCurrentFolder) {
  fs::create_directory("sub");
  WriteFile("p.tvk", PackedBytes({{"C:sub/x.txt", "abc"}}));
  UnpackAll("p.tvk");
  EXPECT_EQ(ReadFile("x.txt"), "abc");
  EXPECT_EQ(FilesIn(scratch_.path()), (std::vector<std::string>{"p.tvk", "sub", "x.txt"}));
}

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
  EXPECT_EQ(FailureOf([] { PackList({"shared.txt"}, "out.tvk"); }), std::nullopt);
  ::CloseHandle(held);
  EXPECT_EQ(ReadFile("out.tvk"), PackedBytes({{"shared.txt", "data"}}));
}

using PackTest = InScratchFolder;

TEST_F(PackTest, ReplacesAnExistingTargetAndLeavesNoTemporaryFile) {
  WriteFile("a.txt", "abc");
  WriteFile("out.tvk", "an older and longer packed file");
  PackList({scratch_.path().string() + "\\a.txt"}, "out.tvk");
  EXPECT_EQ(ReadFile("out.tvk"), PackedBytes({{"a.txt", "abc"}}));
  EXPECT_EQ(FilesIn(scratch_.path()), (std::vector<std::string>{"a.txt", "out.tvk"}));
}

TEST_F(PackTest, TheTargetCannotBeASourceInAnotherSpelling) {
  WriteFile("a.txt", "abc");
  fs::create_directory("sub");
  WriteFile("sub/b.txt", "b");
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
  WriteFile("one.bin", std::string("\0\1\2\\\xff", 5));
  WriteFile("two.txt", "");
  const std::string folder = scratch_.path().string();
  PackList({folder + "\\one.bin", "two.txt"}, folder + "\\p.tvk");
  fs::create_directory("out");
  fs::current_path("out");
  UnpackAll("..\\p.tvk");
  EXPECT_EQ(ReadFile("one.bin"), std::string("\0\1\2\\\xff", 5));
  EXPECT_TRUE(fs::exists("two.txt"));
  EXPECT_EQ(fs::file_size("two.txt"), 0u);
}

}  // namespace
}  // namespace tarvok::testing
