// What packing refuses and how it fails: the message, and that the target (a
// new one or the file it would replace) and the sources are left as they were,
// with no temporary file behind.
#ifdef _WIN32
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/platform_errors.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using namespace std::string_literals;

// The bytes expected once `a.txt` and `b.bin`, as SetUp writes them, are packed in that order.
// Changing either content there means changing it here. The empty second entry covers a source of
// no bytes.
const std::string kExampleBytes = PackedBytes({{"a.txt", "abc"}, {"b.bin", ""}});

// Each test packs inside the scratch folder and then compares the folder with a snapshot. A test
// that adds files of its own takes the snapshot again before packing, or its own files would count
// as a change.
class PackFailure : public InScratchFolder {
 protected:
  void SetUp() override {
    WriteFile("a.txt", "abc");
    WriteFile("b.bin", "");
    WriteFile("old.tvk", "old content");
    before_ = FolderContents(scratch_.path());
  }

  // The folder holds exactly what it held before the failure.
  void ExpectUnchanged() { EXPECT_EQ(FolderContents(scratch_.path()), before_); }

  // File names with their contents: a leftover temporary file shows as an extra key, a damaged
  // target or source as another value. Files inside subfolders are not in it.
  std::map<std::string, std::string> before_;
};

TEST_F(PackFailure, MissingSourceAnywhereStopsBeforeTheTarget) {
  // `old.tvk` exists and must keep its content; `new.tvk` does not, and must not appear. Other
  // tests below use the same pair.
  for (const std::string target : {"old.tvk", "new.tvk"}) {
    try {
      // The missing source stands between two good ones, so neither the first nor the last path
      // gives the failure away.
      PackList({"a.txt", "gone.txt", "b.bin"}, target);
      ADD_FAILURE() << "packed";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.message(), "File not found");
      EXPECT_EQ(error.path(), "gone.txt");
    }
    ExpectUnchanged();
  }
}

TEST_F(PackFailure, SourcePathsThatNameNoFile) {
  scratch_.MakeFolder("folder");
  before_ = FolderContents(scratch_.path());
  const std::pair<std::string, std::string> cases[] = {
      {"no/such/folder/a.txt", "Invalid filename"},
      {"a.txt/inside", "Invalid filename"},
      {"folder", kFolderAsFileFailure},
      {"", kEmptyPathFailure},
  };
  for (const auto& c : cases) {
    // Plain references instead of a structured binding, which a lambda cannot capture before
    // C++20; the lambda below needs `source`.
    const std::string& source = c.first;
    const std::string& message = c.second;
    EXPECT_EQ(FailureOf([&] { PackList({"a.txt", source}, "old.tvk"); }), message) << source;
    ExpectUnchanged();
  }
}

// The only source is good, so each failure can come from the target alone: a missing folder, a
// file used as a folder, and a folder standing under the target's own name.
TEST_F(PackFailure, TargetThatCannotBeWritten) {
  scratch_.MakeFolder("folder.tvk");
  before_ = FolderContents(scratch_.path());
  EXPECT_EQ(FailureOf([] { PackList({"a.txt"}, "no/such/folder/x.tvk"); }), "Invalid filename"s);
  EXPECT_EQ(FailureOf([] { PackList({"a.txt"}, "a.txt/x.tvk"); }), "Invalid filename"s);
  EXPECT_EQ(FailureOf([] { PackList({"a.txt"}, "folder.tvk"); }),
            std::string(kFolderAsFileFailure));
  ExpectUnchanged();
}

#ifndef _WIN32
// Windows reads "\\" as a folder separator, and has no symbolic links to make
// (under Wine) nor permission bits.
TEST_F(PackFailure, NameHoldingTheSeparatorIsRefused) {
  // Here the backslash is an ordinary byte, so the file can exist and be read; it is the name
  // alone that packing refuses.
  WriteFile("back\\slash", "x");
  before_ = FolderContents(scratch_.path());
  EXPECT_EQ(FailureOf([] {
              PackList({"a.txt", "back\\slash"}, "old.tvk");
            }),
            "A packed file cannot store a name holding \"\\\": 'back\\slash'"s);
  ExpectUnchanged();
}

#endif

