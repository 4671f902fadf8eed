// A source that changes between being measured and being copied: the PackJob
// routines are run one by one and the source is changed in between.
#include "engine/packed_file.h"
#include "tests/fault/fault_fixture.h"

namespace tarvok::fault {
namespace {

struct Change {
  const char* name;
  // What is done to the middle source after it was measured.
  void (*apply)(const std::string& path);
  const char* message;  // "" when packing succeeds

  friend void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }
};

void Remove(const std::string& path) {
  fs::remove(path);
}
void Shrink(const std::string& path) {
  fs::resize_file(path, 10);
}
void Grow(const std::string& path) {
  std::ofstream(path, std::ios::app) << "grown afterwards";
}
void ReplaceByFolder(const std::string& path) {
  fs::remove(path);
  fs::create_directory(path);
}

class ChangingSourceTest : public FaultTest, public ::testing::WithParamInterface<Change> {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    MakeFolder("src");
    MakeFolder("out");
    middle_ = PatternBytes(50000, 3);
    Write("src/a.txt", "first");
    Write("src/middle.bin", middle_);
    Write("src/c.txt", "last");
    Write("out/target.tvk", "the previous packed file");
  }

  std::string middle_;
};

TEST_P(ChangingSourceTest, NothingHalfWrittenReplacesTheTarget) {
  const Change& change = GetParam();
  const std::vector<std::string> lines = {Path("src/a.txt"), Path("src/middle.bin"),
                                          Path("src/c.txt")};
  PackJob job;
  CollectEntryNames(lines, job);
  CollectSourcePaths(lines, job);
  MeasureSourceSizes(job);
  ComputeHeaderLengths(job);
  change.apply(Path("src/middle.bin"));

  std::string message;
  try {
    PackFiles(job, Path("out/target.tvk"));
  } catch (const EInOutError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, change.message);
  EXPECT_EQ(Names("out"), std::set<std::string>{"target.tvk"});
  if (*change.message != '\0') {
    EXPECT_EQ(Read("out/target.tvk"), "the previous packed file");
    return;
  }
  // Only the measured size is stored.
  const std::string size = std::to_string(middle_.size());
  const std::string expected = std::string{3, 7, static_cast<char>(11 + size.size()), 7} +
                               "a.txt\\5first" + "middle.bin\\" + size + middle_ + "c.txt\\4last";
  EXPECT_EQ(Read("out/target.tvk"), expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangingSourceTest,
                         ::testing::Values(Change{"Removed", Remove, "File not found"},
                                           Change{"Shrunk", Shrink, "Read beyond end of file"},
                                           Change{"Grown", Grow, ""},
                                           Change{"ReplacedByFolder", ReplaceByFolder,
                                                  "I/O error 21"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvok::fault
