// Packing files and getting them back: every byte value, empty files, names
// that repeat (each entry keeps a file of its own), the same file twice, and names that hold ":".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

// Packs one fixed list of eight lines before each test and checks what listing and unpacking make
// of the result. SetUp writes the sources, records the expected name and data of each line in
// entries_, and packs the lines into packed.tvk. The tests compare the packed bytes, the listing
// and the unpacked folders with that record. Several tests make the output folder current first,
// so from then on they reach the sources and the packed file through scratch_ or "..".
class RoundTrip : public InScratchFolder {
 protected:
  void SetUp() override {
    std::string every_byte;
    for (int round = 0; round < 4; ++round)
      for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
    const fs::path bin = scratch_.MakeFolder("src/bin");
    // Headers put a backslash between name and size, as in "big.bin\1000". Data full of
    // backslashes and digits shows that a reader goes by the stored size and does not search the
    // data for a separator.
    WriteFile(bin / "data.bin", every_byte + std::string(300, '\\') + "\\0\\12\\");
    WriteFile(scratch_.MakeFolder("src/one") / "dup.txt", "first");
    WriteFile(scratch_.MakeFolder("src/two") / "dup.txt", "second one");
    WriteFile(scratch_ / "src/empty.txt", "");
    WriteFile(scratch_ / "src/12:30.txt", "at noon");
    // Larger than the reader's buffer and not a multiple of any block.
    WriteFile(scratch_ / "src/big.bin", PatternBytes(3 * 1024 * 1024 + 17, 3));

    lines_ = {"src/bin/data.bin", "src/empty.txt", "src/one/dup.txt", "src/two/dup.txt",
              "src/bin/data.bin", "src/12:30.txt", "src/big.bin",     "src/empty.txt"};
    // Keeps the order of lines_, so entries_[k] is what position k + 1 must unpack to. Only the
    // last path component is recorded, which makes the two dup.txt entries differ in their data
    // alone.
    for (const auto& line : lines_)
      entries_.emplace_back(fs::path(line).filename().string(), ReadFile(line));
    PackList(lines_, "packed.tvk");
  }

  std::vector<std::string> lines_;
  std::vector<std::pair<std::string, std::string>> entries_;
};

TEST_F(RoundTrip, PackedFileIsLaidOutEntryAfterEntry) {
  EXPECT_EQ(ReadFile("packed.tvk"), PackedBytes(entries_));
}

TEST_F(RoundTrip, ListingReportsEveryNameInOrder) {
  RecordingListener listener;
  ListPackedFile("packed.tvk", listener);
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"count 8", "name data.bin", "name empty.txt", "name dup.txt",
                                      "name dup.txt", "name data.bin", "name 12:30.txt",
                                      "name big.bin", "name empty.txt", "finished 8"}));
}

TEST_F(RoundTrip, UnpackAllGivesEveryEntryAFileOfItsOwn) {
  const fs::path out = scratch_.MakeFolder("out");
  // A file already in the folder is overwritten and does not count as a repeated name: the first
  // empty.txt entry takes this one over, and only the second becomes "empty (2).txt".
  WriteFile(out / "empty.txt", "to be emptied");
  WriteFile(out / "unrelated", "stays");
  fs::current_path(out);
  UnpackAll("../packed.tvk");
  EXPECT_EQ(FolderContents(out), (std::map<std::string, std::string>{
                                     {"data.bin", ReadFile(scratch_ / "src/bin/data.bin")},
                                     {"empty.txt", ""},
                                     {"dup.txt", "first"},
                                     {"dup (2).txt", "second one"},
                                     {"data (2).bin", ReadFile(scratch_ / "src/bin/data.bin")},
                                     {"12:30.txt", "at noon"},
                                     {"big.bin", ReadFile(scratch_ / "src/big.bin")},
                                     {"empty (2).txt", ""},
                                     {"unrelated", "stays"}}));
}

TEST_F(RoundTrip, UnpackEntryWritesExactlyTheEntryAtEachPosition) {
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    // A new folder for each position keeps the outputs apart. Position 4 must give "dup.txt" with
    // "second one", without a number, because no other entry is written beside it.
    const fs::path out = scratch_.MakeFolder("out" + std::to_string(k + 1));
    fs::current_path(out);
    UnpackEntry(scratch_ / "packed.tvk", static_cast<std::int32_t>(k + 1));
    EXPECT_EQ(FolderContents(out),
              (std::map<std::string, std::string>{{entries_[k].first, entries_[k].second}}))
        << "position " << k + 1;
  }
}

TEST_F(RoundTrip, PositionsBeyondTheLastEntryFailAndWriteNothing) {
  const fs::path out = scratch_.MakeFolder("out");
  fs::current_path(out);
  // With eight entries, 9 is the first position past the end. 255 and 256 lie on either side of
  // the one-byte limit, and 2147483647 is the largest position the type can hold.
  for (const std::int32_t position : {9, 10, 255, 256, 2147483647}) {
    try {
      UnpackEntry("../packed.tvk", position);
      ADD_FAILURE() << "position " << position << " unpacked";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.message(), "Read beyond end of file") << position;
    }
  }
  // Not even an empty output file may remain after the five failed attempts.
  EXPECT_TRUE(FolderContents(out).empty());
}

TEST_F(RoundTrip, NamesWithFoldersUnpackUnderTheirLastComponent) {
  // Written by hand: packing never stores a folder part.
  WriteFile("folders.tvk", PackedBytes({{"sub/inner.txt", "in"}, {"a/b/12:30", "late"}}));
  RecordingListener listener;
  ListPackedFile("folders.tvk", listener);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"count 2", "name sub/inner.txt",
                                                       "name a/b/12:30", "finished 2"}));
  const fs::path out = scratch_.MakeFolder("out");
  fs::current_path(out);
  UnpackAll("../folders.tvk");
  EXPECT_EQ(FolderContents(out),
            (std::map<std::string, std::string>{{"inner.txt", "in"}, {"12:30", "late"}}));
  EXPECT_EQ(OutputNameOf("a/b/12:30"), "12:30");
  // Only the slash ends a folder part here. The colons in "y:z" and "c:d.txt" are ordinary
  // characters of a name.
  EXPECT_EQ(EntryNameOf("/x/y:z/c:d.txt"), "c:d.txt");
}

}  // namespace
}  // namespace tarvok::testing
