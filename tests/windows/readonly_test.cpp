// Files with the read-only attribute. Wine lets root write them all the same,
// so this program runs as an unprivileged user (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <windows.h>

#include "engine/packed_file.h"
#include "tests/windows/temp_folder.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;

class Ignoring : public ListingListener {
 public:
  void ReportEntryCount(std::uint8_t) override {}
  void ReportEntryName(const std::string&) override {}
  void ReportListingFinished(std::uint8_t) override {}
};

class ReadOnlyTest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    WriteFile("source.txt", "abc");
    WriteFile("packed.tvk", OneEntry("entry.txt", "data"));
    MakeReadOnly("source.txt");
    MakeReadOnly("packed.tvk");
  }
  static void MakeReadOnly(const char* name) {
    ASSERT_TRUE(::SetFileAttributesA(name, FILE_ATTRIBUTE_READONLY));
  }
};

TEST_F(ReadOnlyTest, SourcesAndPackedFilesAreOnlyRead) {
  EXPECT_EQ(FailureOf([] { PackList({"source.txt"}, "out.tvk"); }), std::nullopt);
  EXPECT_EQ(ReadFile("out.tvk"), OneEntry("source.txt", "abc"));
  EXPECT_EQ(FailureOf([] { UnpackAll("packed.tvk"); }), std::nullopt);
  EXPECT_EQ(ReadFile("entry.txt"), "data");
  Ignoring listener;
  EXPECT_EQ(FailureOf([&] { ListPackedFile("packed.tvk", listener); }), std::nullopt);
}

TEST_F(ReadOnlyTest, AReadOnlyTargetOrOutputFileIsNotReplaced) {
  EXPECT_EQ(FailureOf([] { PackList({"source.txt"}, "packed.tvk"); }), "File access denied"s);
  EXPECT_EQ(ReadFile("packed.tvk"), OneEntry("entry.txt", "data"));

  WriteFile("entry.txt", "old");
  MakeReadOnly("entry.txt");
  EXPECT_EQ(FailureOf([] { UnpackAll("packed.tvk"); }), "File access denied"s);
  EXPECT_EQ(FailureOf([] { UnpackEntry("packed.tvk", 1); }), "File access denied"s);
  EXPECT_EQ(ReadFile("entry.txt"), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"entry.txt", "packed.tvk", "source.txt"}));
}

}  // namespace
}  // namespace tarvok::testing