TEST_F(PackFailure, SourceOfTwoGibibytesIsRefused) {
  // In a folder of its own, so that the folder's contents are compared
  // without reading it.
  const fs::path big = scratch_.MakeFolder("huge") / "big";
  // resize_file works only on a file that exists, so an empty one is made first.
  WriteFile(big, "");
  // 2^31 is 2147483648 bytes, one more than the limit of 2147483647 that the message states, so
  // this is the smallest size refused.
  fs::resize_file(big, std::uintmax_t{1} << 31);  // sparse: no data written
  before_ = FolderContents(scratch_.path());
  for (const std::string target : {"old.tvk", "new.tvk"}) {
    SCOPED_TRACE(target);
    try {
      PackList({"a.txt", "huge/big"}, target);
      ADD_FAILURE() << "packed";
    } catch (const ERefused& error) {
      // Handlers are tried in order, so ERefused has to stand before the general Exception, which
      // only reports that the failure was of the wrong kind.
      EXPECT_EQ(error.message(),
                "File too large for a packed file (2 GiB less 1 byte at most): 'huge/big'");
    } catch (const Exception& error) {
      ADD_FAILURE() << "not a refusal: " << error.message();
    }
    // Checked apart, because the snapshot does not reach into `huge`.
    EXPECT_EQ(fs::file_size(big), std::uintmax_t{1} << 31);
    ExpectUnchanged();
  }
}

#ifndef _WIN32
// Every target here leads to the file `a.txt`. Comparing path texts would miss most of them, and
// resolving links would still miss the hard link, which shares only the file's identity. The
// message names the source as it was listed, not the target's spelling.
TEST_F(PackFailure, TargetThatIsOneOfTheSourcesIsRefusedWhateverItsSpelling) {
  scratch_.MakeFolder("sub");
  fs::create_symlink("a.txt", "link.tvk");
  fs::create_hard_link("a.txt", "sub/hard.tvk");
  before_ = FolderContents(scratch_.path());
  const std::string absolute = (scratch_ / "a.txt").string();
  const std::string targets[] = {"a.txt",  "./a.txt",  "sub/../a.txt",
                                 absolute, "link.tvk", "sub/hard.tvk"};
  for (const auto& target : targets) {
    EXPECT_EQ(FailureOf([&] {
                PackList({"b.bin", "a.txt"}, target);
              }),
              "The packed file cannot be one of the files packed into it: 'a.txt'"s)
        << target;
    ExpectUnchanged();
    // is_symlink looks at the link itself, so this fails if the link was replaced by a plain file.
    EXPECT_TRUE(fs::is_symlink("link.tvk"));
  }
}

#endif

// A source changed between being measured and being copied: the packing
// routines are run one by one, and the change comes between them.
struct Change {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  // The sources in packing order; each must exist after SetUp, since the test reads them all
  // before the change.
  std::vector<std::string> lines;
  void (*apply)();
  const char* message;  // "" when packing succeeds
  const char* failing;  // the path the failure names
};

void ShrinkA() {
  // Three bytes were measured and two remain, so the copy runs out one byte early.
  WriteFile("a.txt", "ab");
}
void ShrinkMiddle() {
  fs::resize_file("middle.bin", 10);
}
void RemoveA() {
  fs::remove("a.txt");
}
void RemoveMiddle() {
  fs::remove("middle.bin");
}
void ReplaceMiddleByFolder() {
  // The file has to go first: a folder cannot be made under a name that is taken.
  fs::remove("middle.bin");
  fs::create_directory("middle.bin");
}
void GrowBoth() {
  // Measured at 3 and 0 bytes, now 6 and 4; the packed file must still hold "abc" and an empty
  // entry.
  WriteFile("a.txt", "abcdef");
  WriteFile("b.bin", "more");
}
void GrowMiddle() {
  // Appending leaves the measured 50000 bytes in front and the file's identity as it was. The
  // temporary stream closes at the end of the statement, so the addition is written before packing
  // starts.
  std::ofstream("middle.bin", std::ios::binary | std::ios::app) << "grown afterwards";
}
// As editors save: a new file written beside it and renamed over it.
void SaveMiddleLonger() {
  // The first 50000 bytes equal those SetUp wrote, so copying the measured length would look
  // right; only the file's identity tells that it is another file.
  WriteFile("middle.new", PatternBytes(50000, 3) + "abcdefghijklmnopqrstuvwxyz");
  fs::rename("middle.new", "middle.bin");
}
void SaveMiddleAsLongAsBefore() {
  // Same length, other bytes: comparing sizes again would not notice this one.
  WriteFile("middle.new", PatternBytes(50000, 4));
  fs::rename("middle.new", "middle.bin");
}

