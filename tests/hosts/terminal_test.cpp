// The terminal host in a real terminal: tmux runs this test program again as
// the host with the echo program (see programs.cpp), and the test types into
// it and reads its screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <random>
#include <thread>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "hosts/core/journal.h"
#include "hosts/terminal/termscreen.h"
#include "machine/codepage.h"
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
    StartCommand(cols, rows, "TEGN_HOSTS_CHILD=terminal TEGN_CHILD_DIR=" + Quote(d) + " " + Quote(hoststest::SelfPath()));
  }
  // A new folder holding the shipped fonts, as the editor starts in.
  static void FolderWithFonts(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const char* f : {"8x8font.SET", "normal.set"}) std::filesystem::copy_file(testsupport::FontsDir() / f, folder / f);
  }
  // The editor in the terminal host, in the folder run/ with the shipped fonts.
  void StartEditor(int cols, int rows) {
    FolderWithFonts(dir.path / "run");
    StartCommand(cols, rows, std::string(TEGN_PROGRAM) + " --host terminal --dir " + Quote((dir.path / "run").string()));
  }
  void StartCommand(int cols, int rows, const std::string& command) {
    std::string d = dir.path.string();
    std::string inner = "stty -g > " + Quote(d + "/before") + "; TEGN_TERMINAL_LOG=" + Quote(d + "/log") + " " + command +
                        "; echo status=$?; stty -g > " + Quote(d + "/after") + "; sleep 600";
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
  // The host's last line in the log: written each time the program waits
  // for a key and the terminal shows the frame.
  struct Frame {
    int keys = -1, cols = 0, rows = 0, text = 0, overview = 0, fits = 0, col = 0, row = 0, viewCols = 0, viewRows = 0;
  };
  Frame LastFrame() {
    std::string log = ReadFile(dir.path / "log");
    std::size_t end = log.rfind('\n');
    if (end == std::string::npos) return {};
    std::size_t begin = log.rfind('\n', end - 1);
    std::istringstream in(log.substr(begin == std::string::npos ? 0 : begin + 1, end));
    Frame f;
    std::string w;
    int frame = 0;
    in >> w >> frame >> w >> f.keys >> w >> f.cols >> f.rows >> w >> f.text >> w >> f.overview >> w >> f.fits >> w >>
        f.col >> f.row >> f.viewCols >> f.viewRows;
    return in ? f : Frame{};
  }
  // Waits until the host waits with `keys` keys read (any when negative) and the frame that
  // `ok` accepts, and tmux shows all of it; then returns the screen.
  template <class Ok>
  std::string Settle(int keys, Ok ok) {
    for (int i = 0; i < 400; ++i) {
      Frame f = LastFrame();
      if ((keys < 0 || f.keys == keys) && ok(f)) {
        std::string a = Screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string b = Screen();
        if (a == b && (keys < 0 || LastFrame().keys == keys)) return b;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the host did not settle at " << keys << " keys; log: " << ReadFile(dir.path / "log");
    return Screen();
  }
  std::string Settle(int keys) {
    return Settle(keys, [](const Frame&) { return true; });
  }
  void ExpectTerminalGivenBack() {
    EXPECT_EQ(Flag("alternate_on"), "0");
    EXPECT_EQ(Flag("cursor_flag"), "1");
    EXPECT_EQ(ReadFile(dir.path / "after"), ReadFile(dir.path / "before"));
    EXPECT_FALSE(ReadFile(dir.path / "before").empty());
  }
};

constexpr uint8_t Dot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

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

  // A smaller terminal: one to one through a view, the status line below it;
  // the overview shows the whole screen, the lone pixel too.
  Tmux("resize-window -t t -x 150 -y 50");
  std::string screen = Settle(-1, [](const Frame& f) { return f.cols == 150 && f.rows == 50; });
  Frame f = LastFrame();
  EXPECT_EQ(f.fits, 0);
  EXPECT_EQ(f.viewCols, 150);
  EXPECT_EQ(f.viewRows, 49);
  lines = Lines(screen);
  ASSERT_GE(lines.size(), 50u) << screen;
  wrong = 0;
  for (int row = 0; row < f.viewRows; ++row) {
    std::u32string want;
    for (int col = 0; col < f.viewCols; ++col) want += PatternCell(f.col + col, f.row + row);
    while (!want.empty() && want.back() == U' ') want.pop_back();
    std::u32string got = lines[static_cast<std::size_t>(row)];
    while (!got.empty() && got.back() == U' ') got.pop_back();
    wrong += got != want;
  }
  EXPECT_EQ(wrong, 0) << screen;
  std::string status;
  for (char32_t u : lines[49]) machine::AppendUtf8(status, u);
  EXPECT_NE(status.find("of 720"), std::string::npos) << status;
  EXPECT_NE(status.find("360 \u00D7 86"), std::string::npos) << status;
  Keys("F11");
  screen = Settle(-1, [](const Frame& fr) { return fr.overview == 1; });
  lines = Lines(screen);
  const auto xs = hosts::OverviewSpans(720, 300), ys = hosts::OverviewSpans(344, 4 * 49);
  std::size_t dx = 0, dy = 0;
  while (dx < xs.size() && xs[dx].hi <= hoststest::LoneX) ++dx;
  while (dy < ys.size() && ys[dy].hi <= 343 - hoststest::LoneY) ++dy;
  ASSERT_LT(dy / 4, lines.size());
  const std::u32string& line = lines[dy / 4];
  ASSERT_GT(line.size(), dx / 2) << screen;
  char32_t c = line[dx / 2];
  EXPECT_TRUE(c >= 0x2800 && c <= 0x28FF && ((c - 0x2800) & Dot[dy % 4][dx % 2])) << screen;
  Keys("F11");
  Settle(-1, [](const Frame& fr) { return fr.overview == 0; });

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

TEST_F(TmuxTest, TheTextScreenFollowsTheCursorsRowIn80x24) {
  Start(80, 24);
  ASSERT_TRUE(WaitFor("klar")) << Screen();
  // 600 keys of "97 " fill the text screen down to row 23, column 40.
  Keys("-l " + std::string(600, 'a'));
  std::string screen = Settle(600);
  Frame f = LastFrame();
  EXPECT_EQ(f.text, 1);
  EXPECT_EQ(f.fits, 0);
  EXPECT_EQ(f.viewRows, 23);
  EXPECT_EQ(f.row, 1);
  EXPECT_EQ(Flag("cursor_y"), "22");
  EXPECT_EQ(Flag("cursor_x"), "40");
  EXPECT_EQ(Flag("cursor_flag"), "1");
  auto lines = Lines(screen);
  ASSERT_GE(lines.size(), 24u);
  EXPECT_EQ(lines[0].substr(0, 6), U"97 97 ");  // row 1: "klar" is above the view
  std::string status;
  for (char32_t u : lines[23]) machine::AppendUtf8(status, u);
  EXPECT_NE(status.find("rows 1\u201323 of 25"), std::string::npos) << status;
  // By hand up to the top; the next key's change brings the cursor back.
  Keys("M-Up");
  Settle(600, [](const Frame& fr) { return fr.row == 0; });
  EXPECT_EQ(Lines(Screen())[0].substr(0, 4), U"klar");
  Keys("q");
  ASSERT_TRUE(WaitFor("status=7")) << Screen();
  ExpectTerminalGivenBack();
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


// A PBM (P4) dump of the frame buffer: set pixels are 1, the top row first.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> bits;
  bool At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    int stride = (width + 7) / 8;
    return (bits[static_cast<std::size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1;
  }
};
Pixels ReadPbm(const std::filesystem::path& p) {
  std::istringstream in(ReadFile(p));
  Pixels px;
  std::string magic;
  in >> magic >> px.width >> px.height;
  in.get();
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  px.bits.assign(rest.begin(), rest.end());
  EXPECT_EQ(magic, "P4") << p;
  EXPECT_EQ(px.bits.size(), static_cast<std::size_t>((px.width + 7) / 8 * px.height)) << p;
  if (px.bits.size() != static_cast<std::size_t>((px.width + 7) / 8 * px.height)) px = Pixels{};
  return px;
}

// The braille character of the 2 x 4 pixels of cell (col, row).
char32_t BrailleOf(const Pixels& px, int col, int row) {
  uint8_t dots = 0;
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      if (px.At(col * 2 + dx, row * 4 + dy)) dots |= Dot[dy][dx];
  return dots ? static_cast<char32_t>(0x2800 + dots) : U' ';
}

std::u32string Trimmed(std::u32string s) {
  while (!s.empty() && s.back() == U' ') s.pop_back();
  return s;
}

// The pixels that differ between two dumps; empty when none do.
struct PixelBox {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;  // inclusive
  bool Empty() const { return x1 < x0; }
};
PixelBox Changed(const Pixels& a, const Pixels& b) {
  PixelBox box;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y)) {
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
      }
  return box;
}

// One step of the run: the keys as tmux names them and as the key script does.
struct Step {
  const char* name;
  std::vector<std::string> tmux;
  std::vector<std::string> script;
};

std::vector<Step> EditorSteps() {
  auto times = [](int n, const std::string& k) { return std::vector<std::string>(static_cast<std::size_t>(n), k); };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<std::string> fields = {"Enter", "C-y", "3", "6", "Enter", "C-y", "3", "6", "Enter", "C-y", "0",
                                     "Enter", "C-y", "2", "5", "5", "Enter", "Enter", "r", "t"};
  std::vector<std::string> fieldsScript = {"Enter",  "Ctrl-Y", "\"36\"",  "Enter", "Ctrl-Y", "\"36\"", "Enter",
                                           "Ctrl-Y", "\"0\"",  "Enter",   "Ctrl-Y", "\"255\"", "Enter", "Enter",
                                           "\"r\"",  "\"t\""};
  return {
      {"Filer open", {"f"}, {"\"f\""}},
      {"the new-font dialog, the name being edited", {"f", "C-y", "b", "i", "g"}, {"\"f\"", "Ctrl-Y", "\"bi\"", "\"g\""}},
      {"the glyph editor of a 36 x 36 font", fields, fieldsScript},
      {"the cursor in the top-left corner", join(times(40, "Home"), {"Enter", "Right", "Left"}),
       join(times(40, "Home"), {"Enter", "Right", "Left"})},
      {"the cursor in the top-right corner", join(times(40, "Right"), {"Enter", "Left", "Right"}),
       join(times(40, "Right"), {"Enter", "Left", "Right"})},
      {"the cursor in the bottom-right corner", join(times(40, "Down"), {"Enter", "Up", "Down"}),
       join(times(40, "Down"), {"Enter", "Up", "Down"})},
      {"the cursor in the bottom-left corner", join(times(40, "Left"), {"Enter", "Right", "Left"}),
       join(times(40, "Left"), {"Enter", "Right", "Left"})},
  };
}

struct TermSize {
  int cols, rows;
};

// The fixture of the editor's tests in a terminal: the editor in the terminal
// host in a terminal of `size`, and the same keys run headless beside it,
// whose dumps of the frame buffer are what the terminal must show.
struct EditorRun : TmuxTest {
  TermSize size{80, 24};
  const std::vector<Step> steps = EditorSteps();
  int keys = 0;        // the keys typed into the terminal so far
  std::string screen;  // the terminal's screen and the host's frame after the last wait
  Frame frame;

  // The characters shown one to one are the braille of the dump's pixels at
  // the view's place, and the status line tells that place.
  void ExpectView(const std::string& shown, const Frame& f, const Pixels& px, const std::string& what) {
    auto lines = Lines(shown);
    ASSERT_GE(lines.size(), static_cast<std::size_t>(f.viewRows)) << what;
    int wrong = 0, firstWrong = -1;
    for (int r = 0; r < f.viewRows; ++r) {
      std::u32string want;
      for (int c = 0; c < f.viewCols; ++c) want += BrailleOf(px, f.col + c, f.row + r);
      if (Trimmed(lines[static_cast<std::size_t>(r)]) != Trimmed(want)) {
        ++wrong;
        if (firstWrong < 0) firstWrong = r;
      }
    }
    EXPECT_EQ(wrong, 0) << what << ": first wrong row " << firstWrong << "\n" << shown;
    if (f.fits) {
      EXPECT_EQ(f.col, 0);
      EXPECT_EQ(f.row, 0);
      EXPECT_EQ(f.viewCols, 360);
      EXPECT_EQ(f.viewRows, 86);
      return;
    }
    EXPECT_EQ(f.viewRows, f.rows - 1);
    const std::string where = std::to_string(f.col * 2) + "\u2013" + std::to_string((f.col + f.viewCols) * 2 - 1);
    EXPECT_NE(StatusLine(shown, f).find(where), std::string::npos) << what;
  }
  static std::string StatusLine(const std::string& shown, const Frame& f) {
    auto lines = Lines(shown);
    std::string status;
    if (lines.size() >= static_cast<std::size_t>(f.rows))
      for (char32_t u : lines[static_cast<std::size_t>(f.rows - 1)]) machine::AppendUtf8(status, u);
    return status;
  }

  // The keys of every step headless, with the frame buffer at the menu bar
  // (s0), before the last key of step N (bN) and after it (sN); then a
  // dialog refused with the bell (a width of 40), "Gem font" and "Afslut".
  void RecordHeadless() {
    FolderWithFonts(dir.path / "headless");
    std::string script = "!graphics " + Dump("s0") + "\n";
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const auto& typed = steps[i].script;
      for (std::size_t k = 0; k + 1 < typed.size(); ++k) script += typed[k] + " ";
      script += "\n!graphics " + Dump("b" + std::to_string(i + 1)) + "\n";
      script += typed.back() + "\n!graphics " + Dump("s" + std::to_string(i + 1)) + "\n";
    }
    script += "Esc \"fg\" \"ff\" Enter Ctrl-Y \"40\" Enter Enter Enter Enter Enter Esc \"fa\"\n";
    testsupport::WriteFile(dir.path / "keys", script);
    ASSERT_EQ(std::system((std::string(TEGN_PROGRAM) + " --keys " + Quote((dir.path / "keys").string()) + " --dir " +
                           Quote((dir.path / "headless").string()))
                              .c_str()),
              0);
  }
  std::string Dump(const std::string& name) const { return (dir.path / (name + ".pbm")).string(); }
  Pixels Menu() const { return ReadPbm(Dump("s0")); }
  Pixels BeforeStep(std::size_t i) const { return ReadPbm(Dump("b" + std::to_string(i + 1))); }
  Pixels AfterStep(std::size_t i) const { return ReadPbm(Dump("s" + std::to_string(i + 1))); }

  // The headless run, then the editor in the terminal at its menu bar.
  void StartAtMenu() {
    ASSERT_NO_FATAL_FAILURE(RecordHeadless());
    StartEditor(size.cols, size.rows);
    Wait();
  }
  // Waits for the host to wait with every key typed taken, and the frame `ok` accepts.
  template <class Ok>
  void Wait(Ok ok) {
    screen = Settle(keys, ok);
    frame = LastFrame();
  }
  void Wait() {
    Wait([](const Frame&) { return true; });
  }
  void TypeStep(std::size_t i) {
    std::string names;
    for (const auto& k : steps[i].tmux) names += " " + k;
    Keys(names);
    keys += static_cast<int>(steps[i].tmux.size());
    Wait();
  }
  void TypeEveryStep() {
    for (std::size_t i = 0; i < steps.size(); ++i) TypeStep(i);
  }
  // The dialog refused with the bell, as the headless run had it.
  void RingTheBell() {
    Keys("Escape f g f f Enter C-y 4 0 Enter Enter Enter Enter Enter");
    keys += 14;
    Wait();
  }
  void Afslut() {
    Keys("Escape f a");
    ASSERT_TRUE(WaitFor("status=0")) << Screen();
  }
  // F11: the whole screen scaled down to the terminal.
  void Overview() {
    Keys("F11");
    Wait([](const Frame& fr) { return fr.overview == 1; });
  }
  // The overview of the menu bar: the headless run's pixels, the terminal's
  // lines, and the pixels each dot's column and row stand for.
  struct MenuOverview {
    Pixels menu;
    std::vector<std::u32string> lines;
    std::vector<hosts::Span> xs, ys;
  };
  MenuOverview OverviewOfMenu() {
    Overview();
    return {Menu(), Lines(screen), hosts::OverviewSpans(720, 2 * size.cols),
            hosts::OverviewSpans(344, 4 * (size.rows - 1))};
  }
};

