// Every seed of the fuzz corpus and every fixed finding, run through the same
// checks as the fuzz targets, in the normal test suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/targets.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest finds PrintTo through argument-dependent lookup and prints the path, not the raw
// bytes of the struct, when a case fails.
struct Sample {
  std::string target;
  fs::path path;

  friend void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.path; }
};

// corpus/<target>/<seed> and findings/<target>/<finding>.
std::vector<Sample> AllSamples() {
  std::vector<Sample> samples;
  for (const char* kind : {"corpus", "findings"}) {
    const fs::path folder = fs::path(TARVOK_FUZZ_DATA) / kind;
    // A kind with no folder adds no samples instead of throwing.
    if (!fs::is_directory(folder)) continue;
    for (const auto& target : fs::directory_iterator(folder)) {
      for (const auto& file : fs::directory_iterator(target.path()))
        samples.push_back({target.path().filename().string(), file.path()});
    }
  }
  // directory_iterator gives entries in no specified order, so sorting keeps the order of the
  // cases the same from run to run.
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.path < b.path; });
  return samples;
}

std::string TestName(const ::testing::TestParamInfo<Sample>& info) {
  // GoogleTest accepts only letters, digits and underscores here, and each name must be unique.
  // corpus/list/a-1.bin becomes corpus_list_a_1_bin; the leading kind keeps a seed and a finding
  // of the same name apart, but a-1 and a.1 in one folder would clash.
  std::string name = info.param.path.parent_path().parent_path().filename().string() + "_" +
                     info.param.target + "_" + info.param.path.filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class Replay : public ::testing::TestWithParam<Sample> {};

TEST_P(Replay, HoldsEveryRule) {
  const Sample& sample = GetParam();
  const tarvok::fuzz::Target target = tarvok::fuzz::TargetNamed(sample.target);
  // The target comes from the folder's name, so a folder that TargetNamed does not know fails
  // here, before the null pointer is called.
  ASSERT_NE(target, nullptr) << "no fuzz target named " << sample.target;
  std::ifstream in(sample.path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
      << sample.path;
}

INSTANTIATE_TEST_SUITE_P(Samples, Replay, ::testing::ValuesIn(AllSamples()), TestName);

}  // namespace