const Change kChanges[] = {
    {"Shrank", {"b.bin", "a.txt"}, ShrinkA, "Read beyond end of file", "a.txt"},
    {"ShrankInTheMiddle",
     {"a.txt", "middle.bin", "b.bin"},
     ShrinkMiddle,
     "Read beyond end of file",
     "middle.bin"},
    {"Removed", {"b.bin", "a.txt"}, RemoveA, "File not found", "a.txt"},
    {"RemovedInTheMiddle",
     {"a.txt", "middle.bin", "b.bin"},
     RemoveMiddle,
     "File not found",
     "middle.bin"},
    {"ReplacedByFolder",
     {"a.txt", "middle.bin", "b.bin"},
     ReplaceMiddleByFolder,
     kFolderAsFileFailure,
     "middle.bin"},
    // Another file in its place, whatever its length, is not the file that
    // was measured.
    {"SavedLonger",
     {"a.txt", "middle.bin", "b.bin"},
     SaveMiddleLonger,
     "The file was replaced after it was measured: 'middle.bin'",
     "middle.bin"},
    {"SavedAsLongAsBefore",
     {"middle.bin", "a.txt"},
     SaveMiddleAsLongAsBefore,
     "The file was replaced after it was measured: 'middle.bin'",
     "middle.bin"},
    // A source that grew is stored at its measured size.
    {"Grew", {"a.txt", "b.bin"}, GrowBoth, "", ""},
    {"GrewInTheMiddle", {"a.txt", "middle.bin", "b.bin"}, GrowMiddle, "", ""},
};

class ChangedSource : public PackFailure, public ::testing::WithParamInterface<Change> {
 protected:
  // `middle.bin` is written after the base class took its snapshot, so `before_` is out of date
  // until the test takes it again.
  void SetUp() override {
    PackFailure::SetUp();
    WriteFile("middle.bin", PatternBytes(50000, 3));
  }
};

TEST_P(ChangedSource, AfterMeasuring) {
  const Change& change = GetParam();
  std::vector<std::pair<std::string, std::string>> measured;
  // The bytes before the change serve twice: to restore the sources for the second target, and as
  // the expected entries where packing succeeds.
  for (const auto& line : change.lines) measured.emplace_back(line, ReadFile(line));
  for (const std::string target : {"old.tvk", "new.tvk"}) {
    SCOPED_TRACE(target);
    for (const auto& [line, bytes] : measured) {
      // The first round may have left a folder in the file's place, or nothing at all; remove_all
      // copes with both, and the file is then written anew.
      fs::remove_all(line);
      WriteFile(line, bytes);
    }
    PackJob job;
    // The order matters: measuring receives only the job, so the source paths must already be in
    // it, and the header lengths are computed last from what the job then holds.
    CollectEntryNames(change.lines, job);
    CollectSourcePaths(change.lines, job);
    MeasureSourceSizes(job);
    ComputeHeaderLengths(job);
    change.apply();
    // Taken after the change, so that the comparison shows only what PackFiles did.
    before_ = FolderContents(scratch_.path());
    if (*change.message == '\0') {
      PackFiles(job, target);
      // Only the target's entry is replaced in the snapshot; the comparison then also proves that
      // the grown sources stay grown and no temporary file is left.
      before_[target] = PackedBytes(measured);
      ExpectUnchanged();
      continue;
    }
    try {
      PackFiles(job, target);
      ADD_FAILURE() << "packed";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.message(), change.message);
      EXPECT_EQ(error.path(), change.failing);
    } catch (const ERefused& error) {
      EXPECT_EQ(error.message(), change.message);
      EXPECT_EQ(error.path(), change.failing);
    }
    ExpectUnchanged();
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedSource, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.label); });

// PackFiles takes a job that callers fill step by step, so it has to notice a skipped step before
// it touches the target.
TEST_F(PackFailure, JobWhoseTablesDisagreeWithItsCountIsRefused) {
  // Each case leaves out what one of the filling routines would have done.
  const std::vector<std::pair<const char*, std::function<void(PackJob&)>>> cases = {
      {"no sizes measured", [](PackJob& job) { job.sizes.clear(); }},
      {"no identities", [](PackJob& job) { job.source_ids.clear(); }},
      {"a name short", [](PackJob& job) { job.entry_names.pop_back(); }},
      {"a path short", [](PackJob& job) { job.source_paths.pop_back(); }},
      {"no header lengths", [](PackJob& job) { job.header_lengths.clear(); }},
      {"a count too high", [](PackJob& job) { job.count = 3; }},
  };
  for (const auto& [label, spoil] : cases) {
    SCOPED_TRACE(label);
    PackJob job;
    const std::vector<std::string> lines = {"a.txt", "b.bin"};
    CollectEntryNames(lines, job);
    CollectSourcePaths(lines, job);
    MeasureSourceSizes(job);
    ComputeHeaderLengths(job);
    spoil(job);
    for (const std::string target : {"old.tvk", "new.tvk"}) {
      try {
        PackFiles(job, target);
        ADD_FAILURE() << "packed";
      } catch (const ERefused& error) {
        // The count is read after the job was spoiled: the case "a count too high" expects "its 3
        // entries" although two were listed.
        EXPECT_EQ(error.message(), "The packing job does not describe its " +
                                       std::to_string(job.count) + " entries");
      }
      ExpectUnchanged();
    }
  }
}