// Every size of terminal, from one smaller than the screen to one that holds it.
struct EditorInTmux : EditorRun, ::testing::WithParamInterface<TermSize> {
  void SetUp() override {
    EditorRun::SetUp();
    size = GetParam();
  }
};
// The terminals smaller than the screen, where the view moves and the overview is offered.
struct EditorLargerThanTerminal : EditorInTmux {};
// Those whose status line has room to tell of the bell beside the view's place.
struct EditorWithAWideStatusLine : EditorInTmux {};
struct EditorIn80x24 : EditorRun {};
struct EditorIn200x60 : EditorRun {
  EditorIn200x60() { size = {200, 60}; }
};

// Whether the overview's braille dot at pixel column i, pixel row j of the terminal is set.
bool DotAt(const std::vector<std::u32string>& lines, std::size_t i, std::size_t j) {
  if (j / 4 >= lines.size()) return false;
  const std::u32string& line = lines[j / 4];
  if (i / 2 >= line.size()) return false;
  const char32_t c = line[i / 2];
  return c >= 0x2800 && c <= 0x28FF && ((c - 0x2800) & Dot[j % 4][i % 2]) != 0;
}

TEST_P(EditorInTmux, TheMenuBarIsShownOneToOne) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  EXPECT_EQ(frame.cols, size.cols);
  EXPECT_EQ(frame.fits, size.cols >= 360 && size.rows >= 86 ? 1 : 0);
  ExpectView(screen, frame, Menu(), "the menu bar");
}

