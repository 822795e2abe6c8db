// Saving killed at random moments: a child process saves a font again and
// again, alternating between two contents, and is killed with SIGKILL. The
// file on disk is always the whole old or the whole new font, and what a
// killed save left (its temporary file, named after the file and the killed
// process) is removed by the next save of the file and at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "font/fonttable.h"
#include "graf/init.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/rig.h"
#include "tests/support/screenread.h"

namespace {

using testsupport::MakeFontFile;
using testsupport::ReadFile;

// The temporary files in the folder, and the process ids they name.
std::vector<std::string> Temporaries(const std::filesystem::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (fuzzsupport::IsTemporary(e.path())) found.push_back(e.path().filename().string());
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
  std::mt19937 random(12345);
  int sawNew = 0, leftovers = 0;
  std::vector<pid_t> killed;
  constexpr int Kills = 200;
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
    auto left = Temporaries(rig.dir.path);
    ASSERT_LE(left.size(), 1u) << "kill " << k << ": " << left.size() << " temporary files";
    if (!left.empty()) {
      bool ofAKilledChild = false;
      for (pid_t p : killed) ofAKilledChild |= left[0].rfind(".f.set.tegn-" + std::to_string(p) + "-", 0) == 0;
      EXPECT_TRUE(ofAKilledChild) << left[0];
      ++leftovers;
    }
  }
  // Some kills did hit a save in progress, and the next start removes what
  // the last one left.
  EXPECT_GT(leftovers, 0);
  machine::Machine fresh;
  machine::Config config;
  config.dir = rig.dir.path;
  machine::Reset(fresh, config);
  EXPECT_TRUE(Temporaries(rig.dir.path).empty());
  // The saves did happen between the kills.
  EXPECT_GT(sawNew, 0);
  EXPECT_LT(sawNew, Kills);
}

}  // namespace
