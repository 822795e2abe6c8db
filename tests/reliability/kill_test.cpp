// Saving killed at random moments: a child process saves a font again and
// again, alternating between two contents, and is killed with SIGKILL. The
// file on disk is always the whole old or the whole new font; a killed save
// leaves at most one temporary (named after the file and the killed
// process, and marked as the writer's), which the next save of the file and
// the next start remove. A user's file and a link named like temporaries,
// and a marked one of another owner, survive every save and every start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <filesystem>
#include <random>
#include <vector>

#include "font/fonttable.h"
#include "graf/init.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/lookalikes.h"
#include "tests/support/rig.h"
#include "tests/support/screenread.h"

namespace {

using testsupport::MakeFontFile;
using testsupport::ReadFile;

// The temporary files in the folder, but for the planted lookalikes.
std::vector<std::string> Temporaries(const std::filesystem::path& dir, const testsupport::Planted& planted) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (fuzzsupport::IsTemporary(e.path()) && !planted.Has(e.path())) found.push_back(e.path().filename().string());
  return found;
}

std::string Content(int which) {
  return MakeFontFile(16, 16, 0, 255, [which](int c, int x, int y) { return ((c + x * y + which) % 3) == 0; });
}

// The child: saves slot 1 as f.set for ever, alternating the two contents.
[[noreturn]] void SaveForEver(testsupport::Rig& rig) {
  rig.StartGraf();
  font::InitFontTable();
  bool failed = false;
  font::LoadFont(1, "f.set", failed);
  if (failed) _exit(3);
  const std::string contents[2] = {Content(0), Content(1)};
  auto& slot = font::F.FontTable[1];
  for (int i = 1;; ++i) {
    const std::string& c = contents[i % 2];
    std::memcpy(machine::Ptr(slot.GlyphBlock), c.data() + 7, slot.header.size - 7);
    font::SaveFont(1, "f.set", failed);
    if (failed) _exit(4);
  }
}

TEST(KilledWhileSaving, TheFileIsAlwaysTheWholeOldOrTheWholeNewFont) {
  testsupport::Rig rig;
  const std::string a = Content(0), b = Content(1);
  ASSERT_NE(a, b);
  testsupport::WriteFile(rig.Path("f.set"), a);
  const testsupport::Planted planted = testsupport::PlantLookalikes(rig.dir.path, "f.set");
  std::mt19937 random(12345);
  int sawNew = 0, leftovers = 0;
  std::vector<pid_t> killed;
  const int Kills = testsupport::KillCount(200);
  for (int k = 0; k < Kills; ++k) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveForEver(rig);
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(1000, 30000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);
    std::string now = ReadFile(rig.Path("f.set"));
    ASSERT_TRUE(now == a || now == b) << "kill " << k << " left " << now.size() << " bytes";
    if (now == b) ++sawNew;
    killed.push_back(child);
    // At most one killed save's temporary file can be there: each save
    // removed what the saves killed before it left.
    auto left = Temporaries(rig.dir.path, planted);
    ASSERT_LE(left.size(), 1u) << "kill " << k << ": " << left.size() << " temporary files";
    if (!left.empty()) {
      bool ofAKilledChild = false;
      for (pid_t p : killed) ofAKilledChild |= left[0].rfind(".f.set.tegn-" + std::to_string(p) + "-", 0) == 0;
      EXPECT_TRUE(ofAKilledChild) << left[0];
      ++leftovers;
    }
  }
  // The next start removes what the last kill left, and only that.
  std::cout << "[  KILLS   ] " << Kills << " kills, " << leftovers << " left a temporary\n";
  machine::Machine fresh;
  machine::Config config;
  config.dir = rig.dir.path;
  machine::Reset(fresh, config);
  EXPECT_TRUE(Temporaries(rig.dir.path, planted).empty());
  testsupport::ExpectLookalikesKept(planted);
  // The saves did happen between the kills.
  EXPECT_GT(sawNew, 0);
  EXPECT_LT(sawNew, Kills);
}

}  // namespace