// What the last key of a step changed is in the view, all of it when it
// fits; of a change larger than the view, the first pixel it drew (set where
// it was clear) as a page is read.
TEST_P(EditorInTmux, EachStepIsShownOneToOneWithWhatItChangedInView) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const char* name = steps[i].name;
    TypeStep(i);
    const Pixels before = BeforeStep(i), now = AfterStep(i);
    ExpectView(screen, frame, now, name);
    const PixelBox box = Changed(before, now);
    ASSERT_FALSE(box.Empty()) << name;
    const int c0 = box.x0 / 2, c1 = box.x1 / 2 + 1, r0 = box.y0 / 4, r1 = box.y1 / 4 + 1;
    if (c1 - c0 <= frame.viewCols && r1 - r0 <= frame.viewRows) {
      EXPECT_TRUE(frame.col <= c0 && c1 <= frame.col + frame.viewCols) << name;
      EXPECT_TRUE(frame.row <= r0 && r1 <= frame.row + frame.viewRows) << name;
      continue;
    }
    int px = -1, py = -1;
    for (int y = 0; y < now.height && px < 0; ++y)
      for (int x = 0; x < now.width; ++x)
        if (now.At(x, y) && !before.At(x, y)) {
          px = x;
          py = y;
          break;
        }
    ASSERT_GE(px, 0) << name;
    EXPECT_TRUE(frame.col <= px / 2 && px / 2 < frame.col + frame.viewCols) << name;
    EXPECT_TRUE(frame.row <= py / 4 && py / 4 < frame.row + frame.viewRows) << name;
  }
}

