// The folder in which a fuzz run unpacks: one temporary root per process,
// holding the packed file given as input and a fresh, empty run folder that
// is the current directory while the engine works.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace tarvok::fuzz {

class Sandbox {
 public:
  // The process's one sandbox, made on first use and removed at exit.
  static Sandbox& Get();

  // Writes the packed file, makes the empty run folder and enters it,
  // keeping the current directory to come back to.
  void Begin(const std::string& packed);
  // Collects the run folder's files into `files`, checks that nothing was
  // written anywhere else, leaves the run folder and removes it. Returns what
  // was broken, empty when everything held. Returns to the directory that
  // was current at Begin.
  std::string End(std::map<std::string, std::string>& files);

  std::string packed_path() const { return packed_.string(); }

  // How many files the process holds open; -1 where this cannot be known.
  static int OpenFileCount();

  ~Sandbox();

 private:
  Sandbox();
  std::filesystem::path root_;
  std::filesystem::path packed_;
  std::filesystem::path run_;
  std::filesystem::path home_;
  std::string packed_bytes_;
};

}  // namespace tarvok::fuzz
