// A copy between two files with a lead written in front of it, by each of
// the ways it can go: the kernel's copy at page-aligned offsets, a pipe for a
// block or more elsewhere, plain writes for less, and a lead too long to
// share a write with the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file_io.h"
#include "tests/support/scratch.h"

namespace tarvok::testing {
namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

struct CopyCase {
  const char* name;
  std::size_t before;  // bytes already in the target
  std::size_t lead;
  std::uint64_t source_offset;
  std::size_t n;
};

const std::size_t kSourceSize = 3 * kMiB + 100;

const CopyCase kCopyCases[] = {
    {"AlignedNoLead", 0, 0, 0, 2 * kMiB},
    {"AlignedAfterPageLead", 0, 4 * kKiB, 8 * kKiB, 2 * kMiB},
    {"UnalignedBlocks", 10, 13, 23, 2 * kMiB + 7},
    {"UnalignedLessThanABlock", 10, 13, 23, 5000},
    {"LeadAloneForNothing", 10, 13, 23, 0},
    {"LeadOfABlock", 0, kMiB, 23, 5000},
    {"LeadLongerThanABlock", 3, kMiB + 5, 23, 300 * kKiB},
    {"PastTheEndOfTheSource", 10, 13, kSourceSize - 50, 5000},
    {"AtTheEndOfTheSource", 10, 13, kSourceSize, 5000},
};

class CopyWithLead : public InScratchFolder, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyWithLead, WritesTheLeadThenTheSourcesBytes) {
  const CopyCase& c = GetParam();
  const std::string source_bytes = PatternBytes(kSourceSize, 1);
  const std::string before = PatternBytes(c.before, 2);
  const std::string lead = PatternBytes(c.lead, 3);
  WriteFile(scratch_ / "source", source_bytes);

  io::File source = io::File::OpenRead((scratch_ / "source").string());
  io::File target = io::Folder::Open(scratch_.path().string()).Create("target");
  target.WriteAll(before.data(), before.size());
  const std::size_t copied = target.CopyFrom(source, c.source_offset, c.n, lead);
  target.Close();

  const std::size_t left =
      c.source_offset < kSourceSize ? kSourceSize - static_cast<std::size_t>(c.source_offset) : 0;
  const std::size_t expected = std::min(c.n, left);
  EXPECT_EQ(copied, expected);
  const std::string written = ReadFile(scratch_ / "target");
  ASSERT_EQ(written.size(), before.size() + lead.size() + expected);
  EXPECT_TRUE(written == before + lead + source_bytes.substr(c.source_offset, expected))
      << "the target's bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyWithLead, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvok::testing