TEST_P(EditorInTmux, AfslutGivesTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  TypeEveryStep();
  RingTheBell();
  ASSERT_NO_FATAL_FAILURE(Afslut());
  ExpectTerminalGivenBack();
}

// The font saved in the terminal is byte for byte the headless run's.
TEST_P(EditorInTmux, TheFontIsSavedAsTheHeadlessRunSavedIt) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  TypeEveryStep();
  RingTheBell();
  ASSERT_NO_FATAL_FAILURE(Afslut());
  int saved = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path / "headless")) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".set" || name == "normal.set") continue;
    ++saved;
    EXPECT_EQ(ReadFile(dir.path / "run" / name), ReadFile(e.path())) << name;
  }
  EXPECT_EQ(saved, 1);
}

TEST_P(EditorLargerThanTerminal, F11ShowsTheWholeScreenAndF11AgainTheViewItLeft) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  ASSERT_EQ(frame.fits, 0);
  Overview();
  EXPECT_NE(screen.find("whole screen"), std::string::npos) << screen;
  Keys("F11");
  Wait([](const Frame& fr) { return fr.overview == 0; });
  ExpectView(screen, frame, Menu(), "back from the overview");
}

// Every 8 x 8 cell of the menu bar's text row that holds a letter has a dot
// clear where the letter is.
TEST_P(EditorLargerThanTerminal, TheOverviewLosesNoLetterOfTheMenuBar) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  const auto [menu, lines, xs, ys] = OverviewOfMenu();
  int letters = 0, lost = 0;
  for (int cx = 1; cx < 89; ++cx) {
    bool letter = false;
    for (int y = 8; y < 15; ++y)
      for (int x = cx * 8; x < cx * 8 + 8; ++x) letter = letter || !menu.At(x, y);
    if (!letter) continue;
    ++letters;
    bool clearDot = false;
    for (std::size_t i = 0; i < xs.size(); ++i)
      for (std::size_t j = 0; j < ys.size(); ++j)
        if (xs[i].cell == cx && ys[j].cell == 1 && !DotAt(lines, i, j)) clearDot = true;
    lost += !clearDot;
  }
  EXPECT_GT(letters, 30);
  EXPECT_EQ(lost, 0) << screen;
}

