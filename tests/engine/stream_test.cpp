// Packed files written to and read from streams that are never sought, and
// chosen entries served in one pass in file order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/file_io.h"
#include "engine/packed_file.h"
#include "tests/engine/support/pipe.h"
#include "tests/support/platform_errors.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

// Records each name with its size as "name size".
class SizeListener : public RecordingListener {
 public:
  // The size is appended to the event recorded last, so it has to be reported after its entry's
  // name and before any other event. A size reported first would call back() on an empty list.
  void ReportEntrySize(std::int32_t size) override { events.back() += " " + std::to_string(size); }
};

// Each test starts with the same five entries, once as the bytes in packed_ for a pipe and once as
// p.tvk on disk, so both ways of reading can be held to one expectation.
class Streams : public InScratchFolder {
 protected:
  void SetUp() override {
    // Larger than the reader's buffer and not a multiple of any block, so
    // that skipping and copying cross buffer ends in a pipe.
    entries_ = {{"big.bin", PatternBytes(300 * 1024 + 5, 1)},
                {"dup", "first"},
                {"empty", ""},
                {"more.bin", PatternBytes(200 * 1024 + 3, 2)},
                {"dup", "second"}};
    packed_ = PackedBytes(entries_);
    WriteFile("p.tvk", packed_);
    out_ = scratch_.MakeFolder("out");
  }

  // Creates the sink in the scratch folder, where the tests read it back by its bare name. The
  // caller closes it before reading.
  io::File CreateSink(const std::string& name) {
    return io::Folder::Open(scratch_.path().string()).Create(name);
  }

  // In file order, while positions count from 1: position 4 is entries_[3], more.bin.
  std::vector<std::pair<std::string, std::string>> entries_;
  std::string packed_;
  fs::path out_;
};

TEST_F(Streams, ListingReportsEachSizeAfterItsName) {
  // The sizes follow from SetUp: 300 * 1024 + 5 is 307205 and 200 * 1024 + 3 is 204803. The two
  // entries named dup are told apart by their sizes, 5 and 6.
  const std::vector<std::string> expected = {"count 5",      "name big.bin 307205",  "name dup 5",
                                             "name empty 0", "name more.bin 204803", "name dup 6",
                                             "finished 5"};
  SizeListener from_file;
  ListPackedFile("p.tvk", from_file);
  EXPECT_EQ(from_file.events, expected);
  SizeListener from_pipe;
  WithPipedBytes(packed_, [&](io::File& stream) { ListPackedFile(stream, from_pipe); });
  EXPECT_EQ(from_pipe.events, expected);
}

TEST_F(Streams, NoSizeForASizeTextThatFails) {
  SizeListener listener;
  // The count 2 comes first, then the header lengths: 7 for "a.txt\3" and 8 for "b.bin\-1". The
  // three bytes abc are the first entry's data, which the listing has to pass to reach the second
  // header. The name b.bin is reported before its size text is refused, so its event stays without
  // a size.
  WithPipedBytes("\x02\x07\x08"s + "a.txt\\3abc" + "b.bin\\-1", [&](io::File& stream) {
    EXPECT_EQ(FailureOf([&] { ListPackedFile(stream, listener); }),
              std::string(kRefusedReadFailure));
  });
  EXPECT_EQ(listener.events, (std::vector<std::string>{"count 2", "name a.txt 3", "name b.bin"}));
}

TEST_F(Streams, UnpackAllFromAPipe) {
  // The second dup does not replace the first but goes to "dup (2)".
  WithPipedBytes(packed_, [&](io::File& stream) { UnpackAll(stream, {}, out_.string()); });
  EXPECT_EQ(FolderContents(out_), (Files{{"big.bin", entries_[0].second},
                                         {"dup", "first"},
                                         {"dup (2)", "second"},
                                         {"empty", ""},
                                         {"more.bin", entries_[3].second}}));
}

