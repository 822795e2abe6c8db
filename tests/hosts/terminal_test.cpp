// The terminal host in a real terminal: tmux runs this test program again as
// the host with the echo program (see programs.cpp), and the test types into
// it and reads its screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "hosts/termscreen.h"
#include "tests/hosts/programs.h"
#include "tests/support/rig.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

bool Have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The UTF-8 lines of a captured screen.
std::vector<std::u32string> Lines(const std::string& text) {
  std::vector<std::u32string> lines(1);
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t u = n == 1 ? b : (b & (0x3F >> (n - 1)));
    for (int k = 1; k < n && i + static_cast<std::size_t>(k) < text.size(); ++k)
      u = (u << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(n);
    if (u == U'\n') lines.emplace_back();
    else lines.back() += u;
  }
  return lines;
}

struct TmuxTest : ::testing::Test {
  TempDir dir;
  std::string socket = "tegn-test-" + std::to_string(::getpid());

  void SetUp() override {
    if (!Have("tmux")) GTEST_SKIP() << "tmux is not installed (tools/deps.sh installs it)";
  }
  void TearDown() override { Shell("tmux -L " + socket + " kill-server 2>/dev/null"); }

  std::string Tmux(const std::string& args) { return Shell("tmux -L " + socket + " " + args + " 2>&1"); }
  void Start(int cols, int rows) {
    std::string d = dir.path.string();
    std::string inner = "stty -g > " + Quote(d + "/before") + "; TEGN_HOSTS_CHILD=terminal TEGN_CHILD_DIR=" + Quote(d) +
                        " " + Quote(hoststest::SelfPath()) + "; echo status=$?; stty -g > " + Quote(d + "/after") +
                        "; sleep 600";
    Tmux("-f /dev/null new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
          Quote(inner));
  }
  std::string Screen() { return Tmux("capture-pane -p -t t"); }
  std::string Flag(const std::string& name) {
    std::string v = Tmux("display -p -t t '#{" + name + "}'");
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  }
  void Keys(const std::string& keys) { Tmux("send-keys -t t " + keys); }
  // Waits until the screen holds the text (UTF-8); false after 10 seconds.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void ExpectTerminalGivenBack() {
    EXPECT_EQ(Flag("alternate_on"), "0");
    EXPECT_EQ(Flag("cursor_flag"), "1");
    EXPECT_EQ(ReadFile(dir.path / "after"), ReadFile(dir.path / "before"));
    EXPECT_FALSE(ReadFile(dir.path / "before").empty());
  }
};

// The braille character of the pattern's 2 x 4 pixels at cell (col, row), one to one.
char32_t PatternCell(int col, int row) {
  static constexpr uint8_t bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  uint8_t dots = 0;
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      int x = col * 2 + dx, r = row * 4 + dy;
      if (r < 344 && hoststest::PatternPixel(x, 343 - r, 720, 344)) dots |= bit[dy][dx];
    }
  return dots ? static_cast<char32_t>(0x2800 + dots) : U' ';
}

TEST_F(TmuxTest, TerminalHostShowsTextAndGraphicsAndGivesTheTerminalBack) {
  Start(370, 92);
  ASSERT_TRUE(WaitFor("klar \xC3\xA6\xC3\xB8\xC3\xA5 \xE2\x96\x88")) << Screen();
  EXPECT_EQ(Flag("alternate_on"), "1");

  Keys("a");
  Keys("-l \xC3\xA6");
  Keys("Enter Up F1 End PageDown DC C-a C-c Tab BSpace");
  Keys("Escape");  // alone: the host tells it from a sequence by waiting
  const std::string typed = "97 145 13 0 72 0 59 0 79 0 81 0 83 1 3 9 8 27 ";
  ASSERT_TRUE(WaitFor(typed.substr(0, typed.size() - 1))) << Screen();  // trailing spaces are not captured
  // The cursor stands where the program's console left it.
  EXPECT_EQ(Flag("cursor_y"), "1");
  EXPECT_EQ(Flag("cursor_x"), std::to_string(typed.size()));
  EXPECT_EQ(Flag("cursor_flag"), "1");

  // Graphics one to one: every braille cell is the pattern's 2 x 4 pixels.
  Keys("g");
  ASSERT_TRUE(WaitFor("\xE2\xA0\x89\xE2\xA0\x89\xE2\xA0\x89")) << Screen();  // the outline's top row: dots 1 and 4
  auto lines = Lines(Screen());
  ASSERT_GE(lines.size(), 87u);
  int wrong = 0;
  for (int row = 0; row < hosts::BrailleRows(344); ++row) {
    std::u32string want;
    for (int col = 0; col < hosts::BrailleCols(720); ++col) want += PatternCell(col, row);
    while (!want.empty() && want.back() == U' ') want.pop_back();
    wrong += lines[static_cast<std::size_t>(row)] != want;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Flag("cursor_flag"), "0");

  // A smaller terminal: scaled down, and the lone pixel still shows.
  Tmux("resize-window -t t -x 150 -y 50");
  ASSERT_TRUE(WaitFor("scaled down")) << Screen();
  lines = Lines(Screen());
  double scale = std::max(720.0 / 300, 344.0 / (4 * 49));
  int dx = static_cast<int>(std::floor(hoststest::LoneX / scale)), dy = static_cast<int>(std::floor((343 - hoststest::LoneY) / scale));
  static constexpr uint8_t bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  const std::u32string& line = lines[static_cast<std::size_t>(dy / 4)];
  ASSERT_GT(line.size(), static_cast<std::size_t>(dx / 2)) << Screen();
  char32_t c = line[static_cast<std::size_t>(dx / 2)];
  EXPECT_TRUE(c >= 0x2800 && c <= 0x28FF && ((c - 0x2800) & bit[dy % 4][dx % 2])) << Screen();

  // Back to the text screen, redrawn for the new size; then the program ends with 7.
  Keys("t");
  ASSERT_TRUE(WaitFor(typed + "103 116")) << Screen();
  Keys("q");
  ASSERT_TRUE(WaitFor("status=7")) << Screen();
  ExpectTerminalGivenBack();
  // The program's output, held while the host drew, is on the terminal now.
  EXPECT_NE(Screen().find("klar \xC3\xA6\xC3\xB8\xC3\xA5 \xE2\x96\x88\n" + typed + "103 116 status=7"), std::string::npos)
      << Screen();
}

TEST_F(TmuxTest, TerminalIsGivenBackAfterSigterm) {
  Start(100, 30);
  ASSERT_TRUE(WaitFor("klar")) << Screen();
  EXPECT_EQ(Flag("alternate_on"), "1");
  int pid = std::atoi(ReadFile(dir.path / "pid").c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(WaitFor("status=143")) << Screen();
  ExpectTerminalGivenBack();
}

}  // namespace
