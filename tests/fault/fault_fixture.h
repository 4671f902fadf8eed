// The fixture of the fault tests: a fresh folder under the system's temporary
// folder that an unprivileged user may enter, files made and read in it, and
// the current directory put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "tests/support/scratch.h"

namespace tarvok::fault {

namespace fs = std::filesystem;

using testing::PatternBytes;
using testing::Quiet;

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("tarvok-fault-" + std::to_string(random()));
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::all);
  }

  void TearDown() override {
    fs::current_path(old_cwd_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& relative) const { return (dir_ / relative).string(); }

  std::string MakeFolder(const std::string& relative) {
    fs::create_directories(dir_ / relative);
    fs::permissions(dir_ / relative, fs::perms::all);
    return Path(relative);
  }

  std::string Write(const std::string& relative, const std::string& bytes) {
    std::ofstream(dir_ / relative, std::ios::binary | std::ios::trunc) << bytes;
    return Path(relative);
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The names in a folder, hidden ones (a temporary file) included.
  std::set<std::string> Names(const std::string& relative) const {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(dir_ / relative))
      names.insert(item.path().filename().string());
    return names;
  }

  fs::path dir_;
  fs::path old_cwd_;
};

}  // namespace tarvok::fault