TEST_F(Streams, PositionsAreServedInFileOrderEachOnce) {
  // Entry 2 and entry 5 share a name: the later in file order takes the free
  // name, whatever order the positions come in.
  for (const bool piped : {false, true}) {
    // Emptied for each round, so that files left by the first cannot stand in for files the second
    // fails to write.
    fs::remove_all(out_);
    fs::create_directory(out_);
    // Out of order and with 5 given twice: served as 2, 4, 5, which gives three files and no "dup
    // (3)".
    const std::vector<std::int32_t> positions = {5, 4, 2, 5};
    if (piped)
      WithPipedBytes(
          packed_, [&](io::File& stream) { UnpackEntries(stream, positions, {}, out_.string()); });
    else
      UnpackEntries("p.tvk", positions, {}, out_.string());
    EXPECT_EQ(FolderContents(out_),
              (Files{{"dup", "first"}, {"dup (2)", "second"}, {"more.bin", entries_[3].second}}))
        << piped;
  }
}

TEST_F(Streams, ChosenEntriesToASinkInFileOrder) {
  // Positions 5, 2, 4, 2 come out as 2, 4, 5, and the repeated 2 adds its data once.
  const std::string expected = "first" + entries_[3].second + "second";
  for (const bool piped : {false, true}) {
    io::File sink = CreateSink("sink");
    const std::vector<std::int32_t> positions = {5, 2, 4, 2};
    if (piped)
      WithPipedBytes(packed_, [&](io::File& stream) { UnpackEntriesTo(stream, positions, sink); });
    else
      UnpackEntriesTo("p.tvk", positions, sink);
    sink.Close();
    EXPECT_EQ(ReadFile("sink"), expected) << piped;
  }
  // No positions: every entry.
  io::File sink = CreateSink("all");
  WithPipedBytes(packed_, [&](io::File& stream) { UnpackEntriesTo(stream, {}, sink); });
  sink.Close();
  std::string all;
  for (const auto& entry : entries_) all += entry.second;
  EXPECT_EQ(ReadFile("all"), all);
  // Data sent to a sink makes no files in the output folder.
  EXPECT_TRUE(FolderContents(out_).empty());
}

TEST_F(Streams, APositionPastTheLastEntryFailsAfterTheEarlierOnes) {
  WithPipedBytes(packed_, [&](io::File& stream) {
    EXPECT_EQ(FailureOf([&] {
                // Entry 3, the empty one, is unpacked on the way. The stream then ends after entry
                // 5, before position 6 is reached.
                UnpackEntries(stream, {6, 3}, {}, out_.string());
              }),
              "Read beyond end of file"s);
  });
  EXPECT_EQ(FolderContents(out_), (Files{{"empty", ""}}));
  // Positions start at 1, so 0 gets a message of its own rather than a failed read.
  EXPECT_EQ(FailureOf([&] {
              UnpackEntries("p.tvk", {2, 0}, {}, out_.string());
            }),
            "There is no entry at position 0"s);
}

TEST_F(Streams, PackingToASinkWritesWhatPackingToAFileWrites) {
  WriteFile("a.txt", "abc");
  WriteFile("b.bin", "");
  io::File sink = CreateSink("sink");
  PackList({"a.txt", "b.bin"}, sink);
  sink.Close();
  EXPECT_EQ(ReadFile("sink"), PackedBytes({{"a.txt", "abc"}, {"b.bin", ""}}));

  // A sink that is one of the sources is refused before anything is written.
  io::File same = CreateSink("a.txt");
  EXPECT_EQ(FailureOf([&] {
              PackList({"b.bin", "a.txt"}, same);
            }),
            "The packed file cannot be one of the files packed into it: 'a.txt'"s);
  same.Close();
  // Creating the sink had already emptied a.txt. It is still empty here, so nothing was written
  // for b.bin either, although b.bin comes first in the list.
  EXPECT_EQ(ReadFile("a.txt"), "");
}

}  // namespace
}  // namespace tarvok::testing
