// The desktop's own tools read the registration as the file manager does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "shell/association.h"
#include "shell/freedesktop_registry.h"
#include "support.h"

namespace tarvok::shell {
namespace {

using test::RunCommand;

// A packed file of two entries ("a.txt" holding "abc", an empty "b.bin").
const std::string kPackedBytes(
    "\x02\x07\x07"
    "a.txt\\3abc"
    "b.bin\\0",
    20);

class DesktopTools : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const {
    return scratch_.path().string() + "/" + relative;
  }
  // A program that records how it was started, at the path given.
  std::string Program(const std::string& relative) const {
    const std::string program = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(program).parent_path());
    std::filesystem::copy_file(ARGV_RECORDER, program);
    ::chmod(program.c_str(), 0755);
    return program;
  }
  std::string PackedFile(const std::string& name) const {
    const std::string path = Path("my packs/" + name);
    test::WriteFile(path, kPackedBytes);
    return path;
  }
  // The content type that GIO gives the file.
  std::string ContentType(const std::string& path) const {
    const std::string output =
        RunCommand({"gio", "info", "-a", "standard::content-type", path}).output;
    const std::string label = "standard::content-type: ";
    const std::size_t at = output.find(label);
    if (at == std::string::npos) return output;
    return output.substr(at + label.size(), output.find('\n', at) - at - label.size());
  }
  static std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  test::ScratchFolder scratch_;
  test::UserFoldersIn folders_{scratch_.path()};
};

TEST_F(DesktopTools, ResolvePackedFilesToTheProgramWhileRegistered) {
  const std::string packed = PackedFile("backup 1.tvk");
  const std::string capitals = PackedFile("BACKUP.TVK");
  const std::string entry =
      folders_.folders().data_home + "/applications/tarvok-registered.desktop";
  EXPECT_NE(ContentType(packed), kMimeType);

  const std::unique_ptr<RegistryKeys> registry = OpenPlatformRegistry();
  // GIO takes no entry whose program does not exist.
  EXPECT_EQ(Registrate(*registry, Program("bin/tarvok")), "Files was associated!");

  EXPECT_EQ(ContentType(packed), kMimeType);
  EXPECT_EQ(ContentType(PackedFile("backup.tvk")), kMimeType);
  // The program takes ".tvk" in any case; the desktop agrees.
  EXPECT_EQ(ContentType(capitals), kMimeType);
  const std::string mime = RunCommand({"gio", "mime", kMimeType}).output;
  EXPECT_NE(mime.find("Default application for “application/x-tarvok”: tarvok-registered.desktop"),
            std::string::npos)
      << mime;
  EXPECT_EQ(Trimmed(RunCommand({"xdg-mime", "query", "filetype", packed}).output), kMimeType);
  EXPECT_EQ(Trimmed(RunCommand({"xdg-mime", "query", "default", kMimeType}).output),
            "tarvok-registered.desktop");
  const test::CommandResult validation = RunCommand({"desktop-file-validate", entry});
  EXPECT_EQ(validation.exit_code, 0) << validation.output;
  EXPECT_EQ(validation.output, "");

  EXPECT_EQ(Unregistrate(*registry), "Files was unassociated!");

  EXPECT_NE(ContentType(packed), kMimeType);
  EXPECT_NE(Trimmed(RunCommand({"xdg-mime", "query", "filetype", packed}).output), kMimeType);
  EXPECT_EQ(Trimmed(RunCommand({"xdg-mime", "query", "default", kMimeType}).output), "");
  EXPECT_NE(RunCommand({"gio", "mime", kMimeType}).output.find("No default applications"),
            std::string::npos);
}

// A program name that the entry's Exec must quote.
struct ProgramCase {
  const char* label;
  const char* name;
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
  *out << '"' << c.name << '"';
}

class OpeningAPackedFile : public DesktopTools,
                           public ::testing::WithParamInterface<ProgramCase> {};

// The file manager's way: `gio open` looks up the type's default program
// and runs the entry's Exec, which must bring the path through unchanged.
TEST_P(OpeningAPackedFile, StartsTheProgramWithThatFile) {
  const std::string program = Program(std::string("bin dir/") + GetParam().name);
  const std::string packed = PackedFile("it's \"my\" $pack 100%.tvk");

  const std::unique_ptr<RegistryKeys> registry = OpenPlatformRegistry();
  EXPECT_EQ(Registrate(*registry, program), "Files was associated!");
  const test::CommandResult validation =
      RunCommand({"desktop-file-validate",
                  folders_.folders().data_home + "/applications/tarvok-registered.desktop"});
  EXPECT_EQ(validation.exit_code, 0) << validation.output;

  const std::string record = Path("argv");
  const test::CommandResult opened =
      RunCommand({"gio", "open", packed}, {{"TARVOK_ARGV_RECORD", record}});
  ASSERT_EQ(opened.exit_code, 0) << opened.output;
  // gio returns once the program is started; wait for its record.
  std::optional<std::string> recorded;
  for (int tries = 0; tries < 600 && !(recorded = test::ReadFile(record)); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(recorded) << "the program did not start";
  // The program is told to work beside the packed file.
  EXPECT_EQ(*recorded, program + '\0' + "--beside" + '\0' + packed + '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OpeningAPackedFile,
    ::testing::Values(ProgramCase{"Plain", "tarvok"}, ProgramCase{"Blank", "my tarvok"},
                      ProgramCase{"DoubleQuote", "tar\"vok"}, ProgramCase{"Percent", "100%tarvok"},
                      ProgramCase{"FieldCodes", "%f %1"}, ProgramCase{"Dollar", "$HOME"},
                      ProgramCase{"Backslash", "back\\slash"}, ProgramCase{"Backticks", "`tick`"},
                      ProgramCase{"Mixed", "it's a \"$x\" 50% \\ mix"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tarvok::shell
