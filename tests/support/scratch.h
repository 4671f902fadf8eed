// Helpers of the test suites: a fresh folder per test, whole-file
// reading and writing, hand-made packed files and listeners.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/packed_file.h"

namespace tarvok::testing {

namespace fs = std::filesystem;

// A fresh empty folder below the system's temporary folder, open to every
// user so that a child running as an unprivileged user can work in it. It is
// the current folder while it lives; the old one is restored afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // A fresh empty subfolder, open to every user.
  fs::path MakeFolder(const std::string& name) const;

 private:
  fs::path path_;
  fs::path old_cwd_;
};

// A test that runs in a scratch folder of its own.
class InScratchFolder : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
};

// Writes a whole file, making the folders it needs; a failure ends the test
// with a std::runtime_error, so that a failed set-up never passes for a
// fault of what is tested.
void WriteFile(const fs::path& path, const std::string& bytes);
// The whole content of a file; fails the test when it cannot be read.
std::string ReadFile(const fs::path& path);
// The names of the entries of a folder, sorted.
std::vector<std::string> FilesIn(const fs::path& folder);
// Every entry of a folder: a file by its name with its content ("<unreadable>"
// when this user may not read it), a folder by its name followed by "/" with
// an empty content.
std::map<std::string, std::string> FolderContents(const fs::path& folder);

// A byte string from byte values.
std::string Bytes(std::initializer_list<int> values);
// Reproducible bytes of every value.
std::string PatternBytes(std::size_t n, unsigned seed);

// A packed file laid out by hand: the count, the header lengths from the
// names and the decimal sizes, then each name, separator, size and data.
std::string PackedBytes(const std::vector<std::pair<std::string, std::string>>& entries);

// Takes the notifications of a listing and keeps none.
class Quiet : public ListingListener {
 public:
  void ReportEntryCount(std::uint8_t) override {}
  void ReportEntryName(const std::string&) override {}
  void ReportListingFinished(std::uint8_t) override {}
};

// Records the notifications of a listing: all of them in order as "count N",
// "name X", "finished N", and apart the names and the finished count (-1
// until the listing finishes).
class RecordingListener : public ListingListener {
 public:
  void ReportEntryCount(std::uint8_t count) override;
  void ReportEntryName(const std::string& name) override;
  void ReportListingFinished(std::uint8_t count) override;
  std::vector<std::string> events;
  std::vector<std::string> names;
  int finished_count = -1;
};

// The whole message of what `work` raised, or nothing when it raised nothing
// (which an empty message is not).
template <typename Work>
std::optional<std::string> FailureOf(Work&& work) {
  try {
    work();
  } catch (const Exception& error) {
    return error.message();
  }
  return std::nullopt;
}

// `work` letting only a file operation's failure through as it is: any other
// failure comes out with its message marked, so that a case expecting a file
// operation's message fails on it.
template <typename Work>
auto OnlyInOutErrors(Work work) {
  return [work = std::move(work)] {
    try {
      work();
    } catch (const EInOutError&) {
      throw;
    } catch (const Exception& error) {
      throw Exception("[not an I/O error] " + error.message());
    }
  };
}

}  // namespace tarvok::testing
