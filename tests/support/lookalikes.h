// Test fixtures: files named like the writers' temporaries that are not
// theirs to remove (a user's file, a link, a marked file of another owner
// or of another file), planted beside an output, and one that is a killed
// writer's own leftover, which the next write or start must remove.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct Planted {
  // Each lookalike with what it holds (a link: what it names).
  std::vector<std::pair<std::filesystem::path, std::string>> kept;
  std::filesystem::path leftover;  // provably a killed writer's: removed
  bool Has(const std::filesystem::path& p) const;
};

// Plants them in dir beside base (named ".BASE.tegn-PID-XXXXXX" for a
// process that is gone).
Planted PlantLookalikes(const std::filesystem::path& dir, const std::string& base);
// Every lookalike is there as it was; the leftover is gone.
void ExpectLookalikesKept(const Planted& p);

// How many kills a kill test makes: TEGN_KILLS when it is set, else `usual`.
int KillCount(int usual);

}  // namespace testsupport
