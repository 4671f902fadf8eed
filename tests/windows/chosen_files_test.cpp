// The file dialog's buffer when one file or several are chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/win32/chosen_files.h"

namespace tarvok::ui::win32 {
namespace {

struct BufferCase {
  const char* label;
  std::string buffer;
  std::size_t file_offset;  // the dialog's nFileOffset
  std::vector<std::string> paths;
};

TEST(ChosenFilesTest, OnePathOrAFolderWithNamesInTheDialogsOrder) {
  const BufferCase cases[] = {
      {"one", std::string("C:\\data\\a.tvk\0\0", 15), 8, {"C:\\data\\a.tvk"}},
      {"several",
       std::string("C:\\data\0b.txt\0a.tvk\0c d.bin\0\0", 29),
       8,
       {"C:\\data\\b.txt", "C:\\data\\a.tvk", "C:\\data\\c d.bin"}},
      {"root", std::string("C:\\\0x\0y\0\0", 9), 4, {"C:\\x", "C:\\y"}},
      {"none", std::string("\0\0", 2), 0, {}},
  };
  for (const BufferCase& c : cases)
    EXPECT_EQ(ChosenFiles(c.buffer.data(), c.buffer.size(), c.file_offset), c.paths) << c.label;
}

// The dialog was given a longer path than the one chosen: its tail is still
// behind the new path's NUL, and it is no second file.
TEST(ChosenFilesTest, ThePreviousLongerPathsTailIsNoFile) {
  const BufferCase cases[] = {
      {"save", std::string("C:\\d\\x.tvk\0rgetname.tvk\0\0", 25), 4, {"C:\\d\\x.tvk"}},
      {"open", std::string("C:\\d\\a\0b.txt\0\0", 14), 4, {"C:\\d\\a"}},
  };
  for (const BufferCase& c : cases)
    EXPECT_EQ(ChosenFiles(c.buffer.data(), c.buffer.size(), c.file_offset), c.paths) << c.label;
}

TEST(ChosenFilesTest, StopsAtTheEndOfABufferWithoutItsLastNul) {
  const std::string several("C:\\d\0e.txt\0f.t", 14);
  EXPECT_EQ(ChosenFiles(several.data(), several.size(), 5),
            (std::vector<std::string>{"C:\\d\\e.txt", "C:\\d\\f.t"}));
  const std::string one("C:\\d\\e.txt", 10);
  EXPECT_EQ(ChosenFiles(one.data(), one.size(), 5), std::vector<std::string>{"C:\\d\\e.txt"});
}

}  // namespace
}  // namespace tarvok::ui::win32
