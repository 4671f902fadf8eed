// Where POSIX paths split into their folder part and final component: at the
// last "/" alone.
#include <gtest/gtest.h>

#include <string>

#include "engine/path_rules.h"

namespace tarvok::testing {
namespace {

TEST(PathParts, SplitAtTheLastSlash) {
  const struct {
    std::string path, folder, name;
  } cases[] = {
      {"/a/b/p.tvk", "/a/b", "p.tvk"},
      {"a/p.tvk", "a", "p.tvk"},
      {"/p.tvk", "/", "p.tvk"},
      {"//p.tvk", "/", "p.tvk"},
      {"/", "/", ""},
      {"a/b/", "a/b", ""},
      {"p.tvk", ".", "p.tvk"},
      {"", ".", ""},
      // "\" and ":" are bytes of names here, whatever follows them.
      {"/a\\b/c\\d.txt", "/a\\b", "c\\d.txt"},
      {"C:p.tvk", ".", "C:p.tvk"},
      {"/x/\x95\x5C.txt", "/x", "\x95\x5C.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_rules::FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(path_rules::FinalComponent(c.path), c.name) << c.path;
  }
}

}  // namespace
}  // namespace tarvok::testing