// A character of the overview over the menu bar's text row whose pixels hold
// text is never all dots.
TEST_P(EditorLargerThanTerminal, TheOverviewFillsNoCellOfTheMenuBarsText) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  const auto [menu, lines, xs, ys] = OverviewOfMenu();
  for (std::size_t row = 0; row < lines.size() && row < static_cast<std::size_t>(size.rows - 1); ++row)
    for (std::size_t col = 0; col < lines[row].size(); ++col) {
      bool inBarText = true;
      for (std::size_t j = row * 4; j < row * 4 + 4 && j < ys.size(); ++j) inBarText = inBarText && ys[j].cell == 1;
      bool holdsText = false;
      for (std::size_t i = col * 2; i < col * 2 + 2 && i < xs.size(); ++i)
        for (std::size_t j = row * 4; j < row * 4 + 4 && j < ys.size(); ++j)
          for (int y = ys[j].lo; y < ys[j].hi; ++y)
            for (int x = xs[i].lo; x < xs[i].hi; ++x) holdsText = holdsText || !menu.At(x, y);
      if (inBarText && holdsText) {
        EXPECT_NE(lines[row][col], U'\u28FF') << "row " << row << " col " << col;
      }
    }
}

// The view moved by hand with Alt and the arrows; no key reaches the program
// (the host waits with as many keys read as before).
TEST_P(EditorLargerThanTerminal, AltArrowsMoveTheViewAndNoKeyReachesTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  TypeStep(0);
  const Pixels now = AfterStep(0);
  const Frame was = frame;
  Keys(was.col + was.viewCols < 360 ? "M-Right" : "M-Left");
  Wait([&](const Frame& fr) { return fr.col != was.col; });
  ExpectView(screen, frame, now, "moved across by hand");
  Keys(was.row + was.viewRows < 86 ? "M-Down" : "M-Up");
  Wait([&](const Frame& fr) { return fr.row != was.row || was.viewRows == 86; });
  ExpectView(screen, frame, now, "moved down by hand");
}

