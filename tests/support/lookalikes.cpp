/*
 * Plants files named like a writer's temporaries beside an output, then checks which of them
 * survived. PlantLookalikes records the content or link target of each file to be kept, and
 * ExpectLookalikesKept compares the disk with that record once the code under test has run. The
 * leftover is held apart, since it must be gone by then.
 */
#include "tests/support/lookalikes.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/process.h"
#include "tests/support/rig.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

void Mark(const fs::path& p, const std::string& value) {
  // A failed assertion returns from Mark alone; the caller goes on planting.
  ASSERT_EQ(::setxattr(p.c_str(), "user.tegn.temporary", value.data(), value.size(), 0), 0) << p;
}

}  // namespace

bool Planted::Has(const fs::path& p) const {
  // Names alone are compared, so a path through another folder matches too.
  if (p.filename() == leftover.filename()) return true;
  for (const auto& [path, what] : kept)
    if (path.filename() == p.filename()) return true;
  return false;
}

Planted PlantLookalikes(const fs::path& dir, const std::string& base) {
  Planted planted;
  const std::string prefix = "." + base + ".tegn-" + std::to_string(GonePid()) + "-";
  // A user's own file of that name, and a link of it.
  const fs::path notes = dir / (prefix + "Qwerty");
  std::ofstream(notes) << "a user's notes\n";
  planted.kept.emplace_back(notes, "a user's notes\n");
  const fs::path link = dir / (prefix + "Linkxx");
  fs::create_symlink(base, link);
  planted.kept.emplace_back(link, base);
  // Marked, but as a temporary of another file.
  const fs::path other = dir / (prefix + "Othera");
  std::ofstream(other) << "marked for another file\n";
  Mark(other, "another.set");
  planted.kept.emplace_back(other, "marked for another file\n");
  // Marked, but another user's.
  if (::geteuid() == 0) {
    // Giving a file away takes root, so other users' runs keep three lookalikes, not four.
    const fs::path theirs = dir / (prefix + "Theirs");
    std::ofstream(theirs) << "another user's\n";
    Mark(theirs, base);
    EXPECT_EQ(::chown(theirs.c_str(), 4321, 4321), 0);
    planted.kept.emplace_back(theirs, "another user's\n");
  }
  // A killed writer's own: marked for this file, this user's, its process gone.
  planted.leftover = dir / (prefix + "Killed");
  std::ofstream(planted.leftover) << "half a font";
  Mark(planted.leftover, base);
  return planted;
}

void ExpectLookalikesKept(const Planted& p) {
  for (const auto& [path, what] : p.kept) {
    // Asked first, as ReadFile would follow the link to its target.
    if (fs::is_symlink(path)) {
      EXPECT_EQ(fs::read_symlink(path).string(), what) << path;
    } else {
      EXPECT_EQ(ReadFile(path), what) << path;
    }
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(p.leftover))) << p.leftover;
}

int KillCount(int usual) {
  const char* n = std::getenv("TEGN_KILLS");
  // Zero, a negative number or text without a leading number falls back to usual.
  return n && std::atoi(n) > 0 ? std::atoi(n) : usual;
}

}  // namespace testsupport
