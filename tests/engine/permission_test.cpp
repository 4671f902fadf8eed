// Permissions, exercised as an unprivileged user (the tests may run as root,
// which no permission bit stops): files are only read where they are read, and
// what may not be written is refused with nothing changed.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/as_user.h"
#include "tests/support/cannot_run.h"
#include "tests/support/scratch.h"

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

const std::string kDenied = "File access denied";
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

// Raises at the first notification, for a listing that must make none.
class NoNotification : public ListingListener {
  void ReportEntryCount(std::uint8_t) override { throw Exception("notified"); }
  void ReportEntryName(const std::string&) override { throw Exception("notified"); }
  void ReportListingFinished(std::uint8_t) override { throw Exception("notified"); }
};

struct Refusal {
  std::string label;
  std::string folder;  // where the work runs
  std::function<void()> work;
  // What the work makes before it is refused, by its path in the scratch
  // folder; everything else stays as it was.
  Files made = {};
};

// What may not be read or written is refused with the system's answer at
// once: no target, output file or notification appears before it, and only
// the entries before a refused output file are unpacked.
TEST_F(Permissions, RefusedAndNothingElseChanged) {
  WriteFile("secret.txt", "for the owner only");
  fs::permissions("secret.txt", kUnreadable);
  WriteFile("old.tvk", "old content");
  fs::permissions("old.tvk", fs::perms::all);
  WriteFile("ro.tvk", "old content");
  fs::permissions("ro.tvk", kReadOnly);
  WriteFile("p.tvk", PackedBytes({{"first", "1"}, {"ro", "new"}, {"last", "3"}}));
  WriteFile("unreadable.tvk", kExampleBytes);
  fs::permissions("unreadable.tvk", kUnreadable);
  // A folder closed to the user, holding a file that is writable itself.
  const fs::path locked = scratch_.MakeFolder("locked");
  WriteFile(locked / "t.tvk", "old content");
  fs::permissions(locked / "t.tvk", fs::perms::all);
  fs::permissions(locked, kClosedFolder);
  // An open folder where the entry "ro" would replace a read-only file.
  const fs::path out = scratch_.MakeFolder("out");
  WriteFile(out / "ro", "old");
  fs::permissions(out / "ro", kReadOnly);

  const std::vector<std::string> readable = {"a.txt", "b.bin"};
  const std::vector<std::string> secret_later = {"a.txt", "secret.txt"};
  const std::vector<Refusal> cases = {
      {"only source unreadable", ".", [] { PackList({"secret.txt"}, "new.tvk"); }},
      {"later source unreadable", ".", [&] { PackList(secret_later, "new.tvk"); }},
      {"old target kept", ".", [&] { PackList(secret_later, "old.tvk"); }},
      {"read-only target", ".", [&] { PackList(readable, "ro.tvk"); }},
      {"new in closed folder", ".", [&] { PackList(readable, "locked/new.tvk"); }},
      {"old in closed folder", ".", [&] { PackList(readable, "locked/t.tvk"); }},
      {"list unreadable", ".",
       [] {
         NoNotification listener;
         ListPackedFile("unreadable.tvk", listener);
       }},
      {"all of unreadable", "out", [] { UnpackAll("../unreadable.tvk"); }},
      {"one of unreadable", "out", [] { UnpackEntry("../unreadable.tvk", 1); }},
      {"all into closed folder", "locked", [] { UnpackAll("../p.tvk"); }},
      {"one into closed folder", "locked", [] { UnpackEntry("../p.tvk", 3); }},
      {"all onto read-only", "out", [] { UnpackAll("../p.tvk"); }, {{"out/first", "1"}}},
      {"one onto read-only", "out", [] { UnpackEntry("../p.tvk", 2); }},
  };
  // Every file below the scratch folder, by its path there.
  const auto tree = [&] {
    Files files = FolderContents(scratch_.path());
    for (const char* folder : {"locked", "out"})
      for (const auto& [name, content] : FolderContents(scratch_ / folder))
        files[std::string(folder) + "/" + name] = content;
    return files;
  };
  const Files before = tree();
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    fs::current_path(scratch_ / c.folder);
    EXPECT_EQ(RunUnprivileged(OnlyInOutErrors(c.work)), kDenied);
    Files expected = before;
    for (const auto& [path, content] : c.made) expected[path] = content;
    const Files after = tree();
    EXPECT_EQ(after, expected);
    // What this case made is no concern of the next.
    for (const auto& [path, content] : after)
      if (before.count(path) == 0) fs::remove(scratch_ / path);
  }
}

// The owner and group of a file, as "uid:gid".
std::string OwnerOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

TEST_F(Permissions, RepackingKeepsOwnerGroupAndModeWhereItMay) {
  if (::geteuid() != 0) TARVOK_CANNOT_RUN("giving a file to another user needs root");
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

// The access ACL of a file as getfacl shows it (package acl).
std::string AclOf(const fs::path& file) {
  const ProgramResult shown = RunProgram("/usr/bin/getfacl", {"-cp", file.string()});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  return shown.out;
}

// Why ACLs cannot be set on `file` here, or "" when they can.
std::string SetAcl(const std::vector<std::string>& args) {
  if (!fs::exists("/usr/bin/setfacl")) return "setfacl is not installed (package acl)";
  const ProgramResult set = RunProgram("/usr/bin/setfacl", args);
  return set.exit_code == 0 ? "" : "setfacl refused: " + set.err;
}

// A file that is replaced, by re-packing it or by unpacking an entry of its
// name, keeps its access ACL and grants nobody more than it did: no wider
// group bits from the ACL's mask, and no entry taken from the folder's
// default ACL that the old file did not have.
TEST_F(Permissions, ReplacingKeepsTheAccessAcl) {
  struct Case {
    const char* label;
    std::string folder_default;  // setfacl -d -m's argument, or ""
    std::string file_acl;        // setfacl -m's argument, or ""
  };
  const Case cases[] = {
      {"named user, narrower group", "", "u:nobody:rw-,g::r--,m::rw-"},
      {"named group, no group right", "", "g:nogroup:r--,g::---,m::rwx,o::---"},
      {"no ACL under a default ACL", "u:nobody:rwx", ""},
      {"own ACL under a default ACL", "u:nobody:rwx", "u:nobody:r--,g::---,m::r--"},
  };
  WriteFile("entry.tvk", PackedBytes({{"t.tvk", "new"}}));
  for (const Case& c : cases) {
    for (const bool unpacking : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (unpacking ? ", unpacking" : ", re-packing"));
      const fs::path folder = scratch_.MakeFolder(unpacking ? "unpack" : "repack");
      const fs::path target = folder / "t.tvk";
      WriteFile(target, "old content");
      fs::permissions(target,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      if (!c.file_acl.empty()) {
        const std::string refused = SetAcl({"-m", c.file_acl, target.string()});
        if (!refused.empty()) TARVOK_CANNOT_RUN(refused);
      }
      // Set after the old file was made, which it would have given an ACL.
      if (!c.folder_default.empty()) {
        const std::string refused = SetAcl({"-d", "-m", c.folder_default, folder.string()});
        if (!refused.empty()) TARVOK_CANNOT_RUN(refused);
      }
      const std::string before = AclOf(target);
      if (unpacking)
        UnpackAll("entry.tvk", {}, folder.string());
      else
        PackList({"a.txt", "b.bin"}, target.string());
      EXPECT_EQ(ReadFile(target), unpacking ? "new" : kExampleBytes);
      EXPECT_EQ(AclOf(target), before);
      fs::remove_all(folder);
    }
  }
}

}  // namespace
}  // namespace tarvok::testing
