// The format's size limit: a source of 2^31 bytes is refused before anything
// is written. (The round trip just under the limit is in largest_entry_test.)
#include "engine/packed_file.h"
#include "tests/fault/fault_fixture.h"
#include "tests/fault/fault_posix.h"

namespace tarvok::fault {
namespace {

using SizeLimitTest = FaultTest;

TEST_F(SizeLimitTest, SourceOfTwoGibibytesIsRefusedBeforeAnythingIsWritten) {
  MakeFolder("src");
  MakeFolder("out");
  Write("src/a.txt", "abc");
  MakeSparse(Path("src/huge.bin"), std::uint64_t{1} << 31);
  Write("out/target.tvk", "the previous packed file");
  for (const char* target : {"out/target.tvk", "out/new.tvk"}) {
    SCOPED_TRACE(target);
    try {
      PackList({Path("src/a.txt"), Path("src/huge.bin")}, Path(target));
      ADD_FAILURE() << "a source of 2^31 bytes was packed";
    } catch (const ERefused& e) {
      EXPECT_NE(e.message().find(Path("src/huge.bin")), std::string::npos) << e.message();
    } catch (const Exception& e) {
      ADD_FAILURE() << "not a refusal: " << e.message();
    }
    EXPECT_EQ(Names("out"), std::set<std::string>{"target.tvk"});
    EXPECT_EQ(Read("out/target.tvk"), "the previous packed file");
  }
}

}  // namespace
}  // namespace tarvok::fault