TEST_F(PackFailure, CancelledPackingLeavesNothing) {
  JobMonitor monitor;
  // Answers yes from the first time it is asked, so packing never gets to finish.
  monitor.cancelled = [] { return true; };
  EXPECT_THROW(PackList({"a.txt", "b.bin"}, "old.tvk", monitor), EAbort);
  EXPECT_THROW(PackList({"a.txt", "b.bin"}, "new.tvk", monitor), EAbort);
  ExpectUnchanged();
}

#ifndef _WIN32
TEST_F(PackFailure, ReplacingKeepsTheTargetsPermissions) {
  // Mode 0640. A new file under the common umask 022 would get 0644, so a replacement that did not
  // carry the mode over would show.
  fs::permissions("old.tvk",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  PackList({"a.txt", "b.bin"}, "old.tvk");
  EXPECT_EQ(ReadFile("old.tvk"), kExampleBytes);
  EXPECT_EQ(fs::status("old.tvk").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  before_["old.tvk"] = kExampleBytes;
  ExpectUnchanged();
}

TEST_F(PackFailure, TargetThatIsALinkIsWrittenThrough) {
  const fs::path elsewhere = scratch_.MakeFolder("elsewhere");
  WriteFile(elsewhere / "real.tvk", "old");
  fs::create_symlink(elsewhere / "real.tvk", "link.tvk");
  fs::create_symlink("nowhere.tvk", "dangling.tvk");
  PackList({"a.txt", "b.bin"}, "link.tvk");
  EXPECT_TRUE(fs::is_symlink("link.tvk"));
  EXPECT_EQ(ReadFile(elsewhere / "real.tvk"), kExampleBytes);
  // The real file is alone in its folder: no temporary file was left beside it.
  EXPECT_EQ(FolderContents(elsewhere).size(), 1u);

  // For a link that leads nowhere, only the bytes found under the link's name are checked.
  PackList({"a.txt", "b.bin"}, "dangling.tvk");
  EXPECT_EQ(ReadFile("dangling.tvk"), kExampleBytes);
}
#endif

#ifdef _WIN32
// The DACL of a file in the security descriptor string format, or why it
// cannot be read.
std::string DaclOf(const std::string& path) {
  // The system allocates both the descriptor and the text, and the caller frees each with
  // LocalFree; the text is copied into `dacl` before that.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return "<unreadable>";
  char* text = nullptr;
  std::string dacl = "<not convertible>";
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    dacl = text;
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return dacl;
}

TEST_F(PackFailure, ReplacingKeepsTheTargetsDacl) {
  // Read and write for the owner, read for the users' group, protected from
  // the folder's inheritable entries.
  const char* kSddl = "D:P(A;;FRFW;;;OW)(A;;FR;;;BU)";
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(kSddl, SDDL_REVISION_1,
                                                                     &wanted, nullptr));
  // `dacl` will point into `wanted`, not to a copy, so `wanted` may be freed only after the DACL
  // has been set.
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted));
  // Only the ACL is passed on, not the descriptor's control bits, so the "P" of the string has to
  // be repeated as a flag. The result is kept in `set` so that `wanted` is freed before a skip
  // leaves the test.
  const DWORD set =
      ::SetNamedSecurityInfoA(const_cast<char*>("old.tvk"), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, dacl, nullptr);
  ::LocalFree(wanted);
  if (set != ERROR_SUCCESS) GTEST_SKIP() << "this system keeps no DACL here (error " << set << ")";
  const std::string before = DaclOf("old.tvk");
  // Wine answers with a DACL of its own making, whatever was set.
  if (before != kSddl) GTEST_SKIP() << "this system does not keep a file's DACL: " << before;
  PackList({"a.txt", "b.bin"}, "old.tvk");
  EXPECT_EQ(ReadFile("old.tvk"), kExampleBytes);
  // At this point `before` equals `kSddl`, so the replaced file must show exactly the rights set
  // above.
  EXPECT_EQ(DaclOf("old.tvk"), before);
}
#endif

}  // namespace
}  // namespace tarvok::testing
