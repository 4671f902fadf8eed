// Where output names meet: two entries of one run, an entry and a file that
// was there before, free names too long for the file system, and Cancel
// during the search for a free name.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

using Files = std::map<std::string, std::string>;
#ifdef _WIN32
// Windows would drop a trailing dot: the name's safe form ends in "_".
constexpr const char* kTrailingDotFile = "a.txt_";
constexpr const char* kTrailingDotFree = "a (2).txt_";
#else
constexpr const char* kTrailingDotFile = "a.txt.";
constexpr const char* kTrailingDotFree = "a.txt. (2)";
#endif
using Entries = std::vector<std::pair<std::string, std::string>>;

// What a run told through `renamed`, as "entry -> output" lines.
struct Renames {
  JobMonitor monitor() {
    JobMonitor monitor;
    monitor.renamed = [this](const std::string& entry, const std::string& output) {
      lines.push_back(entry + " -> " + output);
    };
    return monitor;
  }
  std::vector<std::string> lines;
};

const char* NameOf(ExistingOutput existing) {
  switch (existing) {
    case ExistingOutput::kReplace:
      return "replace";
    case ExistingOutput::kKeepBoth:
      return "keep both";
    case ExistingOutput::kRefuse:
      return "refuse";
    case ExistingOutput::kSkip:
      return "skip";
  }
  return "?";
}

class OutputNames : public InScratchFolder {
 protected:
  // Unpacks `entries` into a fresh folder that holds `before`, all at once or
  // by positions; the folder's contents afterwards, the renames told, and
  // the failure, if any.
  struct Outcome {
    Files files;
    std::vector<std::string> renames;
    std::optional<std::string> failure;
  };
  Outcome Unpack(const Entries& entries, const Files& before, ExistingOutput existing,
                 bool by_positions = false) {
    const fs::path out = scratch_.MakeFolder("out" + std::to_string(++runs_));
    for (const auto& [name, content] : before) WriteFile(out / name, content);
    const std::string packed = (scratch_ / ("p" + std::to_string(runs_) + ".tvk")).string();
    WriteFile(packed, PackedBytes(entries));
    Renames renames;
    Outcome outcome;
    outcome.failure = FailureOf([&] {
      if (by_positions)
        UnpackEntries(packed, {}, renames.monitor(), out.string(), PastCount::kReadOn, existing);
      else
        UnpackAll(packed, renames.monitor(), out.string(), existing);
    });
    outcome.files = FolderContents(out);
    outcome.renames = renames.lines;
    return outcome;
  }
  int runs_ = 0;
};

TEST_F(OutputNames, TwoEntriesOfOneRunNeverLandOnOneFile) {
  const struct {
    Entries entries;
    Files before;
    Files after;
    std::vector<std::string> renames;
  } cases[] = {
      {{{"a.txt", "first"}, {"s/a.txt", "second"}},
       {},
       {{"a.txt", "first"}, {"a (2).txt", "second"}},
       {"s/a.txt -> a (2).txt"}},
      // The third takes the next free name; one that stood before is kept.
      {{{"a.txt", "1"}, {"a.txt", "2"}, {"a.txt", "3"}},
       {{"a (2).txt", "old"}},
       {{"a.txt", "1"}, {"a (2).txt", "old"}, {"a (3).txt", "2"}, {"a (4).txt", "3"}},
       {"a.txt -> a (3).txt", "a.txt -> a (4).txt"}},
      // No extension, a leading dot, two dots: the number goes before the
      // last dot that is not the first byte; after a trailing dot or blank,
      // which Windows would drop from the free name, at the end.
      {{{"notes", "1"},
        {"notes", "2"},
        {".profile", "3"},
        {".profile", "4"},
        {"x.tar.gz", "5"},
        {"x.tar.gz", "6"},
        {"a.txt.", "7"},
        {"a.txt.", "8"}},
       {},
       {{"notes", "1"},
        {"notes (2)", "2"},
        {".profile", "3"},
        {".profile (2)", "4"},
        {"x.tar.gz", "5"},
        {"x.tar (2).gz", "6"},
        {kTrailingDotFile, "7"},
        {kTrailingDotFree, "8"}},
       {"notes -> notes (2)", ".profile -> .profile (2)", "x.tar.gz -> x.tar (2).gz",
#ifdef _WIN32
        "a.txt. -> a.txt_",
#endif
        std::string("a.txt. -> ") + kTrailingDotFree}},
      // An entry's own free name, met later, is no earlier entry's.
      {{{"a.txt", "1"}, {"a.txt", "2"}, {"a (2).txt", "3"}},
       {},
       {{"a.txt", "1"}, {"a (2).txt", "2"}, {"a (2) (2).txt", "3"}},
       {"a.txt -> a (2).txt", "a (2).txt -> a (2) (2).txt"}},
  };
  for (const ExistingOutput existing :
       {ExistingOutput::kReplace, ExistingOutput::kKeepBoth, ExistingOutput::kRefuse}) {
    for (const bool by_positions : {false, true}) {
      for (const auto& c : cases) {
        const Outcome outcome = Unpack(c.entries, c.before, existing, by_positions);
        const std::string label = std::string(NameOf(existing)) +
                                  (by_positions ? ", by positions, " : ", all, ") + "first entry " +
                                  c.entries.front().first;
        EXPECT_EQ(outcome.failure, std::nullopt) << label;
        EXPECT_EQ(outcome.files, c.after) << label;
        EXPECT_EQ(outcome.renames, c.renames) << label;
      }
    }
  }
}

