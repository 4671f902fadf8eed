// Paths that cannot be used: a folder on the path that is a file, folders an
// unprivileged user may not write, and packed files, sources, targets and
// outputs that are folders or FIFOs. Each ends with a clear message, at once,
// and changes nothing.
#include <sys/stat.h>

#include "engine/packed_file.h"
#include "tests/fault/fault_fixture.h"
#include "tests/fault/fault_posix.h"

namespace tarvok::fault {
namespace {

constexpr int kNobody = 65534;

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
  void ExpectEach(const std::vector<PathCase>& cases, const ChildLimits& limits = {}) {
    const std::set<std::string> out_before = Names("out"), src_before = Names("src");
    for (const PathCase& c : cases) {
      SCOPED_TRACE(c.name);
      const ChildEnding ending = RunInChild(
          [&] {
            fs::current_path(Path("out"));
            c.work();
          },
          limits);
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

TEST_F(PathsTest, FoldersThatMayNotBeWritten) {
  // out/ belongs to root and is closed to others; nobody may read src/ and
  // the packed file but not the secret source.
  Write("out/old.tvk", "the previous packed file");
  fs::permissions(Path("out/old.tvk"), fs::perms::all & ~fs::perms::others_exec);
  fs::permissions(Path("out"), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  Write("src/secret.txt", "for root only");
  fs::permissions(Path("src/secret.txt"), fs::perms::owner_read | fs::perms::owner_write);
  ExpectEach({{"new target", [&] { PackList({Path("src/a.txt")}, Path("out/new.tvk")); },
               "File access denied"},
              // Writable itself, but its replacement cannot be made beside it.
              {"writable target", [&] { PackList({Path("src/a.txt")}, Path("out/old.tvk")); },
               "File access denied"},
              {"unreadable source", [&] { PackList({Path("src/secret.txt")}, Path("plain.tvk")); },
               "File access denied"},
              {"unpack all", [&] { UnpackAll(Path("src/one.tvk")); }, "File access denied"},
              {"unpack entry", [&] { UnpackEntry(Path("src/one.tvk"), 1); }, "File access denied"}},
             {.uid = kNobody});
  EXPECT_EQ(Read("out/old.tvk"), "the previous packed file");
  EXPECT_FALSE(fs::exists(Path("plain.tvk")));
}

TEST_F(PathsTest, FoldersAndFifosAreNoFiles) {
  MakeFolder("src/folder.tvk");
  MakeFifo(Path("src/fifo.tvk"));
  MakeFifo(Path("src/fifo.txt"));
  // Entries whose output files would be a folder and a FIFO in out/.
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
  cases.push_back({"folder output", [&] { UnpackAll(Path("src/one.tvk")); }, "I/O error 21"});
  cases.push_back({"FIFO output", [&] { UnpackEntry(Path("src/pipe.tvk"), 1); }, "I/O error 6"});
  ExpectEach(cases);
  EXPECT_TRUE(fs::is_directory(Path("out/a.txt")));
  EXPECT_TRUE(fs::is_fifo(Path("out/pipe")));
  EXPECT_TRUE(fs::is_fifo(Path("src/fifo.tvk")));
}

}  // namespace
}  // namespace tarvok::fault
