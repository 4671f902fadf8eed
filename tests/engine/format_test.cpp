// The packed file's layout to the byte, and the limits of its fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;

// Packs small files and compares the result byte for byte: one count byte, one length byte per
// entry, then the entries in order, each a header of name, backslash and decimal size followed at
// once by its data. Relative names resolve in the scratch folder, and tests that unpack first move
// into a new out folder, so its contents are exactly what unpacking made. The single-byte count
// and length fields set the limits of 255 entries and 255 header bytes that the refusal tests
// probe from both sides.
class FormatTest : public InScratchFolder {};

// The count and two lengths take 3 bytes, "a.txt\3" takes 7, its data 3 and "b.bin\0" another 7,
// which makes 20. Folder parts of the given lines do not reach the headers.
TEST_F(FormatTest, TwoEntriesFromTwoFoldersGiveTheTwentyByteExample) {
  WriteFile(scratch_.MakeFolder("one") / "a.txt", "abc");
  WriteFile(scratch_.MakeFolder("two/deeper") / "b.bin", "");
  // One line relative, one absolute.
  PackList({"one/a.txt", (scratch_ / "two/deeper/b.bin").string()}, "example.tvk");
  EXPECT_EQ(ReadFile("example.tvk"),
            Bytes({0x02, 0x07, 0x07, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x5C, 0x33,
                   0x61, 0x62, 0x63, 0x62, 0x2E, 0x62, 0x69, 0x6E, 0x5C, 0x30}));
}

TEST_F(FormatTest, ReportDocHasTheSixteenByteHeader) {
  const std::string data = PatternBytes(12345, 7);
  WriteFile("report.doc", data);
  PackList({"report.doc"}, "report.tvk");
  const std::string packed = ReadFile("report.tvk");
  // The header is 10 name bytes, a backslash and 5 digits, so its length byte is 0x10 and the data
  // starts at offset 1 + 1 + 16 = 18.
  ASSERT_EQ(packed.size(), 1u + 1u + 16u + 12345u);
  EXPECT_EQ(packed.substr(0, 2), Bytes({0x01, 0x10}));
  EXPECT_EQ(packed.substr(2, 16), "report.doc\\12345");
  EXPECT_EQ(packed.substr(18), data);
}

TEST_F(FormatTest, NoEntriesIsTheSingleByteZero) {
  PackList({}, "none.tvk");
  EXPECT_EQ(ReadFile("none.tvk"), Bytes({0x00}));

  RecordingListener listener;
  ListPackedFile("none.tvk", listener);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"count 0", "finished 0"}));

  const fs::path out = scratch_.MakeFolder("out");
  fs::current_path(out);
  UnpackAll("../none.tvk");
  // With a count of zero there is no length byte to read for position 1, so the failure is the one
  // a cut file gives.
  EXPECT_EQ(FailureOf([] { UnpackEntry("../none.tvk", 1); }), "Read beyond end of file"s);
  EXPECT_TRUE(FolderContents(out).empty());
}

TEST_F(FormatTest, TwoHundredFiftyFiveEntries) {
  const fs::path sources = scratch_.MakeFolder("sources");
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, std::string>> entries;
  for (int k = 0; k < 255; ++k) {
    const std::string name = "f" + std::to_string(k);
    // Entry k holds k bytes of value k, so sizes of one, two and three digits all occur, and f92
    // is made up wholly of backslashes, the byte that also ends a name.
    const std::string data(static_cast<std::size_t>(k), static_cast<char>(k));
    WriteFile(sources / name, data);
    lines.push_back((sources / name).string());
    entries.emplace_back(name, data);
  }
  PackList(lines, "many.tvk");
  const std::string packed = ReadFile("many.tvk");
  ASSERT_GT(packed.size(), 256u);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0xFF);
  EXPECT_EQ(packed, PackedBytes(entries));

  RecordingListener listener;
  ListPackedFile("many.tvk", listener);
  // One count event, 255 names and one finished event, which puts the last name at index 255.
  ASSERT_EQ(listener.events.size(), 257u);
  EXPECT_EQ(listener.events.front(), "count 255");
  EXPECT_EQ(listener.events[255], "name f254");
  EXPECT_EQ(listener.events.back(), "finished 255");

  const fs::path out = scratch_.MakeFolder("out");
  fs::current_path(out);
  UnpackAll("../many.tvk");
  EXPECT_EQ(FolderContents(out), FolderContents(sources));
}