TEST_F(OutputNames, AFileThatStoodBeforeIsReplacedKeptBesideOrRefused) {
  const Entries entries = {{"x.bin", "x"}, {"a.txt", "new"}, {"z.bin", "z"}};
  const Files before = {{"a.txt", "old"}};

  Outcome outcome = Unpack(entries, before, ExistingOutput::kReplace);
  EXPECT_EQ(outcome.failure, std::nullopt);
  EXPECT_EQ(outcome.files, (Files{{"x.bin", "x"}, {"a.txt", "new"}, {"z.bin", "z"}}));
  EXPECT_TRUE(outcome.renames.empty());

  outcome = Unpack(entries, before, ExistingOutput::kKeepBoth);
  EXPECT_EQ(outcome.failure, std::nullopt);
  EXPECT_EQ(outcome.files,
            (Files{{"x.bin", "x"}, {"a.txt", "old"}, {"a (2).txt", "new"}, {"z.bin", "z"}}));
  EXPECT_EQ(outcome.renames, (std::vector<std::string>{"a.txt -> a (2).txt"}));

  // Refused before its data: the earlier entry stays, nothing follows.
  for (const bool by_positions : {false, true}) {
    outcome = Unpack(entries, before, ExistingOutput::kRefuse, by_positions);
    EXPECT_EQ(outcome.failure, "The file exists and is kept: nothing is unpacked over it");
    EXPECT_EQ(outcome.files, (Files{{"x.bin", "x"}, {"a.txt", "old"}}));
    EXPECT_TRUE(outcome.renames.empty());
  }
}

#ifndef _WIN32
// A file that the run made is known by its identity, whatever name finds it:
// here a hard link that another program makes to the first entry's file,
// which stands for a name that the file system takes for the same file.
TEST_F(OutputNames, ANameThatFindsAFileOfTheRunIsTakenByIt) {
  const fs::path out = scratch_.MakeFolder("out");
  WriteFile("p.tvk", PackedBytes({{"a.txt", "first"}, {"b.txt", "second"}}));
  JobMonitor monitor;
  monitor.report = [&](const std::string&, std::uint64_t, std::uint64_t) {
    if (fs::exists(out / "a.txt") && !fs::exists(out / "b.txt"))
      fs::create_hard_link(out / "a.txt", out / "b.txt");
  };
  UnpackAll("p.tvk", monitor, out.string(), ExistingOutput::kReplace);
  EXPECT_EQ(FolderContents(out),
            (Files{{"a.txt", "first"}, {"b.txt", "first"}, {"b (2).txt", "second"}}));
}
#endif

// Windows' ANSI calls cap a whole path at 260 bytes, below these names in a
// scratch folder: there the cases run once paths go by the wide calls.
#ifndef _WIN32
TEST_F(OutputNames, AFreeNameTooLongIsShortenedBeforeItsExtension) {
  // 253 bytes, the longest name an entry header of one digit holds.
  const std::string ascii = std::string(249, 'n') + ".txt";
  Outcome outcome = Unpack({{ascii, "1"}, {ascii, "2"}}, {}, ExistingOutput::kKeepBoth);
  EXPECT_EQ(outcome.failure, std::nullopt);
  const std::string shortened = std::string(247, 'n') + " (2).txt";
  EXPECT_EQ(outcome.files, (Files{{ascii, "1"}, {shortened, "2"}}));
  EXPECT_EQ(outcome.renames, (std::vector<std::string>{ascii + " -> " + shortened}));

#ifndef _WIN32
  // 83 characters of three bytes each: a character is never cut in two.
  std::string wide;
  for (int i = 0; i < 83; ++i) wide += "\xE5\x90\x8D";
  const std::string wide_name = wide + ".txt";
  outcome = Unpack({{wide_name, "1"}, {wide_name, "2"}}, {}, ExistingOutput::kReplace);
  EXPECT_EQ(outcome.failure, std::nullopt);
  const std::string wide_shortened = wide.substr(0, 82 * 3) + " (2).txt";
  EXPECT_EQ(outcome.files, (Files{{wide_name, "1"}, {wide_shortened, "2"}}));
#endif

  // An extension that leaves no room for the stem: refused, naming it; the
  // first entry stays.
  const std::string all_extension = "a." + std::string(250, 'e');
  outcome = Unpack({{all_extension, "1"}, {all_extension, "2"}}, {}, ExistingOutput::kKeepBoth);
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_NE(outcome.failure->find("cannot be given a free name"), std::string::npos)
      << *outcome.failure;
  EXPECT_NE(outcome.failure->find(all_extension), std::string::npos) << *outcome.failure;
  EXPECT_EQ(outcome.files, (Files{{all_extension, "1"}}));
}
#endif

TEST_F(OutputNames, CancelStopsTheSearchForAFreeName) {
  const fs::path out = scratch_.MakeFolder("out");
  Files before;
  for (int n = 1; n <= 400; ++n)
    before[n == 1 ? "a.txt" : "a (" + std::to_string(n) + ").txt"] = "old";
  for (const auto& [name, content] : before) WriteFile(out / name, content);
  WriteFile("p.tvk", PackedBytes({{"a.txt", "new"}}));
  // Asked once per name tried, among other times: well within the search.
  int asked = 0;
  JobMonitor monitor;
  monitor.cancelled = [&] { return ++asked > 200; };
  EXPECT_THROW(UnpackAll("p.tvk", monitor, out.string(), ExistingOutput::kKeepBoth), EAbort);
  EXPECT_GT(asked, 200);
  EXPECT_EQ(FolderContents(out), before);
}

}  // namespace
}  // namespace tarvok::testing
