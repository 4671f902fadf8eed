// A fresh empty folder per test, and whole-file helpers, for the tests of
// the Windows units.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"

namespace tarvok::testing {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The message of the failure that `work` raises; nothing when it raises none.
template <typename Work>
std::optional<std::string> FailureOf(Work&& work) {
  try {
    work();
  } catch (const Exception& error) {
    return error.message();
  }
  return std::nullopt;
}

// A packed file of one entry, laid out by hand.
inline std::string OneEntry(const std::string& name, const std::string& data) {
  const std::string size = std::to_string(data.size());
  std::string bytes{char{1}, static_cast<char>(name.size() + 1 + size.size())};
  return bytes + name + '\\' + size + data;
}

// A fresh empty folder below the temporary folder as the current folder.
class InTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char name[32];
    std::snprintf(name, sizeof name, "tarvok-%lu-%u", ::GetCurrentProcessId(), counter_++);
    dir_ = fs::temp_directory_path() / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    for (const auto& item : fs::recursive_directory_iterator(dir_))
      ::SetFileAttributesA(item.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(dir_);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir_))
      names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  fs::path old_;
  static inline unsigned counter_ = 0;
};

}  // namespace tarvok::testing