TEST_F(FormatTest, TwoHundredFiftySixFilesAreRefusedAndTheTargetKept) {
  WriteFile("one", "1");
  WriteFile("target.tvk", "old content");
  // The same file may be listed repeatedly, so one source is enough to exceed the count byte by
  // one.
  const std::vector<std::string> lines(256, "one");
  EXPECT_EQ(FailureOf([&] { PackList(lines, "target.tvk"); }),
            "Too many files for one packed file: 256 given, 255 at most"s);
  EXPECT_EQ(ReadFile("target.tvk"), "old content");
  EXPECT_THROW(PackList(lines, "new.tvk"), ERefused);
  EXPECT_FALSE(fs::exists("new.tvk"));
  // Just "one" and "target.tvk" remain, so a refused run leaves no partial or temporary file
  // behind.
  EXPECT_EQ(FolderContents(scratch_.path()).size(), 2u);
}

TEST_F(FormatTest, LargestEntryHeaderIs255Bytes) {
  // A 244-byte name fits beside the largest size; one byte more does not.
  PackJob job;
  job.count = 2;
  job.entry_names = {std::string(244, 'n'), std::string(245, 'n')};
  job.source_paths = job.entry_names;
  // 244 + 1 + 10 digits is 255, while 245 + 1 + 1 digit is 247. Calling ComputeHeaderLengths
  // directly tests the largest size without a 2 GiB file.
  job.sizes = {2147483647, 0};
  ComputeHeaderLengths(job);
  EXPECT_EQ(job.header_lengths, (std::vector<std::uint8_t>{0xFF, 247}));

  // Now the second header needs 245 + 1 + 10 = 256 bytes, so the limit depends on name and size
  // together.
  job.sizes = {2147483647, 2147483647};
  EXPECT_EQ(FailureOf([&] { ComputeHeaderLengths(job); }),
            "File name too long for a packed file: '" + std::string(245, 'n') + "'");
}

TEST_F(FormatTest, ANameFillingTheHeaderPacksAndOneByteLongerIsRefused) {
  const std::string fits(253, 'a');    // 253 + 1 + 1 digit = 255
  const std::string longer(254, 'b');  // 254 + 1 + 1 digit = 256
  WriteFile(fits, "x");
  WriteFile(longer, "y");
  PackList({fits}, "fits.tvk");
  EXPECT_EQ(ReadFile("fits.tvk"), PackedBytes({{fits, "x"}}));
  EXPECT_EQ(static_cast<unsigned char>(ReadFile("fits.tvk")[1]), 255);

  // The name that fits comes first, to show that an acceptable earlier entry does not cause
  // long.tvk to be left behind.
  EXPECT_EQ(FailureOf([&] {
              PackList({fits, longer}, "long.tvk");
            }),
            "File name too long for a packed file: '" + longer + "'");
  EXPECT_FALSE(fs::exists("long.tvk"));
}

TEST_F(FormatTest, AnEmptyEntryIsItsHeaderAlone) {
  WriteFile("e", "");
  // The data of "f" is itself a backslash. Only the size in the header tells a reader where that
  // entry ends and the next header starts.
  WriteFile("f", "\\");
  PackList({"e", "f", "e"}, "empty.tvk");
  EXPECT_EQ(ReadFile("empty.tvk"), std::string("\x03\x03\x03\x03") + "e\\0" + "f\\1\\" + "e\\0");
}

}  // namespace
}  // namespace tarvok::testing
