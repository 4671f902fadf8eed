// Failures that the system's limits produce: a write that stores fewer bytes
// than asked, a write refused outright, and no file handle left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/engine/support/as_user.h"
#include "tests/engine/support/scratch.h"

namespace tarvok::testing {
namespace {

using Files = std::map<std::string, std::string>;

// The message of the tarvok::Exception that `work`, run in a child process
// under `limits`, raised; nothing when it completed.
std::optional<std::string> RunLimited(const std::function<void()>& work,
                                      const ChildLimits& limits) {
  const ChildEnding ending = RunInChild(work, limits);
  if (ending.finished) return std::nullopt;
  return ending.message;
}

class ResourceLimits : public InScratchFolder {
 protected:
  void SetUp() override {
    WriteFile("a.txt", "abc");
    WriteFile("big.bin", PatternBytes(100000, 5));
    WriteFile("old.tvk", "old content");
    before_ = FolderContents(scratch_.path());
  }
  Files before_;
};

TEST_F(ResourceLimits, PackingThatRunsOutOfRoomLeavesNoTemporaryFile) {
  // The front (count, lengths, first header: 10 bytes) is stored only in part.
  EXPECT_EQ(RunLimited(
                [] {
                  PackList({"a.txt", "big.bin"}, "old.tvk");
                },
                {.file_size = 5}),
            "Disk full");
  EXPECT_EQ(FolderContents(scratch_.path()), before_);
  // The data of the second entry reaches the limit.
  EXPECT_EQ(RunLimited(
                [] {
                  PackList({"a.txt", "big.bin"}, "old.tvk");
                },
                {.file_size = 5000}),
            "I/O error 27");
  EXPECT_EQ(RunLimited(
                [] {
                  PackList({"a.txt", "big.bin"}, "new.tvk");
                },
                {.file_size = 5000}),
            "I/O error 27");
  EXPECT_EQ(FolderContents(scratch_.path()), before_);
}

TEST_F(ResourceLimits, UnpackingThatRunsOutOfRoomKeepsWhatWasStored) {
  const std::string data = ReadFile("big.bin");
  WriteFile("p.tvk", PackedBytes({{"first", "1"}, {"second", data}, {"third", "3"}}));
  const fs::path all = scratch_.MakeFolder("all");
  fs::current_path(all);
  EXPECT_EQ(RunLimited([] { UnpackAll("../p.tvk"); }, {.file_size = 4000}), "Disk full");
  EXPECT_EQ(FolderContents(all), (Files{{"first", "1"}, {"second", data.substr(0, 4000)}}));

  const fs::path one = scratch_.MakeFolder("one");
  fs::current_path(one);
  EXPECT_EQ(RunLimited([] { UnpackEntry("../p.tvk", 2); }, {.file_size = 4000}), "Disk full");
  EXPECT_EQ(FolderContents(one), (Files{{"second", data.substr(0, 4000)}}));
}

TEST_F(ResourceLimits, NoHandleLeft) {
  WriteFile("p.tvk", PackedBytes({{"a.txt", "abc"}}));
  // UBSan checks a type through a pipe when it first meets it: let it meet
  // the listener's while handles are left.
  RecordingListener warm;
  warm.ReportEntryCount(0);
  static_cast<ListingListener&>(warm).ReportEntryCount(0);
  (void)warm.events.empty();
  EXPECT_EQ(RunLimited(
                [] {
                  RecordingListener listener;
                  try {
                    ListPackedFile("p.tvk", listener);
                  } catch (const Exception&) {
                    if (!listener.events.empty()) throw Exception("notified");
                    throw;
                  }
                },
                {.free_handles = 0}),
            "Too many open files");
  EXPECT_EQ(RunLimited([] { PackList({"a.txt"}, "old.tvk"); }, {.free_handles = 0}),
            "Too many open files");
  before_["p.tvk"] = PackedBytes({{"a.txt", "abc"}});
  EXPECT_EQ(FolderContents(scratch_.path()), before_);
}

}  // namespace
}  // namespace tarvok::testing