TEST_P(EditorWithAWideStatusLine, TheStatusLineTellsWhenTheBellRang) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  TypeEveryStep();
  RingTheBell();
  ASSERT_EQ(frame.fits, 0);
  EXPECT_NE(StatusLine(screen, frame).find("bell "), std::string::npos) << screen;
}

// The overview of the info panel: wherever a row of pixels across the panel
// holds no text between two lines, a row of dots does too.
TEST_F(EditorIn200x60, TheOverviewKeepsTheInfoPanelsLinesApart) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  const auto [menu, lines, xs, ys] = OverviewOfMenu();
  int textLines = 0;
  bool inLine = false;
  for (int y = 256; y < 336; ++y) {
    bool ink = false;
    for (int x = 560; x < 712; ++x) ink = ink || !menu.At(x, y);
    if (ink && !inLine) ++textLines;
    inLine = ink;
  }
  int groups = 0;
  bool inGroup = false;
  for (std::size_t j = 0; j < ys.size(); ++j) {
    if (ys[j].lo < 256 || ys[j].lo >= 336) continue;
    bool ink = false;
    for (std::size_t i = 0; i < xs.size(); ++i)
      if (xs[i].lo >= 560 && xs[i].lo < 712) ink = ink || !DotAt(lines, i, j);
    if (ink && !inGroup) ++groups;
    inGroup = ink;
  }
  EXPECT_GE(textLines, 7);
  EXPECT_EQ(groups, textLines) << screen;
}

// A bigger terminal: the view is planned again at once.
TEST_F(EditorIn80x24, AResizedTerminalIsPlannedAgainAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartAtMenu());
  TypeEveryStep();
  Tmux("resize-window -t t -x 120 -y 40");
  Wait([](const Frame& fr) { return fr.cols == 120 && fr.rows == 40; });
  ExpectView(screen, frame, AfterStep(steps.size() - 1), "resized");
}

// The white region around (x, y), 4-connected, and its box grown by one
// pixel: for a point inside a framed window, the window with its frame.
PixelBox EnclosingFrame(const Pixels& px, int x, int y) {
  PixelBox box;
  std::vector<uint8_t> seen(static_cast<std::size_t>(px.width * px.height), 0);
  std::vector<std::pair<int, int>> todo = {{x, y}};
  while (!todo.empty()) {
    auto [cx, cy] = todo.back();
    todo.pop_back();
    if (cx < 0 || cy < 0 || cx >= px.width || cy >= px.height) continue;
    uint8_t& s = seen[static_cast<std::size_t>(cy * px.width + cx)];
    if (s || px.At(cx, cy)) continue;
    s = 1;
    box.x0 = std::min(box.x0, cx - 1);
    box.y0 = std::min(box.y0, cy - 1);
    box.x1 = std::max(box.x1, cx + 1);
    box.y1 = std::max(box.y1, cy + 1);
    todo.insert(todo.end(), {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}});
  }
  return box;
}

