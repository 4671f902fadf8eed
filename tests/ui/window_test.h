// The fixture of the window tests: a scratch folder, made the current working
// directory and the window's start folder, with small sample files and
// packed files made by the engine, and a Tfrm_main over a FakeWindow and an
// in-memory registry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/ui/fake_registry.h"
#include "tests/ui/fake_window.h"
#include "ui/main.h"

namespace tarvok::ui::testing {

namespace fs = std::filesystem;
using tarvok::testing::FilesIn;
using tarvok::testing::ReadFile;
using tarvok::testing::RecordingListener;

// A handler of the form's controls, as the views' button tables hold them.
using Handler = void (Tfrm_main::*)();

// The entries of the sample packed file five.tvk, in file order.
inline const std::vector<std::string> kFiveNames = {"alpha", "bravo", "charlie", "delta", "echo"};
// The entries of other.tvk.
inline const std::vector<std::string> kOtherNames = {"x.bin", "y.bin"};

// The sample files in a scratch folder, and a Tfrm_main over a FakeWindow.
class FakeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& name : kFiveNames) WriteFile(name, name + " data");
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) WriteFile(name, name);
    scratch_.MakeFolder("other_src");
    for (const std::string& name : kOtherNames) WriteFile("other_src/" + name, name + " bytes");
    scratch_.MakeFolder("out");

    five_ = MakePacked("five.tvk", Paths(kFiveNames));
    other_ = MakePacked("other.tvk", {Path("other_src/x.bin"), Path("other_src/y.bin")});
    empty_ = MakePacked("empty.tvk", {});
  }

  // The full path of a file in the test's folder.
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  std::vector<std::string> Paths(const std::vector<std::string>& names) const {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(Path(name));
    return paths;
  }

  // Writes a file in the test's folder.
  void WriteFile(const std::string& name, const std::string& content) const {
    tarvok::testing::WriteFile(root_ / name, content);
  }
  std::string MakePacked(const std::string& name, const std::vector<std::string>& sources) const {
    PackList(sources, Path(name));
    return Path(name);
  }
  // A copy of five.tvk cut off two bytes into the name of the entry `cut_in`.
  std::string MakeCutFive(const std::string& name, const std::string& cut_in) const {
    std::string bytes = ReadFile(five_);
    const std::size_t at = bytes.find(cut_in);
    bytes.resize(at + 2);
    WriteFile(name, bytes);
    return Path(name);
  }
  static RecordingListener ListingOf(const std::string& packed_path) {
    RecordingListener listener;
    ListPackedFile(packed_path, listener);
    return listener;
  }

  // Everything below the test's folder, at every depth: a file by its path
  // relative to the folder with its content, a folder by its path and "/".
  std::map<std::string, std::string> TreeContents() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const std::string name = fs::relative(entry.path(), root_).generic_string();
      if (entry.is_directory())
        contents[name + "/"] = "";
      else
        contents[name] = ReadFile(entry.path());
    }
    return contents;
  }
  // Takes the sample files of five.tvk's entries away, so that an entry
  // unpacked anywhere in the test's folder shows as a new file.
  void RemoveFiveSources() const {
    for (const std::string& name : kFiveNames) fs::remove(root_ / name);
  }

  // The working folder moved to the subfolder `folder` of the test's folder,
  // as a file accepted there in a dialog moves it.
  void WorkIn(const std::string& folder) { form.TakeFolderOf(Path(folder + "/chosen.file")); }

  // Mode "none shown" with one.txt and two.txt collected.
  void StartCollecting() {
    form.FormCreate();
    form.OpenChosenFile(Path("one.txt"));
    form.OpenChosenFile(Path("two.txt"));
  }
  // Mode "shown" with five.tvk listed, after one collected file.
  void StartShowingFive() {
    form.FormCreate();
    form.OpenChosenFile(Path("one.txt"));
    form.OpenChosenFile(five_);
  }

  void ExpectState(const std::string& packed_path, const std::vector<std::string>& lines,
                   const std::string& label, int file_count) const {
    EXPECT_EQ(form.PackedFilePath(), packed_path);
    EXPECT_EQ(window.lines, lines);
    EXPECT_EQ(window.label, label);
    EXPECT_EQ(form.FileCount(), file_count);
  }

  // The current working directory while the test runs, removed afterwards.
  tarvok::testing::ScratchFolder scratch_;
  const fs::path root_ = scratch_.path();
  std::string five_;
  std::string other_;
  std::string empty_;
  FakeWindow window;
  std::shared_ptr<RegistryStore> registry = std::make_shared<RegistryStore>();
  Tfrm_main form{window, OpenerOf(registry)};
};

}  // namespace tarvok::ui::testing
