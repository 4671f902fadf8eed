// The open dialog's buffer when one file or several are chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/win32/chosen_files.h"

namespace tarvok::ui::win32 {
namespace {

TEST(ChosenFilesTest, OnePathOrAFolderWithNamesInTheDialogsOrder) {
  const struct {
    const char* label;
    std::string buffer;
    std::vector<std::string> paths;
  } cases[] = {
      {"one", std::string("C:\\data\\a.tvk\0\0", 15), {"C:\\data\\a.tvk"}},
      {"several",
       std::string("C:\\data\0b.txt\0a.tvk\0c d.bin\0\0", 29),
       {"C:\\data\\b.txt", "C:\\data\\a.tvk", "C:\\data\\c d.bin"}},
      {"root", std::string("C:\\\0x\0y\0\0", 9), {"C:\\x", "C:\\y"}},
      {"none", std::string("\0\0", 2), {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChosenFiles(c.buffer.data(), c.buffer.size()), c.paths) << c.label;
}

TEST(ChosenFilesTest, StopsAtTheEndOfABufferWithoutItsLastNul) {
  const std::string buffer("C:\\d\0e.txt\0f.t", 14);
  EXPECT_EQ(ChosenFiles(buffer.data(), buffer.size()),
            (std::vector<std::string>{"C:\\d\\e.txt", "C:\\d\\f.t"}));
}

}  // namespace
}  // namespace tarvok::ui::win32
