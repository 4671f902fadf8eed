// Permissions, exercised as an unprivileged user (the tests may run as root,
// which no permission bit stops): files are only read where they are read, and
// what may not be written is refused with nothing changed.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/engine/support/as_user.h"
#include "tests/engine/support/scratch.h"

namespace tarvok::testing {
namespace {

using Files = std::map<std::string, std::string>;

constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// No rights at all, so that the files' owner is refused too when the tests do
// not run as root.
constexpr fs::perms kUnreadable = fs::perms::none;
constexpr fs::perms kClosedFolder = fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;

const std::string kExampleBytes = PackedBytes({{"a.txt", "abc"}, {"b.bin", ""}});

class Permissions : public InScratchFolder {
 protected:
  void SetUp() override {
    WriteFile("a.txt", "abc");
    WriteFile("b.bin", "");
    fs::permissions("a.txt", kReadOnly);
    fs::permissions("b.bin", kReadOnly);
  }
};

TEST_F(Permissions, ReadOnlySourcesArePacked) {
  EXPECT_EQ(RunUnprivileged([] { PackList({"a.txt", "b.bin"}, "out.tvk"); }), std::nullopt);
  EXPECT_EQ(ReadFile("out.tvk"), kExampleBytes);
}

TEST_F(Permissions, UnreadableSourceStopsBeforeTheTarget) {
  WriteFile("old.tvk", "old");
  fs::permissions("old.tvk", fs::perms::all);
  fs::permissions("b.bin", kUnreadable);
  const Files before = FolderContents(scratch_.path());
  EXPECT_EQ(RunUnprivileged([] { PackList({"a.txt", "b.bin"}, "old.tvk"); }), "File access denied");
  EXPECT_EQ(RunUnprivileged([] { PackList({"a.txt", "b.bin"}, "new.tvk"); }), "File access denied");
  EXPECT_EQ(FolderContents(scratch_.path()), before);
}

TEST_F(Permissions, TargetInAnUnwritableFolderIsRefusedAndKept) {
  const fs::path locked = scratch_ / "locked";
  fs::create_directory(locked);
  WriteFile(locked / "t.tvk", "old content");
  fs::permissions(locked / "t.tvk", fs::perms::all);  // the file itself is writable
  fs::permissions(locked, kClosedFolder);
  EXPECT_EQ(RunUnprivileged([] {
              PackList({"a.txt", "b.bin"}, "locked/t.tvk");
            }),
            "File access denied");
  EXPECT_EQ(RunUnprivileged([] {
              PackList({"a.txt", "b.bin"}, "locked/new.tvk");
            }),
            "File access denied");
  EXPECT_EQ(FolderContents(locked), (Files{{"t.tvk", "old content"}}));
}

TEST_F(Permissions, ReadOnlyTargetIsRefusedAndKept) {
  WriteFile("ro.tvk", "old content");
  fs::permissions("ro.tvk", kReadOnly);
  const Files before = FolderContents(scratch_.path());
  EXPECT_EQ(RunUnprivileged([] { PackList({"a.txt", "b.bin"}, "ro.tvk"); }), "File access denied");
  EXPECT_EQ(FolderContents(scratch_.path()), before);
}

TEST_F(Permissions, ReadOnlyPackedFileIsListedAndUnpacked) {
  WriteFile("p.tvk", kExampleBytes);
  fs::permissions("p.tvk", kReadOnly);
  EXPECT_EQ(RunUnprivileged([] {
              RecordingListener listener;
              ListPackedFile("p.tvk", listener);
              const std::vector<std::string> expected = {"count 2", "name a.txt", "name b.bin",
                                                         "finished 2"};
              if (listener.events != expected) throw Exception("unexpected notifications");
            }),
            std::nullopt);

  const fs::path all = scratch_.MakeFolder("all");
  fs::current_path(all);
  EXPECT_EQ(RunUnprivileged([] { UnpackAll("../p.tvk"); }), std::nullopt);
  EXPECT_EQ(FolderContents(all), (Files{{"a.txt", "abc"}, {"b.bin", ""}}));

  const fs::path one = scratch_.MakeFolder("one");
  fs::current_path(one);
  EXPECT_EQ(RunUnprivileged([] { UnpackEntry("../p.tvk", 1); }), std::nullopt);
  EXPECT_EQ(FolderContents(one), (Files{{"a.txt", "abc"}}));
}

TEST_F(Permissions, UnreadablePackedFileReportsNothing) {
  WriteFile("p.tvk", kExampleBytes);
  fs::permissions("p.tvk", kUnreadable);
  EXPECT_EQ(RunUnprivileged([] {
              RecordingListener listener;
              try {
                ListPackedFile("p.tvk", listener);
              } catch (const Exception& error) {
                if (!listener.events.empty()) throw Exception("notified");
                throw;
              }
            }),
            "File access denied");
  const fs::path out = scratch_.MakeFolder("out");
  fs::current_path(out);
  EXPECT_EQ(RunUnprivileged([] { UnpackAll("../p.tvk"); }), "File access denied");
  EXPECT_EQ(RunUnprivileged([] { UnpackEntry("../p.tvk", 1); }), "File access denied");
  EXPECT_TRUE(FolderContents(out).empty());
}

TEST_F(Permissions, OutputThatMayNotBeWritten) {
  WriteFile("p.tvk", PackedBytes({{"first", "1"}, {"ro", "new"}, {"last", "3"}}));
  const fs::path out = scratch_.MakeFolder("out");
  WriteFile(out / "ro", "old");
  fs::permissions(out / "ro", kReadOnly);
  fs::current_path(out);
  EXPECT_EQ(RunUnprivileged([] { UnpackAll("../p.tvk"); }), "File access denied");
  EXPECT_EQ(FolderContents(out), (Files{{"first", "1"}, {"ro", "old"}}));
  EXPECT_EQ(RunUnprivileged([] { UnpackEntry("../p.tvk", 2); }), "File access denied");
  EXPECT_EQ(ReadFile(out / "ro"), "old");

  // A folder the user may not write: no output file at all.
  const fs::path locked = scratch_ / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, kClosedFolder);
  fs::current_path(locked);
  EXPECT_EQ(RunUnprivileged([] { UnpackAll("../p.tvk"); }), "File access denied");
  EXPECT_EQ(RunUnprivileged([] { UnpackEntry("../p.tvk", 3); }), "File access denied");
  EXPECT_TRUE(FolderContents(locked).empty());
}

// The owner and group of a file, as "uid:gid".
std::string OwnerOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

TEST_F(Permissions, RepackingKeepsOwnerGroupAndModeWhereItMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string nobody =
      std::to_string(kUnprivilegedId) + ":" + std::to_string(kUnprivilegedId);
  WriteFile("theirs.tvk", "old content");
  ASSERT_EQ(::chown("theirs.tvk", kUnprivilegedId, kUnprivilegedId), 0);
  fs::permissions("theirs.tvk",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  PackList({"a.txt", "b.bin"}, "theirs.tvk");
  EXPECT_EQ(ReadFile("theirs.tvk"), kExampleBytes);
  EXPECT_EQ(OwnerOf("theirs.tvk"), nobody);
  EXPECT_EQ(fs::status("theirs.tvk").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A user who may not give the file away makes it their own, and still
  // replaces it.
  WriteFile("mine.tvk", "old content");
  fs::permissions("mine.tvk", fs::perms::all);
  EXPECT_EQ(RunUnprivileged([] { PackList({"a.txt", "b.bin"}, "mine.tvk"); }), std::nullopt);
  EXPECT_EQ(ReadFile("mine.tvk"), kExampleBytes);
  EXPECT_EQ(OwnerOf("mine.tvk"), nobody);
}

}  // namespace
}  // namespace tarvok::testing
