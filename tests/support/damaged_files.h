// Damaged packed files made by hand, one per way of breaking the layout, with
// what each reading routine does with them: the engine's tests read them from
// files, tvk's tests also through pipes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tarvok::testing {

struct Damage {
  using Files = std::map<std::string, std::string>;
  using Events = std::vector<std::string>;

  std::string name;
  std::string packed;
  // ListPackedFile: its failure (none when it completes) and the
  // notifications made.
  std::optional<std::string> list_failure;
  Events list_events;
  // UnpackAll: its failure and the files left.
  std::optional<std::string> all_failure;
  Files all_files;
  // UnpackEntry at a position: its failure and the files left.
  struct EntryOutcome {
    std::int32_t position;
    std::optional<std::string> failure;
    Files files;
  };
  // Every position tried in this packed file.
  std::vector<EntryOutcome> entries;
};

const std::vector<Damage>& DamagedFiles();

inline void PrintTo(const Damage& damage, std::ostream* os) {
  *os << damage.name;
}

}  // namespace tarvok::testing
