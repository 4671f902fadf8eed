// The packed-file test and the start-up argument.
#include <string>
#include <vector>

#include "tests/ui/window_test.h"

namespace tarvok::ui::testing {
namespace {

struct PathCase {
  // Becomes the suffix of the generated test name, so it must be unique in the table and use only
  // letters, digits and underscores.
  const char* name;
  const char* path;
  bool packed;
};

// GoogleTest finds this overload by argument-dependent lookup. The quotes keep an empty path
// visible in a failure report.
void PrintTo(const PathCase& c, std::ostream* out) {
  *out << '"' << c.path << '"';
}

class PackedFilePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PackedFilePathTest, TellsByTheExtensionOfTheFinalComponent) {
  EXPECT_EQ(IsPackedFilePath(GetParam().path), GetParam().packed) << GetParam().path;
}

// ".tvk" alone counts as packed, although std::filesystem::path::extension() returns nothing for
// such a name. "/data/old.tvk/" does not, because nothing follows its last slash.
const PathCase kPathCases[] = {
    {"InAFolder", "/home/user/backup.tvk", true},
    {"Bare", "backup.tvk", true},
    {"OnlyTheExtension", ".tvk", true},
    {"BlankBeforeTheDot", "a .tvk", true},
    {"TwoExtensions", "/x/archive.tar.tvk", true},
    {"DriveLetter", "C:backup.tvk", true},
    {"UpperCase", "/home/user/backup.TVK", true},
    {"MixedCase", "backup.Tvk", true},
    {"UpperCaseLongerExtension", "BACKUP.TVKX", false},
    {"UpperCaseAnotherExtensionAfter", "BACKUP.TVK.BAK", false},
    {"UpperCaseFolderHasTheExtension", "/DATA/OLD.TVK/BACKUP", false},
    {"AnotherExtensionAfter", "backup.tvk.bak", false},
    {"LongerExtension", "backup.tvkx", false},
    {"ShorterExtension", "backup.tv", false},
    {"NoExtension", "backup", false},
    {"EndsInADot", "backup.", false},
    {"Empty", "", false},
    {"FolderHasTheExtension", "/data/old.tvk/backup", false},
    {"TrailingSlash", "/data/old.tvk/", false},
};

INSTANTIATE_TEST_SUITE_P(Table, PackedFilePathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The command line: which argument, if any, is listed at creation.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the test's folder
  // True when the first argument names a file with the entries of kFiveNames; the test then reads
  // arguments.front(), so the list must not be empty.
  bool lists_five;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) {
  *out << c.name;
}

// FakeWindowTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StartupTest : public FakeWindowTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(StartupTest, ListsOnlyAFirstArgumentThatIsAPackedFile) {
  // pack.TVK is a packed file too: the extension's case does not count.
  fs::copy_file(five_, Path("pack.TVK"));
  // The file exists, so its row is decided by its name and not by a failed open.
  WriteFile("notes.txt", "notes");
  // The table is built before the scratch folder exists, so full paths are put together here:
  // "@/five.tvk" loses two characters and goes through Path. "pack.TVK" stays bare.
  for (const std::string& argument : GetParam().arguments)
    window.arguments.push_back(argument.starts_with("@/") ? Path(argument.substr(2)) : argument);
  window.label = "Count:";

  form.FormCreate();

  // Only the first argument counts: with "notes.txt" before five.tvk, nothing is listed. An
  // argument passed over also brings no message.
  if (GetParam().lists_five)
    ExpectState(window.arguments.front(), kFiveNames, "Count: 5", 5);
  else
    ExpectState("", {}, "Count: 0", 0);
  EXPECT_EQ(form.ExePath(), window.executable);
  EXPECT_TRUE(window.messages.empty());
}

const ArgumentCase kArgumentCases[] = {
    {"NoArguments", {}, false},
    {"OrdinaryFile", {"notes.txt"}, false},
    {"CapitalExtension", {"pack.TVK"}, true},
    {"CapitalExtensionFullPath", {"@/pack.TVK"}, true},
    {"PackedFile", {"@/five.tvk"}, true},
    {"TwoPackedFiles", {"@/five.tvk", "@/other.tvk"}, true},
    {"PackedFileAfterOrdinary", {"notes.txt", "@/five.tvk"}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, StartupTest, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A bare name is listed as given, from the current working directory.
TEST_F(FakeWindowTest, StartupListsABareNameFromTheWorkingDirectory) {
  window.arguments = {"other.tvk"};
  form.FormCreate();
  // The path is expected back as "other.tvk", not expanded to a full path.
  ExpectState("other.tvk", kOtherNames, "Count: 2", 2);
}

// The window's caption: the shown packed file's name before the title, the
// folders left out; the title alone while none is shown.
TEST(WindowCaptionTest, NamesTheShownPackedFileBeforeTheTitle) {
  // The UTF-8 bytes of an em dash, with a space on each side.
  const std::string dash = " \xE2\x80\x94 ";
  const struct {
    std::string path, caption;
  } cases[] = {
      {"", "Tarvok"},
      {"photos.tvk", "photos.tvk" + dash + "Tarvok"},
      {"/home/me/trips/PHOTOS.TVK", "PHOTOS.TVK" + dash + "Tarvok"},
      {"sub/dir.tvk/inner.tvk", "inner.tvk" + dash + "Tarvok"},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowCaption(c.path), c.caption) << c.path;
}

}  // namespace
}  // namespace tarvok::ui::testing
