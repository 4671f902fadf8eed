// How the Qt window shows text made of bytes: every byte that would act on
// the text escaped, names of registry keys with their "\" as written.
#include "ui/qt/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/qt/entry_menu.h"

namespace tarvok::ui {
namespace {

struct Case {
  std::string bytes;
  const char* shown;
};

// Names come from packed files: a byte that would act on the window's text
// shows escaped, in the list, the error box and the progress dialog alike.
TEST(ShownTextTest, EveryActingByteShowsEscaped) {
  const Case cases[] = {
      {"movie.mkv", "movie.mkv"},
      {"two\nlines\r", "two\\x0Alines\\x0D"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {"invoice\xe2\x80\xaegpj.exe", "invoice\\xE2\\x80\\xAEgpj.exe"},
      {"bad\xff.bin", "bad\\xFF.bin"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"back\\slash", "back\\\\slash"},
      // The program's own texts show as written.
      {"Count: 12", "Count: 12"},
      {"Can't unpack this!", "Can't unpack this!"},
      {kUnpackEntryToCaption, kUnpackEntryToCaption},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.bytes).toStdString(), c.shown) << c.shown;
}

TEST(ShownTextTest, KeyNamesKeepTheirBackslashes) {
  const Case cases[] = {
      {"file TVK\\Shell\\Open\\Command", "file TVK\\Shell\\Open\\Command"},
      {"\\lead and trail\\", "\\lead and trail\\"},
      {"k\\\x1b[2J\\x", "k\\\\x1B[2J\\x"},
      {"bad\xff\\\xe2\x80\xae", "bad\\xFF\\\\xE2\\x80\\xAE"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShownText(c.bytes, Backslash::kSeparatesNames).toStdString(), c.shown) << c.shown;
}

}  // namespace
}  // namespace tarvok::ui
