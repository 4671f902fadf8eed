// Paths that cannot be used: a folder on the path that is a file, and packed
// files, sources and targets that are folders or FIFOs, and outputs that are
// FIFOs. Each ends with a clear message, at once, and changes nothing.
#include <sys/stat.h>

#include "engine/packed_file.h"
#include "tests/fault/fault_fixture.h"
#include "tests/fault/fault_posix.h"

namespace tarvok::fault {
namespace {

struct PathCase {
  std::string name;
  std::function<void()> work;
  std::string message;
};

class PathsTest : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    MakeFolder("src");
    MakeFolder("out");
    Write("src/a.txt", "abc");
    Write("plain.txt", "a file, not a folder");
    PackList({Path("src/a.txt")}, Path("src/one.tvk"));
  }

  // Runs every case, each in the current directory out/, and checks its
  // message and that out/ and src/ hold what they held before.
  void ExpectEach(const std::vector<PathCase>& cases) {
    const std::set<std::string> out_before = Names("out"), src_before = Names("src");
    for (const PathCase& c : cases) {
      SCOPED_TRACE(c.name);
      const ChildEnding ending = RunInChild([&] {
        fs::current_path(Path("out"));
        c.work();
      });
      EXPECT_EQ(ending.kind, "EInOutError");
      EXPECT_EQ(ending.message, c.message);
      EXPECT_EQ(Names("out"), out_before);
      EXPECT_EQ(Names("src"), src_before);
      EXPECT_EQ(Read("plain.txt"), "a file, not a folder");
    }
  }

  std::vector<PathCase> ReadingCases(const std::string& packed, const std::string& message) {
    return {{"list",
             [=] {
               Quiet quiet;
               ListPackedFile(packed, quiet);
             },
             message},
            {"unpack all", [=] { UnpackAll(packed); }, message},
            {"unpack entry", [=] { UnpackEntry(packed, 1); }, message}};
  }
};

TEST_F(PathsTest, AFolderOnThePathIsAFile) {
  std::vector<PathCase> cases = ReadingCases(Path("plain.txt/one.tvk"), "Invalid filename");
  cases.push_back({"source", [&] { PackList({Path("plain.txt/a.txt")}, Path("out/t.tvk")); },
                   "Invalid filename"});
  cases.push_back({"target", [&] { PackList({Path("src/a.txt")}, Path("plain.txt/t.tvk")); },
                   "Invalid filename"});
  ExpectEach(cases);
}

TEST_F(PathsTest, FoldersAndFifosAreNoFiles) {
  MakeFolder("src/folder.tvk");
  MakeFifo(Path("src/fifo.tvk"));
  MakeFifo(Path("src/fifo.txt"));
  // A folder as a target, and an entry whose output file would be a FIFO
  // in out/.
  MakeFolder("out/a.txt");
  MakeFifo(Path("out/pipe"));
  Write("src/pipe", "data");
  PackList({Path("src/pipe")}, Path("src/pipe.tvk"));

  std::vector<PathCase> cases = ReadingCases(Path("src/folder.tvk"), "I/O error 21");
  for (auto& c : ReadingCases(Path("src/fifo.tvk"), "I/O error 6")) cases.push_back(c);
  cases.push_back(
      {"FIFO source", [&] { PackList({Path("src/fifo.txt")}, Path("out/t.tvk")); }, "I/O error 6"});
  cases.push_back(
      {"folder source", [&] { PackList({Path("src")}, Path("out/t.tvk")); }, "I/O error 21"});
  cases.push_back(
      {"FIFO target", [&] { PackList({Path("src/a.txt")}, Path("out/pipe")); }, "I/O error 6"});
  cases.push_back(
      {"folder target", [&] { PackList({Path("src/a.txt")}, Path("out/a.txt")); }, "I/O error 21"});
  cases.push_back({"FIFO output", [&] { UnpackEntry(Path("src/pipe.tvk"), 1); }, "I/O error 6"});
  ExpectEach(cases);
  EXPECT_TRUE(fs::is_directory(Path("out/a.txt")));
  EXPECT_TRUE(fs::is_fifo(Path("out/pipe")));
  EXPECT_TRUE(fs::is_fifo(Path("src/fifo.tvk")));
}

}  // namespace
}  // namespace tarvok::fault
