// No file handles left: each case runs in a child process whose handle limit
// leaves only as many free as the case allows.
#include "engine/packed_file.h"
#include "tests/fault/fault_fixture.h"
#include "tests/fault/fault_posix.h"

namespace tarvok::fault {
namespace {

class HandlesTest : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    MakeFolder("src");
    MakeFolder("out");
    Write("src/a.txt", "first");
    Write("src/b.txt", "second");
    Write("out/target.tvk", "the previous packed file");
    PackList({Path("src/a.txt"), Path("src/b.txt")}, Path("src/two.tvk"));
    // Listed once with every handle: this also lets the sanitizers' runtime
    // meet the listener's type before a child runs short of handles.
    ListPackedFile(Path("src/two.tvk"), quiet_);
  }

  ChildEnding RunWithFreeHandles(int free, const std::function<void()>& work) {
    return RunInChild(work, {.free_handles = free});
  }

  void ExpectTooManyOpenFiles(const ChildEnding& ending) {
    EXPECT_FALSE(ending.finished);
    EXPECT_EQ(ending.kind, "EInOutError");
    EXPECT_EQ(ending.message, "Too many open files");
  }

  Quiet quiet_;
};

TEST_F(HandlesTest, TheChildReallyHasTheHandlesItWasLeft) {
  // One handle lets a packed file be listed, but not unpacked: the output
  // needs a second one.
  EXPECT_TRUE(RunWithFreeHandles(1, [&] { ListPackedFile(Path("src/two.tvk"), quiet_); }).finished);
}

TEST_F(HandlesTest, ListingWithNoHandleLeft) {
  ExpectTooManyOpenFiles(
      RunWithFreeHandles(0, [&] { ListPackedFile(Path("src/two.tvk"), quiet_); }));
}

TEST_F(HandlesTest, UnpackingWithOneHandleCreatesNoOutput) {
  for (const bool all : {true, false}) {
    SCOPED_TRACE(all ? "UnpackAll" : "UnpackEntry");
    ExpectTooManyOpenFiles(RunWithFreeHandles(1, [&] {
      fs::current_path(Path("out"));
      if (all) {
        UnpackAll(Path("src/two.tvk"));
      } else {
        UnpackEntry(Path("src/two.tvk"), 2);
      }
    }));
    EXPECT_EQ(Names("out"), std::set<std::string>{"target.tvk"});
  }
}

TEST_F(HandlesTest, PackingLeavesTheTargetAsItWas) {
  // With no handle no source can be measured; with one the sources are
  // measured one at a time, the temporary file takes the handle and the first
  // source cannot be opened again to be copied.
  for (const int free : {0, 1}) {
    SCOPED_TRACE(std::to_string(free) + " free handles");
    ExpectTooManyOpenFiles(RunWithFreeHandles(free, [&] {
      PackList({Path("src/a.txt"), Path("src/b.txt")}, Path("out/target.tvk"));
    }));
    EXPECT_EQ(Names("out"), std::set<std::string>{"target.tvk"});
    EXPECT_EQ(Read("out/target.tvk"), "the previous packed file");
  }
}

}  // namespace
}  // namespace tarvok::fault
