// Damaged packed files made by hand, one per way of breaking the layout: the
// message of each routine, the notifications made before it, and exactly the
// files left in the current folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/engine/support/platform_errors.h"
#include "tests/engine/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;
using Events = std::vector<std::string>;

const std::string kBeyondEnd = "Read beyond end of file";

struct Damage {
  std::string name;
  std::string packed;
  // ListPackedFile: its failure ("" for none) and the notifications made.
  std::string list_failure;
  Events list_events;
  // UnpackAll: its failure and the files left.
  std::string all_failure;
  Files all_files;
  // UnpackEntry at `position`: its failure and the files left.
  std::int32_t position;
  std::string entry_failure;
  Files entry_files;
};

std::string PrintName(const ::testing::TestParamInfo<Damage>& info) {
  return info.param.name;
}
void PrintTo(const Damage& damage, std::ostream* os) {
  *os << damage.name;
}

// The format's two-entry example: a.txt holding abc, b.bin empty.
const std::string kExample = PackedBytes({{"a.txt", "abc"}, {"b.bin", ""}});
const std::string kSecondCut = PackedBytes({{"a.txt", "abc"}, {"b.bin", "12345"}});

const Damage kDamages[] = {
    {"Empty", "", kBeyondEnd, {}, kBeyondEnd, {}, 1, kBeyondEnd, {}},
    {"CutInHeaderTable",
     kExample.substr(0, 2),
     kBeyondEnd,
     {"count 2"},
     kBeyondEnd,
     {},
     1,
     kBeyondEnd,
     {}},
    {"CutBeforeFirstSeparator",
     kExample.substr(0, 6),
     kBeyondEnd,
     {"count 2"},
     kBeyondEnd,
     {},
     1,
     kBeyondEnd,
     {}},
    {"CutBeforeSecondSeparator",
     kExample.substr(0, 16),
     kBeyondEnd,
     {"count 2", "name a.txt"},
     kBeyondEnd,
     {{"a.txt", "abc"}},
     2,
     kBeyondEnd,
     {}},
    {"CutBeforeSecondSeparatorFirstWanted",
     kExample.substr(0, 16),
     kBeyondEnd,
     {"count 2", "name a.txt"},
     kBeyondEnd,
     {{"a.txt", "abc"}},
     1,
     "",
     {{"a.txt", "abc"}}},
    {"CutInSizeText",
     "\x01\x08"s + "a.txt\\1",
     kBeyondEnd,
     {"count 1", "name a.txt"},
     kBeyondEnd,
     {{"a.txt", ""}},
     1,
     kBeyondEnd,
     {{"a.txt", ""}}},
    {"CutInSizeTextOfEarlierEntry",
     "\x02\x08\x07"s + "a.txt\\1",
     kBeyondEnd,
     {"count 2", "name a.txt"},
     kBeyondEnd,
     {{"a.txt", ""}},
     2,
     kBeyondEnd,
     {}},
    {"BadSizeText",
     "\x01\x08"s + "a.txt\\1xabc",
     "'1x' is not a valid integer value",
     {"count 1", "name a.txt"},
     "'1x' is not a valid integer value",
     {{"a.txt", ""}},
     1,
     "'1x' is not a valid integer value",
     {{"a.txt", ""}}},
    {"BadSizeTextOfEarlierEntry",
     "\x02\x08\x07"s + "a.txt\\1xb.bin\\0",
     "'1x' is not a valid integer value",
     {"count 2", "name a.txt"},
     "'1x' is not a valid integer value",
     {{"a.txt", ""}},
     2,
     "'1x' is not a valid integer value",
     {}},
    {"BlankAfterDigits",
     "\x01\x08"s + "a.txt\\3 abc",
     "'3 ' is not a valid integer value",
     {"count 1", "name a.txt"},
     "'3 ' is not a valid integer value",
     {{"a.txt", ""}},
     1,
     "'3 ' is not a valid integer value",
     {{"a.txt", ""}}},
    {"EmptySizeText",
     "\x01\x06"s + "a.txt\\abc",
     "'' is not a valid integer value",
     {"count 1", "name a.txt"},
     "'' is not a valid integer value",
     {{"a.txt", ""}},
     1,
     "'' is not a valid integer value",
     {{"a.txt", ""}}},
    {"HeaderShorterThanName",
     "\x01\x03"s + "a.txt\\3abc",
     "'' is not a valid integer value",
     {"count 1", "name a.txt"},
     "'' is not a valid integer value",
     {{"a.txt", ""}},
     1,
     "'' is not a valid integer value",
     {{"a.txt", ""}}},
    {"BlanksAndSignBeforeDigits",
     "\x01\x0A"s + "a.txt\\  +3abc",
     "",
     {"count 1", "name a.txt", "finished 1"},
     "",
     {{"a.txt", "abc"}},
     1,
     "",
     {{"a.txt", "abc"}}},
    {"HexadecimalSize",
     "\x01\x09"s + "a.txt\\$03abc",
     "",
     {"count 1", "name a.txt", "finished 1"},
     "",
     {{"a.txt", "abc"}},
     1,
     "",
     {{"a.txt", "abc"}}},
    {"CutInData",
     "\x01\x07"s + "a.txt\\5ab",
     kBeyondEnd,
     {"count 1", "name a.txt"},
     kBeyondEnd,
     {{"a.txt", ""}},
     1,
     kBeyondEnd,
     {{"a.txt", "ab"}}},
    {"CutInDataOfLargestSize",
     "\x01\x10"s + "a.txt\\2147483647ab",
     kBeyondEnd,
     {"count 1", "name a.txt"},
     kBeyondEnd,
     {{"a.txt", ""}},
     1,
     kBeyondEnd,
     {{"a.txt", "ab"}}},
    {"CutInDataOfSecondEntry",
     kSecondCut.substr(0, kSecondCut.size() - 2),
     kBeyondEnd,
     {"count 2", "name a.txt", "name b.bin"},
     kBeyondEnd,
     {{"a.txt", "abc"}, {"b.bin", ""}},
     2,
     kBeyondEnd,
     {{"b.bin", "123"}}},
    {"CutInDataOfEarlierEntry",
     "\x02\x07\x07"s + "a.txt\\5ab",
     kBeyondEnd,
     {"count 2", "name a.txt"},
     kBeyondEnd,
     {{"a.txt", ""}},
     2,
     kBeyondEnd,
     {}},
    {"NegativeSizeSkipped",
     "\x02\x08\x07"s + "a.txt\\-1b.bin\\0",
     kRefusedReadFailure,
     {"count 2", "name a.txt"},
     kRefusedReadFailure,
     {{"a.txt", ""}},
     2,
     "",
     {{"b.bin", ""}}},
    {"NegativeSizeWanted",
     "\x02\x08\x07"s + "a.txt\\-1b.bin\\0",
     kRefusedReadFailure,
     {"count 2", "name a.txt"},
     kRefusedReadFailure,
     {{"a.txt", ""}},
     1,
     "",
     {{"a.txt", ""}}},
    {"PositionAfterLastEntry",
     kExample,
     "",
     {"count 2", "name a.txt", "name b.bin", "finished 2"},
     "",
     {{"a.txt", "abc"}, {"b.bin", ""}},
     3,
     kBeyondEnd,
     {}},
    {"TrailingBytesLastEntry",
     kExample + "junk\\99zz",
     "",
     {"count 2", "name a.txt", "name b.bin", "finished 2"},
     "",
     {{"a.txt", "abc"}, {"b.bin", ""}},
     2,
     "",
     {{"b.bin", ""}}},
    {"TrailingBytesFirstEntry",
     kExample + "\\",
     "",
     {"count 2", "name a.txt", "name b.bin", "finished 2"},
     "",
     {{"a.txt", "abc"}, {"b.bin", ""}},
     1,
     "",
     {{"a.txt", "abc"}}},
    {"TrailingBytesPositionAfterLast",
     kExample + "c.txt\\1z",
     "",
     {"count 2", "name a.txt", "name b.bin", "finished 2"},
     "",
     {{"a.txt", "abc"}, {"b.bin", ""}},
     3,
     kBeyondEnd,
     {}},
    {"NoEntries", "\x00"s, "", {"count 0", "finished 0"}, "", {}, 1, kBeyondEnd, {}},
    {"SeparatorInsideData",
     PackedBytes({{"x", "\\\\a\\"}, {"y", "\\"}}),
     "",
     {"count 2", "name x", "name y", "finished 2"},
     "",
     {{"x", "\\\\a\\"}, {"y", "\\"}},
     2,
     "",
     {{"y", "\\"}}},
};

