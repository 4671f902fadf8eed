// Progress reports and cancelling of the engine's long-running routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;
using tarvok::JobMonitor;
using tarvok::testing::PatternBytes;
using tarvok::testing::ReadFile;
using tarvok::testing::WriteFile;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

struct Report {
  std::string entry;
  std::uint64_t done;
  std::uint64_t total;
};

// Records every report, and cancels once `cancel_after` bytes are done.
struct Recorder {
  std::vector<Report> reports;
  // The default is out of reach, so a plain Recorder never cancels. With 0 the condition already
  // holds before the first report, because done starts at 0.
  std::uint64_t cancel_after = UINT64_MAX;
  std::uint64_t done = 0;

  JobMonitor monitor() {
    // The callbacks hold this, so the Recorder must outlive the monitor and stay where it is. The
    // order follows JobMonitor's members: progress, cancelling, then a third callback that is left
    // empty.
    return {[this](const std::string& entry, std::uint64_t d, std::uint64_t t) {
              reports.push_back({entry, d, t});
              done = d;
            },
            [this] { return done >= cancel_after; },
            {}};
  }
};

void ExpectOrdered(const std::vector<Report>& reports, std::uint64_t total) {
  // ASSERT leaves only this helper, but that is enough to keep back() below from being called on
  // an empty vector.
  ASSERT_FALSE(reports.empty());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].total, total) << "report " << i;
    if (i > 0) {
      // Equal neighbours are allowed, since an empty entry adds no bytes.
      EXPECT_GE(reports[i].done, reports[i - 1].done) << "report " << i;
    }
  }
  EXPECT_EQ(reports.back().done, total);
}

class ProgressTest : public tarvok::testing::InScratchFolder {
 protected:
  void SetUp() override {
    dir_ = scratch_.path();
    fs::create_directories(dir_ / "src");
    fs::create_directories(dir_ / "out");
    // The tests depend on these sizes and this order. In data bytes, first.bin fills 0 to 3 MiB,
    // empty.txt adds nothing, big.bin runs from 3 to 23 MiB and last.bin adds 1000, so DataTotal
    // is 24118248. The cancel points below are chosen to fit.
    sources_ = {{"first.bin", PatternBytes(3 * kMiB, 1)},
                {"empty.txt", ""},
                {"big.bin", PatternBytes(20 * kMiB, 2)},
                {"last.bin", PatternBytes(1000, 3)}};
    for (const auto& [name, bytes] : sources_) {
      WriteFile(dir_ / "src" / name, bytes);
      paths_.push_back((dir_ / "src" / name).string());
    }
  }

  std::uint64_t DataTotal() const {
    std::uint64_t total = 0;
    for (const auto& source : sources_) total += source.second.size();
    return total;
  }

  std::string Pack(const JobMonitor& monitor = {}) {
    // Every call writes the same target, so a test that compares two results must read the first
    // before packing again.
    const std::string target = (dir_ / "pack.tvk").string();
    tarvok::PackList(paths_, target, monitor);
    return target;
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::string>> sources_;
  std::vector<std::string> paths_;
};

TEST_F(ProgressTest, PackingReportsEveryEntryInOrderUpToTheTotal) {
  Recorder recorder;
  Pack(recorder.monitor());
  ExpectOrdered(recorder.reports, DataTotal());
  std::vector<std::string> entries;
  for (const auto& report : recorder.reports)
    if (entries.empty() || entries.back() != report.entry) entries.push_back(report.entry);
  EXPECT_EQ(entries, (std::vector<std::string>{"first.bin", "empty.txt", "big.bin", "last.bin"}));
}

TEST_F(ProgressTest, AnObserverChangesNoByteOfTheResult) {
  const std::string plain = ReadFile(Pack());
  Recorder recorder;
  EXPECT_EQ(ReadFile(Pack(recorder.monitor())), plain);
}

TEST_F(ProgressTest, CancelledPackingLeavesTheTargetAsItWas) {
  const fs::path target = dir_ / "pack.tvk";
  WriteFile(target, "the old content");
  // The three points are before any data, at the end of first.bin, and inside big.bin, 7 MiB after
  // its start.
  for (const std::uint64_t after : {std::uint64_t{0}, std::uint64_t{3 * kMiB}, 10 * kMiB}) {
    Recorder recorder;
    recorder.cancel_after = after;
    EXPECT_THROW(tarvok::PackList(paths_, target.string(), recorder.monitor()), tarvok::EAbort)
        << "cancel after " << after;
    EXPECT_EQ(ReadFile(target), "the old content");
    std::vector<std::string> left;
    // The whole folder is listed so that a temporary file left behind by the cancelled run would
    // show up, not only a changed target.
    for (const auto& item : fs::directory_iterator(dir_))
      left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"out", "pack.tvk", "src"}));
  }
}