// Entering the glyph editor draws a whole new screen: the view goes to the
// grid and its cursor at once, with no further key; and when the new-font
// dialog closes with OK the view is planned again, at the menu bar.
TEST_P(EditorInTmux, TheGlyphEditorsGridIsInViewAtOnce) {
  FolderWithFonts(dir.path / "headless");
  const std::string menu = (dir.path / "menu.pbm").string(), grid = (dir.path / "grid.pbm").string(),
                    closed = (dir.path / "closed.pbm").string();
  testsupport::WriteFile(dir.path / "keys", "\"r\" !graphics " + menu + "\n\"t\" !graphics " + grid +
                                                "\nEsc \"f\" \"f\" Enter Enter Enter Enter Enter Enter !graphics " + closed +
                                                "\n\"f\" \"a\"\n");
  ASSERT_EQ(std::system((std::string(TEGN_PROGRAM) + " --keys " + Quote((dir.path / "keys").string()) + " --dir " +
                         Quote((dir.path / "headless").string()))
                            .c_str()),
            0);
  const Pixels before = ReadPbm(menu), now = ReadPbm(grid);
  // The cursor: what "t" set that was clear; the grid: the window around it.
  PixelBox cursor;
  for (int y = 0; y < now.height; ++y)
    for (int x = 0; x < now.width; ++x)
      if (now.At(x, y) && !before.At(x, y)) {
        cursor.x0 = std::min(cursor.x0, x);
        cursor.y0 = std::min(cursor.y0, y);
        cursor.x1 = std::max(cursor.x1, x);
        cursor.y1 = std::max(cursor.y1, y);
      }
  ASSERT_FALSE(cursor.Empty());
  ASSERT_LT(cursor.x1 - cursor.x0, 16);
  const PixelBox window = EnclosingFrame(now, cursor.x0 - 1, cursor.y0);
  ASSERT_FALSE(window.Empty());
  ASSERT_LT(window.x1 - window.x0, 160) << "the grid of an 8 x 12 font fits an 80 x 24 terminal";
  ASSERT_LT(window.y1 - window.y0, 92);

  StartEditor(size.cols, size.rows);
  Settle(0);
  Keys("r t");
  std::string shown = Settle(2);
  Frame f = LastFrame();
  ExpectView(shown, f, now, "the glyph editor");
  for (const PixelBox& b : {cursor, window}) {
    EXPECT_TRUE(f.col * 2 <= b.x0 && b.x1 < (f.col + f.viewCols) * 2) << shown;
    EXPECT_TRUE(f.row * 4 <= b.y0 && b.y1 < (f.row + f.viewRows) * 4) << shown;
  }
  int dots = 0;
  for (const std::u32string& line : Lines(shown))
    for (char32_t c : line) dots += c > 0x2800 && c <= 0x28FF;
  EXPECT_GT(dots, 20) << shown;

  Keys("Escape f f Enter Enter Enter Enter Enter Enter");
  shown = Settle(11);
  f = LastFrame();
  ExpectView(shown, f, ReadPbm(closed), "the new-font dialog closed");
  EXPECT_EQ(f.row, 0) << shown;
  Keys("f a");
  ASSERT_TRUE(WaitFor("status=0")) << Screen();
}

// Alt+Backspace undoes the last key: after F2 in the glyph editor the row
// comes back, and the terminal shows the screen of the run without the F2.
TEST_F(TmuxTest, AltBackspaceUndoesAnF2AndTheRowComesBack) {
  FolderWithFonts(dir.path / "headless");
  testsupport::WriteFile(dir.path / "keys", "\"rt\" Enter !graphics " + (dir.path / "want.pbm").string() +
                                                " F2 !graphics " + (dir.path / "f2.pbm").string() + "\n");
  std::system((std::string(TEGN_PROGRAM) + " --keys " + Quote((dir.path / "keys").string()) + " --dir " +
               Quote((dir.path / "headless").string()) + " 2>/dev/null")
                  .c_str());
  Pixels want = ReadPbm(dir.path / "want.pbm"), f2 = ReadPbm(dir.path / "f2.pbm");
  ASSERT_FALSE(Changed(want, f2).Empty()) << "F2 changes the screen";

  StartEditor(370, 92);
  Settle(0);
  Keys("r t Enter F2");
  Settle(4);
  Keys("M-BSpace");
  std::string screen = Settle(3);
  Frame f = LastFrame();
  ASSERT_EQ(f.fits, 1);
  auto lines = Lines(screen);
  ASSERT_GE(lines.size(), 86u);
  int wrong = 0;
  for (int r = 0; r < 86; ++r) {
    std::u32string row;
    for (int c = 0; c < 360; ++c) row += BrailleOf(want, c, r);
    wrong += Trimmed(lines[static_cast<std::size_t>(r)]) != Trimmed(row);
  }
  EXPECT_EQ(wrong, 0) << screen;
  EXPECT_NE(screen.find("1 key undone"), std::string::npos) << screen;
  Keys("Escape f a");
  ASSERT_TRUE(WaitFor("status=0")) << Screen();
  ExpectTerminalGivenBack();
}

// A run left unsaved in the folder: the terminal host says so in its status
// line when it starts, and the run goes on as ever.
TEST_F(TmuxTest, AnUnsavedRunIsToldInTheStatusLine) {
  const std::filesystem::path run = dir.path / "run";
  std::filesystem::create_directories(run);
  for (const char* f : {"8x8font.SET", "normal.set"}) std::filesystem::copy_file(testsupport::FontsDir() / f, run / f);
  testsupport::WriteFile(run / "keys", "\"rt\" Enter Esc \"fa\"\n");
  hosts::Hosts hosts;
  hosts.startFiles = hosts::EditorStartFiles;
  hosts::HostIo quiet{[](std::string_view) {}, [](std::string_view) {}};
  ASSERT_EQ(hosts::Main({"--dir", run.string(), "--keys", (run / "keys").string(), "--journal"}, &editor::Program,
                        hosts, quiet),
            0);
  ASSERT_EQ(hosts::ListJournals(run).size(), 1u);
  StartCommand(120, 40, std::string(TEGN_PROGRAM) + " --host terminal --dir " + Quote(run.string()));
  EXPECT_TRUE(WaitFor("an unsaved run can be resumed here: tegn --resume")) << Screen();
  Settle(0);
  Keys("f a");
  ASSERT_TRUE(WaitFor("status=0")) << Screen();
  ExpectTerminalGivenBack();
}