class DamagedPackedFile : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    WriteFile(packed_path_, GetParam().packed);
    fs::current_path(out_);
  }
  void TearDown() override {
    // No routine ever changes the packed file.
    EXPECT_EQ(ReadFile(packed_path_), GetParam().packed);
  }

  ScratchFolder scratch_;
  const std::string packed_path_ = (scratch_ / "damaged.tvk").string();
  const fs::path out_ = scratch_.MakeFolder("out");
};

TEST_P(DamagedPackedFile, Listing) {
  RecordingListener listener;
  EXPECT_EQ(FailureOf([&] { ListPackedFile(packed_path_, listener); }), GetParam().list_failure);
  EXPECT_EQ(listener.events, GetParam().list_events);
  EXPECT_TRUE(FolderContents(out_).empty());
}

TEST_P(DamagedPackedFile, UnpackAll) {
  EXPECT_EQ(FailureOf([&] { UnpackAll(packed_path_); }), GetParam().all_failure);
  EXPECT_EQ(FolderContents(out_), GetParam().all_files);
}

TEST_P(DamagedPackedFile, UnpackEntry) {
  EXPECT_EQ(FailureOf([&] { UnpackEntry(packed_path_, GetParam().position); }),
            GetParam().entry_failure);
  EXPECT_EQ(FolderContents(out_), GetParam().entry_files);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPackedFile, ::testing::ValuesIn(kDamages), PrintName);

