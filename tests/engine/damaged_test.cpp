// Damaged packed files made by hand, one per way of breaking the layout: the
// message of each routine, the notifications made before it, and exactly the
// files left in the current folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/packed_file.h"
#include "tests/engine/support/pipe.h"
#include "tests/support/damaged_files.h"
#include "tests/support/platform_errors.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;
using Events = std::vector<std::string>;

const std::string kBeyondEnd = "Read beyond end of file";

std::string PrintName(const ::testing::TestParamInfo<Damage>& info) {
  return info.param.name;
}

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

  // Takes away what an earlier position left in out/.
  void EmptyOut() const {
    for (const auto& item : fs::directory_iterator(out_)) fs::remove_all(item.path());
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
  for (const Damage::EntryOutcome& entry : GetParam().entries) {
    SCOPED_TRACE("position " + std::to_string(entry.position));
    EmptyOut();
    EXPECT_EQ(FailureOf([&] { UnpackEntry(packed_path_, entry.position); }), entry.failure);
    EXPECT_EQ(FolderContents(out_), entry.files);
  }
}

// Read through a pipe, which can only be read on, the same packed files give
// the same notifications, failures and files.
TEST_P(DamagedPackedFile, ListingFromPipe) {
  RecordingListener listener;
  WithPipedBytes(GetParam().packed, [&](io::File& stream) {
    EXPECT_EQ(FailureOf([&] { ListPackedFile(stream, listener); }), GetParam().list_failure);
  });
  EXPECT_EQ(listener.events, GetParam().list_events);
  EXPECT_TRUE(FolderContents(out_).empty());
}

TEST_P(DamagedPackedFile, UnpackAllFromPipe) {
  WithPipedBytes(GetParam().packed, [&](io::File& stream) {
    EXPECT_EQ(FailureOf([&] { UnpackAll(stream); }), GetParam().all_failure);
  });
  EXPECT_EQ(FolderContents(out_), GetParam().all_files);
}

TEST_P(DamagedPackedFile, UnpackEntryFromPipe) {
  for (const Damage::EntryOutcome& entry : GetParam().entries) {
    SCOPED_TRACE("position " + std::to_string(entry.position));
    EmptyOut();
    WithPipedBytes(GetParam().packed, [&](io::File& stream) {
      EXPECT_EQ(FailureOf([&] { UnpackEntries(stream, {entry.position}); }), entry.failure);
    });
    EXPECT_EQ(FolderContents(out_), entry.files);
  }
}

// Into one sink instead of a file, from a file and from a pipe: what the
// entry's file would hold, with the same failure, and no file.
TEST_P(DamagedPackedFile, UnpackEntryToSink) {
  const io::Folder folder = io::Folder::Open(scratch_.path().string());
  for (const Damage::EntryOutcome& entry : GetParam().entries) {
    SCOPED_TRACE("position " + std::to_string(entry.position));
    const std::string expected = entry.files.empty() ? "" : entry.files.begin()->second;
    for (const bool piped : {false, true}) {
      io::File sink = folder.Create("sink");
      const auto unpack = [&](auto&& source) {
        EXPECT_EQ(FailureOf([&] { UnpackEntriesTo(source, {entry.position}, sink); }),
                  entry.failure)
            << (piped ? "piped" : "from a file");
      };
      if (piped)
        WithPipedBytes(GetParam().packed, unpack);
      else
        unpack(packed_path_);
      sink.Close();
      EXPECT_EQ(ReadFile(scratch_ / "sink"), expected) << (piped ? "piped" : "from a file");
      EXPECT_TRUE(FolderContents(out_).empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPackedFile, ::testing::ValuesIn(DamagedFiles()), PrintName);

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
    // As much of a failure as the case expects.
    const auto head = [&](std::optional<std::string> failure) {
      if (failure) failure->resize(std::min(failure->size(), c.failure.size()));
      return failure;
    };
    ScratchFolder scratch;
    WriteFile("long.tvk", "\x02\x07\x03"s + c.name + "\\3abc" + "b\\0xy");
    RecordingListener listener;
    EXPECT_EQ(FailureOf([&] { ListPackedFile("long.tvk", listener); }),
              "'' is not a valid integer value"s);
    ASSERT_EQ(listener.events.size(), 2u);
    // The name is reported as far as it is kept: more than any header holds.
    const std::string reported = listener.events[1].substr(5);
    EXPECT_GT(reported.size(), 255u);
    EXPECT_EQ(c.name.substr(0, reported.size()), reported);

    const fs::path all = scratch.MakeFolder("all");
    EXPECT_EQ(
        head(FailureOf([&] { UnpackAll((scratch / "long.tvk").string(), {}, all.string()); })),
        c.failure);
    EXPECT_EQ(FolderContents(all), c.files);
    const fs::path one = scratch.MakeFolder("one");
    EXPECT_EQ(
        head(FailureOf([&] { UnpackEntry((scratch / "long.tvk").string(), 1, {}, one.string()); })),
        c.failure);
    EXPECT_EQ(FolderContents(one), c.files);
  }
}

TEST_F(DamagedPackedFileFailure, MissingPackedFileReportsNothing) {
  RecordingListener listener;
  EXPECT_EQ(FailureOf([&] { ListPackedFile("missing.tvk", listener); }), "File not found"s);
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(FailureOf([] { UnpackAll("missing.tvk"); }), "File not found"s);
  EXPECT_EQ(FailureOf([] { UnpackEntry("missing.tvk", 1); }), "File not found"s);
  EXPECT_EQ(FailureOf([] { UnpackAll("no/folder/x.tvk"); }), "Invalid filename"s);
  EXPECT_TRUE(FolderContents(scratch_.path()).empty());
}

}  // namespace
}  // namespace tarvok::testing
