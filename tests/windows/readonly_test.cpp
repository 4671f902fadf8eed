// Files with the read-only attribute. Wine lets root write them all the same,
// so this program runs as an unprivileged user (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <windows.h>

#include "engine/packed_file.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;

// Starts each test with a source and a packed file that are both read-only, then checks which
// operations still work. Reading them must succeed, which it would not if they were opened for
// writing; replacing them must fail and leave the old bytes. The attribute is set last in SetUp,
// because the files have to be written first.
class ReadOnlyTest : public InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    WriteFile("source.txt", "abc");
    WriteFile("packed.tvk", PackedBytes({{"entry.txt", "data"}}));
    MakeReadOnly("source.txt");
    MakeReadOnly("packed.tvk");
  }
  static void MakeReadOnly(const char* name) {
    ASSERT_TRUE(::SetFileAttributesA(name, FILE_ATTRIBUTE_READONLY));
  }
};

TEST_F(ReadOnlyTest, SourcesAndPackedFilesAreOnlyRead) {
  EXPECT_EQ(FailureOf([] { PackList({"source.txt"}, "out.tvk"); }), std::nullopt);
  EXPECT_EQ(ReadFile("out.tvk"), PackedBytes({{"source.txt", "abc"}}));
  EXPECT_EQ(FailureOf([] { UnpackAll("packed.tvk"); }), std::nullopt);
  EXPECT_EQ(ReadFile("entry.txt"), "data");
  Quiet listener;
  EXPECT_EQ(FailureOf([&] { ListPackedFile("packed.tvk", listener); }), std::nullopt);
}

TEST_F(ReadOnlyTest, AReadOnlyTargetOrOutputFileIsNotReplaced) {
  EXPECT_EQ(FailureOf([] { PackList({"source.txt"}, "packed.tvk"); }), "File access denied"s);
  EXPECT_EQ(ReadFile("packed.tvk"), PackedBytes({{"entry.txt", "data"}}));

  // Takes the name of the packed file's entry, so both ways of unpacking meet a read-only output.
  WriteFile("entry.txt", "old");
  MakeReadOnly("entry.txt");
  EXPECT_EQ(FailureOf([] { UnpackAll("packed.tvk"); }), "File access denied"s);
  EXPECT_EQ(FailureOf([] { UnpackEntry("packed.tvk", 1); }), "File access denied"s);
  EXPECT_EQ(ReadFile("entry.txt"), "old");
  // The exact list also shows that the refused calls left no temporary file behind.
  EXPECT_EQ(FilesIn(scratch_.path()),
            (std::vector<std::string>{"entry.txt", "packed.tvk", "source.txt"}));
}

}  // namespace
}  // namespace tarvok::testing