class DamagedPackedFileFailure : public InScratchFolder {};

TEST_F(DamagedPackedFileFailure, NamesThePackedFile) {
  WriteFile("cut.tvk", "\x01\x07"s + "a.txt\\5ab");
  const fs::path out = scratch_.MakeFolder("out");
  fs::current_path(out);
  try {
    UnpackAll("../cut.tvk");
    ADD_FAILURE() << "unpacked";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.message(), kBeyondEnd);
    EXPECT_EQ(error.path(), "../cut.tvk");
  }
}

TEST_F(DamagedPackedFileFailure, NamesOfAnyLengthEndInTheirOutputName) {
  // Longer than any header can hold, so the size text is empty whatever the
  // header length says.
  const std::string folders = std::string(69998, 'n');
  struct Case {
    std::string name;
    std::string failure;
    Files files;
  };
  const Case cases[] = {
      {folders + "/x", "'' is not a valid integer value", {{"x", ""}}},
      {"/" + folders + "/" + "x", "'' is not a valid integer value", {{"x", ""}}},
      // A NUL byte far into the output name still makes it no file's name.
      {"d/" + folders + "\0z"s, "The entry '", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    ScratchFolder scratch;
    WriteFile("long.tvk", "\x02\x07\x03"s + c.name + "\\3abc" + "b\\0xy");
    RecordingListener listener;
    EXPECT_EQ(FailureOf([&] { ListPackedFile("long.tvk", listener); }),
              "'' is not a valid integer value");
    ASSERT_EQ(listener.events.size(), 2u);
    // The name is reported as far as it is kept: more than any header holds.
    const std::string reported = listener.events[1].substr(5);
    EXPECT_GT(reported.size(), 255u);
    EXPECT_EQ(c.name.substr(0, reported.size()), reported);

    const fs::path all = scratch.MakeFolder("all");
    EXPECT_EQ(FailureOf([&] {
                UnpackAll((scratch / "long.tvk").string(), {}, all.string());
              }).substr(0, c.failure.size()),
              c.failure);
    EXPECT_EQ(FolderContents(all), c.files);
    const fs::path one = scratch.MakeFolder("one");
    EXPECT_EQ(FailureOf([&] {
                UnpackEntry((scratch / "long.tvk").string(), 1, {}, one.string());
              }).substr(0, c.failure.size()),
              c.failure);
    EXPECT_EQ(FolderContents(one), c.files);
  }
}

TEST_F(DamagedPackedFileFailure, MissingPackedFileReportsNothing) {
  RecordingListener listener;
  EXPECT_EQ(FailureOf([&] { ListPackedFile("missing.tvk", listener); }), "File not found");
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(FailureOf([] { UnpackAll("missing.tvk"); }), "File not found");
  EXPECT_EQ(FailureOf([] { UnpackEntry("missing.tvk", 1); }), "File not found");
  EXPECT_EQ(FailureOf([] { UnpackAll("no/folder/x.tvk"); }), "Invalid filename");
  EXPECT_TRUE(FolderContents(scratch_.path()).empty());
}

}  // namespace
}  // namespace tarvok::testing
