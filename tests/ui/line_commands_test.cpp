// What the Delete key and a drag out of the window do with a list line.
#include <string>
#include <vector>

#include "tests/ui/window_test.h"

namespace tarvok::ui::testing {
namespace {

class LineCommandTest : public FakeWindowTest {
 protected:
  // Makes the folder "out" the drag's folder, counting its uses.
  std::function<std::string()> Out() {
    return [this] {
      ++folders_made;
      return Path("out");
    };
  }
  int folders_made = 0;
};

TEST_F(LineCommandTest, DeleteTakesTheSelectedCollectedLineOutOfTheCount) {
  StartCollecting();
  form.OpenChosenFile(Path("three.txt"));
  window.selected = 1;
  form.ListBox1DeleteKey();
  ExpectState("", Paths({"one.txt", "three.txt"}), "Count: 2", 2);
  EXPECT_TRUE(window.messages.empty());

  // The count goes on from there, and Create packs what is left.
  form.OpenChosenFile(Path("two.txt"));
  ExpectState("", Paths({"one.txt", "three.txt", "two.txt"}), "Count: 3", 3);
  window.selected = 0;
  form.ListBox1DeleteKey();
  window.save_answers = {Path("out/left.tvk")};
  form.bt_createClick();
  EXPECT_EQ(ListingOf(Path("out/left.tvk")).names,
            (std::vector<std::string>{"three.txt", "two.txt"}));
}

TEST_F(LineCommandTest, DeleteOfTheLastLineLeavesCountZero) {
  form.FormCreate();
  form.OpenChosenFile(Path("one.txt"));
  window.selected = 0;
  form.ListBox1DeleteKey();
  ExpectState("", {}, "Count: 0", 0);
  form.bt_createClick();
  EXPECT_EQ(window.messages, std::vector<std::string>{"Can't create packed file from nothing!"});
}

TEST_F(LineCommandTest, DeleteChangesNothingWithoutACollectedLineSelected) {
  StartCollecting();
  form.ListBox1DeleteKey();
  ExpectState("", Paths({"one.txt", "two.txt"}), "Count: 2", 2);

  // The lines of a shown packed file are its entries: they stay.
  form.OpenChosenFile(five_);
  window.selected = 2;
  form.ListBox1DeleteKey();
  ExpectState(five_, kFiveNames, "Count: 5", 5);
  EXPECT_EQ(ListingOf(five_).names, kFiveNames);
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(LineCommandTest, DragOfACollectedLineCarriesItsOwnFile) {
  StartCollecting();
  EXPECT_EQ(form.ListBox1StartDrag(1, Out()), Path("two.txt"));
  EXPECT_EQ(window.jobs, 0);
  EXPECT_EQ(folders_made, 0);
  EXPECT_TRUE(FilesIn(root_ / "out").empty());
  ExpectState("", Paths({"one.txt", "two.txt"}), "Count: 2", 2);
}

TEST_F(LineCommandTest, DragOfAnEntryUnpacksItAloneIntoTheFolder) {
  StartShowingFive();
  WorkIn("other_src");
  const int jobs = window.jobs;
  EXPECT_EQ(form.ListBox1StartDrag(2, Out()), Path("out") + "/charlie");
  EXPECT_EQ(window.jobs, jobs + 1);
  EXPECT_EQ(folders_made, 1);
  EXPECT_EQ(FilesIn(root_ / "out"), std::vector<std::string>{"charlie"});
  EXPECT_EQ(ReadFile(root_ / "out/charlie"), "charlie data");
  // Nothing in the working directory, nothing said, nothing changed.
  EXPECT_EQ(FilesIn(root_ / "other_src"), kOtherNames);
  EXPECT_TRUE(window.messages.empty());
  ExpectState(five_, kFiveNames, "Count: 5", 5);
}

TEST_F(LineCommandTest, DragOfAnEntryCarriesItsOutputName) {
  // One entry "sub/name.txt" holding "abc".
  WriteFile("folders.tvk",
            "\x01\x0e"
            "sub/name.txt\\3abc");
  form.FormCreate();
  form.OpenChosenFile(Path("folders.tvk"));
  ASSERT_EQ(window.lines, std::vector<std::string>{"sub/name.txt"});
  EXPECT_EQ(form.ListBox1StartDrag(0, Out()), Path("out") + "/name.txt");
  EXPECT_EQ(ReadFile(root_ / "out/name.txt"), "abc");
}

TEST_F(LineCommandTest, DragOfADamagedEntryFails) {
  form.FormCreate();
  // The data of "bravo" ends after two bytes; the listing fails after its name.
  EXPECT_THROW(form.OpenChosenFile(MakeCutFive("cut.tvk", "bravo data")), EInOutError);
  ASSERT_EQ(window.lines, (std::vector<std::string>{"alpha", "bravo"}));
  try {
    form.ListBox1StartDrag(1, Out());
    ADD_FAILURE() << "the drag of a cut entry carried a file";
  } catch (const EInOutError& failure) {
    EXPECT_STREQ(failure.what(), "Read beyond end of file");
  }
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(LineCommandTest, DragOfNoLineCarriesNothing) {
  StartShowingFive();
  RemoveFiveSources();
  const auto before = TreeContents();
  EXPECT_EQ(form.ListBox1StartDrag(-1, Out()), "");
  EXPECT_EQ(form.ListBox1StartDrag(5, Out()), "");
  EXPECT_EQ(TreeContents(), before);
}

}  // namespace
}  // namespace tarvok::ui::testing
