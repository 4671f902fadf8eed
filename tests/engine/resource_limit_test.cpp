// Failures that the system's limits produce: a write that stores fewer bytes
// than asked, a write refused outright, and too few file handles. Each case
// runs in a child process under its limit, and leaves the folder as it was
// but for what the platform stored of the outputs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/as_user.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Small enough to be read whole at once: each entry's data reaches its file
// in one write.
const std::string kPacked = PackedBytes({{"first", "1"}, {"second", "0123456789"}, {"third", "3"}});

struct LimitCase {
  const char* label;
  ChildLimits limits;
  void (*work)(const std::string& target);
  bool packs;           // run once for an existing and once for a new target
  const char* message;  // the EInOutError's, "" when the work completes
  Files outputs;        // what the output folder out/ holds afterwards

  friend void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.label; }
};

void Pack(const std::string& target) {
  PackList({"a.txt", "big.bin"}, target);
}
void List(const std::string&) {
  RecordingListener listener;
  try {
    ListPackedFile("p.tvk", listener);
  } catch (const Exception&) {
    if (!listener.events.empty()) throw Exception("notified");
    throw;
  }
}
void AllIntoOut(const std::string&) {
  fs::current_path("out");
  UnpackAll("../p.tvk");
}
void SecondIntoOut(const std::string&) {
  fs::current_path("out");
  UnpackEntry("../p.tvk", 2);
}

// A write that would pass the limit stores what fits and is short ("Disk
// full"); a write that begins at the limit is refused with EFBIG.
const LimitCase kWriteLimits[] = {
    // The front (count, lengths, first header: 10 bytes) and the first
    // entry's data "abc" go in one write.
    {"FrontCut", {.file_size = 5}, Pack, true, "Disk full", {}},
    // They fill exactly 13 bytes: the write of the second entry, its header
    // "big.bin\1000" and its data, begins at the limit.
    {"SecondEntryRefused", {.file_size = 13}, Pack, true, "I/O error 27", {}},
    // The second entry's header fits, its data does not.
    {"SecondEntryCut", {.file_size = 25}, Pack, true, "Disk full", {}},
    {"AllCut",
     {.file_size = 4},
     AllIntoOut,
     false,
     "Disk full",  // the entry before stays
     {{"first", "1"}, {"second", "0123"}}},
    {"EntryCut", {.file_size = 4}, SecondIntoOut, false, "Disk full", {{"second", "0123"}}},
    {"AllRefused", {.file_size = 0}, AllIntoOut, false, "I/O error 27", {{"first", ""}}},
    {"EntryRefused", {.file_size = 0}, SecondIntoOut, false, "I/O error 27", {{"second", ""}}},
};

// Listing needs one handle, unpacking a second for the output file. Packing
// needs one to measure the sources one at a time; with one the temporary
// file takes it and the first source cannot be opened again to be copied.
const LimitCase kHandleLimits[] = {
    {"ListWithOne", {.free_handles = 1}, List, false, "", {}},
    {"ListWithNone", {.free_handles = 0}, List, false, "Too many open files", {}},
    {"AllWithOne", {.free_handles = 1}, AllIntoOut, false, "Too many open files", {}},
    {"EntryWithOne", {.free_handles = 1}, SecondIntoOut, false, "Too many open files", {}},
    {"PackWithNone", {.free_handles = 0}, Pack, true, "Too many open files", {}},
    {"PackWithOne", {.free_handles = 1}, Pack, true, "Too many open files", {}},
};

class ResourceLimit : public InScratchFolder, public ::testing::WithParamInterface<LimitCase> {
 protected:
  void SetUp() override {
    WriteFile("a.txt", "abc");
    WriteFile("big.bin", PatternBytes(1000, 5));
    WriteFile("old.tvk", "old content");
    WriteFile("p.tvk", kPacked);
    scratch_.MakeFolder("out");
    // Listed once with every handle: this lets UBSan, which checks a type
    // through a pipe the first time it meets it, meet the listener's before
    // a child runs short of handles.
    RecordingListener warm;
    ListPackedFile("p.tvk", warm);
    (void)warm.events.size();
    before_ = FolderContents(scratch_.path());
  }

  Files before_;
};

TEST_P(ResourceLimit, Run) {
  const LimitCase& c = GetParam();
  const std::vector<std::string> targets =
      c.packs ? std::vector<std::string>{"old.tvk", "new.tvk"} : std::vector<std::string>{""};
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    const ChildEnding ending = RunInChild([&] { c.work(target); }, c.limits);
    if (*c.message == '\0') {
      EXPECT_TRUE(ending.finished) << ending.kind << ": " << ending.message;
    } else {
      EXPECT_EQ(ending.kind, "EInOutError");
      EXPECT_EQ(ending.message, c.message);
    }
    EXPECT_EQ(FolderContents(scratch_.path()), before_);
    EXPECT_EQ(FolderContents(scratch_ / "out"), c.outputs);
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, ResourceLimit, ::testing::ValuesIn(kWriteLimits),
                         [](const auto& info) { return std::string(info.param.label); });
INSTANTIATE_TEST_SUITE_P(Handles, ResourceLimit, ::testing::ValuesIn(kHandleLimits),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tarvok::testing
