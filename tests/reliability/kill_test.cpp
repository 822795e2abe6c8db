// Saving killed at random moments: a child process saves a font again and
// again, alternating between two contents, and is killed with SIGKILL. The
// file on disk is always the whole old or the whole new font.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "font/fonttable.h"
#include "graf/init.h"
#include "machine/memory.h"
#include "tests/support/rig.h"
#include "tests/support/screenread.h"

namespace {

using testsupport::MakeFontFile;
using testsupport::ReadFile;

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
  int sawNew = 0;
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
  }
  // The saves did happen between the kills.
  EXPECT_GT(sawNew, 0);
  EXPECT_LT(sawNew, Kills);
}

}  // namespace