TEST_F(ProgressTest, UnpackingAllReportsUpToTheFileSize) {
  const std::string packed = Pack();
  // UnpackAll writes into the current directory. The packed path is used after this move, so it
  // has to be absolute.
  fs::current_path(dir_ / "out");
  Recorder recorder;
  tarvok::UnpackAll(packed, recorder.monitor());
  // The total is the size of the packed file, headers included, and therefore larger than
  // DataTotal.
  ExpectOrdered(recorder.reports, fs::file_size(packed));
  for (const auto& [name, bytes] : sources_) EXPECT_EQ(ReadFile(name), bytes) << name;
}

TEST_F(ProgressTest, CancelledUnpackingKeepsCompleteEntriesAndRemovesTheOneInProgress) {
  const std::string packed = Pack();
  fs::current_path(dir_ / "out");
  Recorder recorder;
  // By then first.bin and empty.txt are complete and last.bin has not been started, so the checks
  // cover finished, interrupted and untouched entries.
  recorder.cancel_after = 8 * kMiB;  // inside big.bin
  EXPECT_THROW(tarvok::UnpackAll(packed, recorder.monitor()), tarvok::EAbort);
  EXPECT_EQ(ReadFile("first.bin"), sources_[0].second);
  EXPECT_TRUE(fs::exists("empty.txt"));
  EXPECT_FALSE(fs::exists("big.bin"));
  EXPECT_FALSE(fs::exists("last.bin"));
}

TEST_F(ProgressTest, CancelledUnpackingOfOneEntryLeavesNoFile) {
  const std::string packed = Pack();
  fs::current_path(dir_ / "out");
  Recorder recorder;
  recorder.cancel_after = 8 * kMiB;
  // Positions count from 1, so 3 is big.bin, which is sources_[2]. Its 20 MiB leave room for the
  // cancel at 8 MiB to come before the end.
  EXPECT_THROW(tarvok::UnpackEntry(packed, 3, recorder.monitor()), tarvok::EAbort);
  EXPECT_FALSE(fs::exists("big.bin"));

  // The second run uses the same folder, to show that the cancelled one left nothing that prevents
  // a full unpacking.
  Recorder finishing;
  tarvok::UnpackEntry(packed, 3, finishing.monitor());
  EXPECT_EQ(ReadFile("big.bin"), sources_[2].second);
  ASSERT_FALSE(finishing.reports.empty());
  EXPECT_EQ(finishing.reports.back().done, finishing.reports.back().total);
}

class CountingListener : public tarvok::ListingListener {
 public:
  void ReportEntryCount(std::uint8_t count) override { counts.push_back(count); }
  void ReportEntryName(const std::string& name) override { names.push_back(name); }
  void ReportListingFinished(std::uint8_t count) override { finished.push_back(count); }
  // Every notification is kept in a list, so one sent twice would show as an extra element.
  std::vector<int> counts, finished;
  std::vector<std::string> names;
};

TEST_F(ProgressTest, CancelledListingEndsWithoutTheFinishedNotification) {
  const std::string packed = Pack();
  CountingListener listener;
  JobMonitor monitor;
  // The condition turns true with the second name. Exactly two names are expected, so the engine
  // has to ask before it reports the third.
  monitor.cancelled = [&listener] { return listener.names.size() == 2; };
  EXPECT_THROW(tarvok::ListPackedFile(packed, listener, monitor), tarvok::EAbort);
  EXPECT_EQ(listener.counts, std::vector<int>{4});
  EXPECT_EQ(listener.names, (std::vector<std::string>{"first.bin", "empty.txt"}));
  EXPECT_TRUE(listener.finished.empty());
}

}  // namespace