// The terminal host killed (SIGKILL) at a random moment while keys arrive:
// its journal, resumed headless, gives the same file after "Gem font" as the
// keys the journal holds given to a fresh run.
TEST_F(TmuxTest, AKilledTerminalRunResumesToItsLastDurableKey) {
  const int rounds = std::getenv("TEGN_KILLS") ? std::atoi(std::getenv("TEGN_KILLS")) / 10 + 1 : 3;
  static const char* const keys[] = {"Up", "Down", "Left", "Right", "Enter", "Space", "F2", "F3", "F5", "+"};
  std::mt19937 random(31);
  const std::string saveAndQuit = "Esc\nEsc\nEsc\n\"f\"\n\"g\"\nEsc\nEsc\nEsc\n\"f\"\n\"a\"\n";
  auto headless = [](const std::filesystem::path& d, const std::string& script, std::vector<std::string> more) {
    testsupport::WriteFile(d / "keys", script);
    std::vector<std::string> args = {"--dir", d.string(), "--keys", (d / "keys").string()};
    args.insert(args.end(), more.begin(), more.end());
    std::string err;
    hosts::HostIo io{[](std::string_view) {}, [&err](std::string_view t) { err += t; }};
    hosts::Hosts hosts;
    hosts.startFiles = hosts::EditorStartFiles;
    const int status = hosts::Main(args, &editor::Program, hosts, io);
    EXPECT_EQ(status, 0) << err;
  };
  int resumed = 0, keysResumed = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::filesystem::path run = dir.path / ("run" + std::to_string(round));
    const std::filesystem::path plain = dir.path / ("plain" + std::to_string(round));
    for (const auto& d : {run, plain}) {
      std::filesystem::create_directories(d);
      for (const char* f : {"8x8font.SET", "normal.set"}) std::filesystem::copy_file(testsupport::FontsDir() / f, d / f);
    }
    std::filesystem::remove(dir.path / "log");
    StartCommand(120, 40, std::string(TEGN_PROGRAM) + " --host terminal --dir " + Quote(run.string()));
    Settle(0);
    std::string typed = "r t";
    for (int k = 0; k < 60; ++k) typed += std::string(" ") + keys[random() % std::size(keys)];
    Keys(typed);
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
    // The editor is the pane's shell's child.
    const std::string shell = Flag("pane_pid");
    std::string children = ReadFile("/proc/" + shell + "/task/" + shell + "/children");
    const long pid = std::strtol(children.c_str(), nullptr, 10);
    ASSERT_GT(pid, 0) << children;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // Gone once the shell has reaped it.
    for (int i = 0; i < 1000 && ::kill(static_cast<pid_t>(pid), 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Tmux("kill-server");
    const std::vector<hosts::JournalEntry> journals = hosts::ListJournals(run);
    if (journals.empty()) continue;  // killed before a key with an edit was written
    hosts::JournalRead read;
    std::string why;
    if (!hosts::ReadJournal(journals[0].path, read, why)) continue;  // cut inside its first record
    std::string script;
    auto add = [&script](const hosts::RecordedKey& k) {
      script += "key:" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "\n";
    };
    for (const auto& k : read.timeline.keys) add(k);
    for (const auto& k : read.lastKeys) add(k);
    headless(run, saveAndQuit, {"--resume"});
    headless(plain, script + saveAndQuit, {});
    EXPECT_EQ(ReadFile(run / "normal.set"), ReadFile(plain / "normal.set")) << script;
    ++resumed;
    keysResumed += static_cast<int>(read.timeline.keys.size() + read.lastKeys.size());
  }
  RecordProperty("resumed", resumed);
  RecordProperty("keys_resumed", keysResumed);
}

std::string SizeName(const ::testing::TestParamInfo<TermSize>& p) {
  return std::to_string(p.param.cols) + "x" + std::to_string(p.param.rows);
}
INSTANTIATE_TEST_SUITE_P(Sizes, EditorInTmux,
                         ::testing::Values(TermSize{80, 24}, TermSize{120, 40}, TermSize{200, 60}, TermSize{360, 90}),
                         SizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, EditorLargerThanTerminal,
                         ::testing::Values(TermSize{80, 24}, TermSize{120, 40}, TermSize{200, 60}), SizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, EditorWithAWideStatusLine, ::testing::Values(TermSize{120, 40}, TermSize{200, 60}),
                         SizeName);

}  // namespace
