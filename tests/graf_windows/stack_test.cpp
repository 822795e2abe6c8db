// The window stack: opening, raising, closing and releasing windows, checked
// against a model of what the screen must show. Every window is painted with
// a pattern of its own when it is first shown; the screen must then show, at
// every byte (graphics) or cell (text), the pattern of the topmost shown
// window that covers it, or the background's.
#include <gtest/gtest.h>

#include <ostream>
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "graf/display.h"
#include "graf/init.h"
#include "graf/primitives.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "tests/graf_windows/fixture.h"
#include "tests/support/casename.h"

namespace {


using graf::G;
using graf::Rec;
using graf::WindowRef;
using gw::Pattern;
using gw::Screen;

// Window seeds start at 100, so no window shares the background's pattern.
constexpr uint32_t BackgroundSeed = 1;

// The four screens: graphics or text mode, the large or the small screen.
using ModeCase = std::tuple<bool, bool>;

std::string ModeName(const ::testing::TestParamInfo<ModeCase>& i) {
  return std::string(std::get<0>(i.param) ? "Graphics" : "Text") + (std::get<1>(i.param) ? "Large" : "Small");
}

// The screen as a stack of painted windows.
struct Model {
  // Only a reference is held, so the Screen must outlive the Model.
  Screen& s;
  // refs and seeds run in parallel: a window is known by its index in both, and stack holds such
  // indices. Entries are never removed, so an index stays valid after its window is released.
  std::vector<WindowRef> refs;
  std::vector<uint32_t> seeds;
  std::vector<size_t> stack;  // shown windows, bottom first

  explicit Model(Screen& screen) : s(screen) { PaintBackground(); }

  // Takes a byte column in graphics mode and a text column in text mode. Graphics windows cover
  // whole bytes: pixels 0 to 20 cover byte columns 0 to 2. The test of MaxX is needed because the
  // division could let an empty width match a byte: X = 20 with MaxX = -1 gives byte 2 at both
  // ends. Rows are not divided, so a negative MaxY matches none by itself.
  bool Covers(size_t i, int a, int row) const {
    const graf::Rect8& b = Rec(refs[i]).Bounds;
    if (s.graphics) {
      const int bx = a;
      return bx >= b.X / 8 && bx <= (b.X + b.MaxX) / 8 && b.MaxX >= 0 && row >= b.Y &&
             row <= b.Y + b.MaxY;
    }
    const int col = a;
    return b.MaxCol >= 0 && b.MaxRow >= 0 && col >= b.Col && col <= b.Col + b.MaxCol &&
           row >= b.Row && row <= b.Row + b.MaxRow;
  }

  void PaintBackground() {
    if (s.graphics) {
      for (int y = 0; y < s.Height(); ++y)
        for (int bx = 0; bx < s.ByteCols(); ++bx) s.Byte(bx, y) = Pattern(BackgroundSeed, bx, y);
    } else {
      // The pattern differs per byte, not per cell, so characters and attributes are both checked.
      for (int row = 0; row < 25; ++row)
        for (int i = 0; i < 160; ++i)
          s.m().memory[s.CellAddr(0, row) + static_cast<uint32_t>(i)] = Pattern(BackgroundSeed, i, row);
    }
  }

  // Paints the whole area of w, including parts where other windows lie, so it is right only while
  // w is the topmost window. Open calls it just after the window came to the top.
  void Paint(size_t w) {
    if (s.graphics) {
      for (int y = 0; y < s.Height(); ++y)
        for (int bx = 0; bx < s.ByteCols(); ++bx)
          if (Covers(w, bx, y)) s.Byte(bx, y) = Pattern(seeds[w], bx, y);
    } else {
      for (int row = 0; row < 25; ++row)
        for (int i = 0; i < 160; ++i)
          if (Covers(w, i / 2, row))
            s.m().memory[s.CellAddr(0, row) + static_cast<uint32_t>(i)] = Pattern(seeds[w], i, row);
    }
  }

  std::vector<uint8_t> Expected() const {
    std::vector<uint8_t> v;
    // Searches from the top of the stack down, so the first window that covers the place decides.
    // Nothing is read from the machine's screen here; only the bounds come from graf's records.
    auto top = [&](int a, int row) -> uint32_t {
      for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (Covers(*it, a, row)) return seeds[*it];
      return BackgroundSeed;
    };
    if (s.graphics) {
      for (int y = 0; y < s.Height(); ++y)
        for (int bx = 0; bx < s.ByteCols(); ++bx) v.push_back(Pattern(top(bx, y), bx, y));
    } else {
      for (int row = 0; row < 25; ++row)
        for (int i = 0; i < 160; ++i) v.push_back(Pattern(top(i / 2, row), i, row));
    }
    return v;
  }

  // Defines window w (a new one when w is refs.size()) from a rectangle:
  // pixels in graphics mode, cells in text mode.
  size_t Define(int a1, int a2, int b1, int b2, size_t w = SIZE_MAX) {
    // SIZE_MAX asks for a new index. Any other w must be an existing index, and the random test
    // releases that window before it defines it again.
    if (w == SIZE_MAX) {
      w = refs.size();
      refs.emplace_back();
      seeds.push_back(static_cast<uint32_t>(100 + w));
    } else {
      // A redefined window gets a new pattern, so a picture left from its earlier life would show
      // up as a difference. Window 3 goes from seed 103 to 1103, which no other window has while
      // there are fewer than 1000 of them.
      seeds[w] += 1000;
    }
    auto n16 = [](int v) { return static_cast<int16_t>(v); };
    if (s.graphics)
      graf::DefineWindow(refs[w], n16(a1), n16(a2), n16(b1), n16(b2));
    else
      graf::DefineTextWindow(refs[w], n16(a1), n16(a2), n16(b1), n16(b2));
    return w;
  }

  void Open(size_t w) {
    // Must be read before OpenWindow, which gives the window an Image. A window that already has
    // one is shown or can be put back by graf, and painting it here would hide a picture that was
    // restored wrongly.
    const bool first = Rec(refs[w]).Image.IsNil();
    graf::OpenWindow(refs[w]);
    // Taking w out before pushing it makes the same code serve opening and raising, and keeps each
    // window in the stack at most once.
    stack.erase(std::remove(stack.begin(), stack.end(), w), stack.end());
    stack.push_back(w);
    if (first) Paint(w);
  }
  void Close(size_t w) {
    // Closing a window that is not shown must leave the screen alone: the erase then finds nothing
    // and the expected picture stays the same.
    graf::CloseWindow(refs[w]);
    stack.erase(std::remove(stack.begin(), stack.end(), w), stack.end());
  }
  void Release(size_t w) {
    // ReleaseWindow sets the reference to Nil, so Covers may not be asked about w until it is
    // defined again. Taking w off the stack ensures that for Expected.
    graf::ReleaseWindow(refs[w]);
    stack.erase(std::remove(stack.begin(), stack.end(), w), stack.end());
  }

  // OpenList as indices, topmost first.
  std::vector<size_t> OpenList() const {
    std::vector<size_t> v;
    // Follows graf's own links from the top. A window that the model does not know yields
    // refs.size(), an index the stack never holds, so the comparison with StackTopFirst fails.
    for (WindowRef q = G.OpenList; !q.IsNil(); q = Rec(q).Link)
      v.push_back(static_cast<size_t>(std::find(refs.begin(), refs.end(), q) - refs.begin()));
    return v;
  }
  std::vector<size_t> StackTopFirst() const { return {stack.rbegin(), stack.rend()}; }
};

// A window's place in both modes: pixels (x1, x2, y1, y2) in graphics
// mode, cells (col1, col2, row1, row2) in text mode.
struct Place {
  int pixels[4], cells[4];
};
// clang-format off
constexpr Place AtLeft     {{0, 159, 0, 99},    {0, 19, 0, 9}};
constexpr Place OverAtLeft {{80, 239, 50, 149}, {10, 29, 5, 14}};  // overlaps AtLeft
// clang-format on

// Each mode's screen, painted as the model's background.
class Stack : public ::testing::TestWithParam<ModeCase> {
 protected:
  const bool graphics = std::get<0>(GetParam());
  Screen s{graphics, std::get<1>(GetParam())};
  Model model{s};

  size_t Define(const Place& p) {
    const int* r = graphics ? p.pixels : p.cells;
    return model.Define(r[0], r[1], r[2], r[3]);
  }
  // Defines a window at each place and opens them in that order.
  template <class... P>
  std::array<size_t, sizeof...(P)> OpenAt(const P&... places) {
    const std::array<size_t, sizeof...(P)> w{Define(places)...};
    for (size_t i : w) model.Open(i);
    return w;
  }
};

// Random rectangles, some overlapping, some not, some reaching off the
// screen; random opening, raising, closing and releasing.
TEST_P(Stack, RandomOperationsKeepTheScreenAsTheStackShowsIt) {
  const uint32_t freeBefore = machine::MemAvail();
  std::mt19937 rng(12345);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto define = [&](size_t w) {
    if (graphics) {
      int x = pick(-20, s.Width() - 8), y = pick(-10, s.Height() - 4);
      return model.Define(x, x + pick(0, 260), y, y + pick(0, 140), w);
    }
    int c = pick(-2, 79), r = pick(-1, 24);
    return model.Define(c, c + pick(0, 35), r, r + pick(0, 12), w);
  };
  for (int i = 0; i < 9; ++i) define(SIZE_MAX);
  for (int step = 0; step < 250; ++step) {
    const auto w = static_cast<size_t>(pick(0, 8));
    const int op = pick(0, 9);
    if (op < 5) {
      model.Open(w);
    } else if (op < 9) {
      model.Close(w);
    } else {
      model.Release(w);
      EXPECT_TRUE(model.refs[w].IsNil());
      define(w);
    }
    ASSERT_EQ(s.Shown(), model.Expected()) << "step " << step;
    ASSERT_EQ(model.OpenList(), model.StackTopFirst()) << "step " << step;
    const WindowRef expectCurrent =
        model.stack.empty() ? G.ScreenWindow : model.refs[model.stack.back()];
    ASSERT_EQ(G.CurrentWindow, expectCurrent) << "step " << step;
  }
  while (!model.stack.empty()) model.Close(model.stack.front());
  model.stack.clear();
  EXPECT_EQ(s.Shown(), model.Expected());
  for (size_t w = 0; w < model.refs.size(); ++w) model.Release(w);
  EXPECT_EQ(machine::MemAvail(), freeBefore);
}

// 40 windows over one: raising the one lifts all 40 and puts them back.
TEST_P(Stack, RaisingAWindowUnderFortyOverlappingOnes) {
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  size_t base = Define({{160, 400, 100, 250}, {20, 50, 5, 15}});
  model.Open(base);
  for (int i = 0; i < 40; ++i) {
    size_t w = graphics ? model.Define(pick(100, 300), pick(320, 520), pick(50, 150), pick(160, 240))
                           : model.Define(pick(10, 30), pick(35, 60), pick(0, 8), pick(9, 20));
    model.Open(w);
  }
  ASSERT_EQ(s.Shown(), model.Expected());
  model.Open(base);
  EXPECT_EQ(s.Shown(), model.Expected());
  EXPECT_EQ(model.OpenList(), model.StackTopFirst());
  model.Open(1);  // the lowest of the forty, under 39 and the base
  EXPECT_EQ(s.Shown(), model.Expected());
  for (size_t w : std::vector<size_t>{20, 0, 5, 40, 1, 33}) {
    model.Close(w);
    EXPECT_EQ(s.Shown(), model.Expected()) << "closing " << w;
  }
  while (!model.stack.empty()) model.Close(model.stack.back());
  EXPECT_EQ(s.Shown(), model.Expected());
}

// The cases the stack is made for, one by one.
TEST_P(Stack, RaisingLiftsOnlyTheOverlappingWindowAbove) {
  // a at the left; b overlaps a; c lies apart from a.
  const auto [a, b, c] = OpenAt(AtLeft, OverAtLeft, Place{{320, 479, 0, 99}, {40, 59, 0, 9}});
  model.Open(a);
  EXPECT_EQ(s.Shown(), model.Expected());
  EXPECT_EQ(model.OpenList(), (std::vector<size_t>{a, c, b}));
  EXPECT_EQ(G.CurrentWindow, model.refs[a]);
}

TEST_P(Stack, ClosingACoveredWindowKeepsTheWindowsAboveIntact) {
  const auto [a, b, c] = OpenAt(AtLeft, OverAtLeft, Place{{120, 300, 20, 60}, {15, 35, 2, 4}});
  model.Close(a);
  EXPECT_EQ(s.Shown(), model.Expected());
  EXPECT_EQ(G.CurrentWindow, model.refs[c]);
  // b's and c's saved backgrounds no longer hold a: closing them shows the
  // background alone.
  model.Close(b);
  EXPECT_EQ(s.Shown(), model.Expected());
  model.Close(c);
  EXPECT_EQ(s.Shown(), model.Expected());
  // a comes back as it was.
  model.Open(a);
  EXPECT_EQ(s.Shown(), model.Expected());
}

TEST_P(Stack, ClosingTheLastWindowSelectsScreenWindow) {
  const auto [a] = OpenAt(Place{{16, 100, 10, 50}, {2, 9, 3, 6}});
  EXPECT_EQ(G.CurrentWindow, model.refs[a]);
  model.Close(a);
  EXPECT_EQ(G.CurrentWindow, G.ScreenWindow);
  EXPECT_EQ(G.Win.X, 0);
  EXPECT_EQ(G.Win.Y, 0);
  EXPECT_EQ(G.Win.MaxX, G.MaxX);
  EXPECT_EQ(G.Win.MaxY, G.MaxY);
  EXPECT_EQ(s.Shown(), model.Expected());
}

TEST_P(Stack, OpeningTheTopmostWindowAgainChangesNothing) {
  const auto [a, b] = OpenAt(AtLeft, OverAtLeft);
  const std::vector<uint8_t> memory = s.m().memory;
  graf::OpenWindow(model.refs[b]);
  EXPECT_TRUE(s.m().memory == memory);
  EXPECT_EQ(G.CurrentWindow, model.refs[b]);
  EXPECT_EQ(model.OpenList(), (std::vector<size_t>{b, a}));
}

TEST_P(Stack, ReleasingWindowsGivesBackTheirMemoryAndClearsTheReference) {
  const uint32_t freeBefore = machine::MemAvail();
  const auto [a, b] = OpenAt(AtLeft, OverAtLeft);
  const size_t c = Define({{400, 500, 200, 250}, {50, 60, 20, 22}});
  model.Release(a);  // covered by b
  EXPECT_TRUE(model.refs[a].IsNil());
  EXPECT_EQ(s.Shown(), model.Expected());
  EXPECT_EQ(G.CurrentWindow, model.refs[b]);
  model.Release(c);  // defined, never shown
  model.Release(b);  // the topmost
  EXPECT_EQ(s.Shown(), model.Expected());
  EXPECT_EQ(G.CurrentWindow, G.ScreenWindow);
  EXPECT_EQ(machine::MemAvail(), freeBefore);
  EXPECT_TRUE(G.OpenList.IsNil());
  EXPECT_EQ(G.ClosedList, G.HelpWindow);  // only the help window is left
  graf::ReleaseWindow(model.refs[a]);     // Nil: nothing happens
  EXPECT_EQ(machine::MemAvail(), freeBefore);
}

// Edges: windows that touch at a row overlap; windows side by side do not.
TEST_P(Stack, WindowsTouchingAtAnEdgeOverlap) {
  const auto [a, b] = OpenAt(Place{{0, 63, 0, 40}, {0, 7, 0, 5}}, Place{{32, 95, 40, 80}, {4, 11, 5, 9}});
  model.Open(a);
  EXPECT_EQ(s.Shown(), model.Expected());
  model.Close(b);
  EXPECT_EQ(s.Shown(), model.Expected());
}

INSTANTIATE_TEST_SUITE_P(Modes, Stack, ::testing::Combine(::testing::Bool(), ::testing::Bool()), ModeName);

// In text mode the cells decide: on the small screen the text columns 70 to
// 79 lie beyond the 560 pixels, where the pixel rectangles are cut.
TEST(StackTextOverlap, CellsBeyondTheSmallScreensPixels) {
  Screen s(false, false);
  Model model(s);
  // a and b share columns 72 to 75 of rows 3 to 5, which start at pixel 576 and so lie past the
  // screen's 560 pixels. c begins at column 76 and row 10, clear of a both ways.
  size_t a = model.Define(60, 75, 0, 5);
  size_t b = model.Define(72, 79, 3, 8);  // no pixel on the small screen
  size_t c = model.Define(76, 79, 10, 12);
  EXPECT_TRUE(graf::RectsOverlap(model.refs[a], model.refs[b]));
  EXPECT_FALSE(graf::RectsOverlap(model.refs[a], model.refs[c]));
  model.Open(a);
  model.Open(b);
  model.Open(c);
  model.Open(a);
  EXPECT_EQ(s.Shown(), model.Expected());
  model.Close(b);
  EXPECT_EQ(s.Shown(), model.Expected());
  model.Close(a);
  model.Close(c);
  EXPECT_EQ(s.Shown(), model.Expected());
}

// ---- RectsOverlap on pixel rectangles (inclusive edges).

struct OverlapCase {
  const char* name;
  // The order is left, right, first row, last row for each window, the same as the arguments of
  // DefineWindow.
  int16_t ax1, ax2, ay1, ay2, bx1, bx2, by1, by2;
  bool overlap;
};
void PrintTo(const OverlapCase& t, std::ostream* os) { *os << t.name; }

// clang-format off
const OverlapCase overlapCases[] = {
    {"Same",              0, 15,  0, 10,   0, 15,  0, 10, true},
    {"TouchAtTopRow",     0, 15,  0, 10,   0, 15, 10, 20, true},
    {"OneRowApart",       0, 15,  0, 10,   0, 15, 11, 20, false},
    {"TwoRowsApart",      0, 15,  0, 10,   0, 15, 12, 20, false},
    {"SideBySide",        0, 15,  0, 10,  16, 31,  0, 10, false},
    {"SharedByte",        0, 20,  0, 10,  16, 31,  0, 10, true},
    {"CornerPixel",       0, 15,  0, 10,   8, 31, 10, 30, true},
    {"Inside",            0, 99,  0, 99,  40, 55, 40, 50, true},
    {"EqualLeftApartUp",  8, 15,  0,  5,   8, 15,  7, 10, false},
    {"FarApart",          0, 15,  0, 10, 400, 500, 200, 300, false},
};
// clang-format on

class Overlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(Overlap, BothWays) {
  const OverlapCase& t = GetParam();
  // Graphics mode is needed here, because in text mode RectsOverlap goes by cells rather than by
  // these pixels.
  Screen s(true);
  WindowRef a, b;
  graf::DefineWindow(a, t.ax1, t.ax2, t.ay1, t.ay2);
  graf::DefineWindow(b, t.bx1, t.bx2, t.by1, t.by2);
  EXPECT_EQ(graf::RectsOverlap(a, b), t.overlap);
  // The answer must not depend on which window is named first; the table lists each pair in one
  // order only.
  EXPECT_EQ(graf::RectsOverlap(b, a), t.overlap);
}

INSTANTIATE_TEST_SUITE_P(Rects, Overlap, ::testing::ValuesIn(overlapCases), testsupport::CaseName{});

// ---- Images.

struct ImageCase {
  const char* name;
  bool graphics, large;
  int16_t a1, a2, b1, b2;  // pixels (graphics) or cells (text)
  // In graphics mode the size is rows times (width div 8 + 1) plus 4: 160 pixels by 100 rows give
  // 100 x 21 + 4 = 2104. In text mode one row and one column are added: 10 by 3 cells give 4 x 11
  // x 2 + 4 = 92.
  uint16_t bytes;
};
void PrintTo(const ImageCase& t, std::ostream* os) { *os << t.name; }

// clang-format off
const ImageCase imageCases[] = {
    {"WholeLargeScreen",   true,  true,  0, 719, 0, 343, 31308},  // 344 x 91 + 4
    {"WholeSmallScreen",   true,  false, 0, 559, 0, 255, 18180},  // 256 x 71 + 4
    {"OneByte",            true,  true,  8,  15, 0,   0,     6},  // 1 x 2 + 4
    {"TitledWindow",       true,  true,  80, 239, 100, 199, 2104},// 100 x 21 + 4
    {"TextTenByThree",     false, true,  5,  14, 3,   5,    92},  // 4 x 11 x 2 + 4
    {"TextWholeScreen",    false, true,  0,  79, 0,  24,  4216},  // 26 x 81 x 2 + 4
};
// clang-format on

class Image : public ::testing::TestWithParam<ImageCase> {};

TEST_P(Image, SizeAndHeapBlock) {
  const ImageCase& t = GetParam();
  Screen s(t.graphics, t.large);
  WindowRef w;
  if (t.graphics)
    graf::DefineWindow(w, t.a1, t.a2, t.b1, t.b2);
  else
    graf::DefineTextWindow(w, t.a1, t.a2, t.b1, t.b2);
  // The size is known from the bounds alone, before the window has an image; opening must then
  // record the same number.
  EXPECT_EQ(graf::ImageBytes(w), t.bytes);
  graf::OpenWindow(w);
  EXPECT_EQ(Rec(w).ImageSize, t.bytes);
  EXPECT_TRUE(machine::IsHeapBlock(Rec(w).Image));
  graf::CloseWindow(w);
  // Without OptDropImage the closed window keeps its picture, so the size stays as well.
  EXPECT_EQ(Rec(w).ImageSize, t.bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Image, ::testing::ValuesIn(imageCases), testsupport::CaseName{});

// ---- Options and setters.

TEST(StackOptions, DropImageRedrawsTheFrameOnTheNextShowing) {
  Screen s(true);
  Model model(s);  // a background with pixels everywhere
  const std::vector<uint8_t> background = s.Frame();
  WindowRef w;
  graf::DefineWindow(w, 80, 239, 100, 199);
  graf::SetWindowTitle(w, "Test");
  graf::SetWindowOptions(w, graf::Opt(graf::OptFrame) | graf::Opt(graf::OptDropImage));
  graf::OpenWindow(w);
  const std::vector<uint8_t> framed = s.Frame();
  // Makes sure that the frame left a mark; otherwise the comparisons below could pass with nothing
  // drawn.
  EXPECT_NE(framed, background);
  // This text is in neither of the saved frames, so it must disappear with the dropped image.
  graf::WriteText(2, 2, "drawn");
  graf::CloseWindow(w);
  EXPECT_TRUE(Rec(w).Image.IsNil());
  EXPECT_EQ(Rec(w).ImageSize, 0);
  EXPECT_EQ(s.Frame(), background);
  graf::OpenWindow(w);
  EXPECT_EQ(s.Frame(), framed);  // cleared, frame and title drawn anew
  // The window's MaxY is 99, and the title bar and border take 13 off it.
  EXPECT_EQ(G.Win.MaxY, 86);     // the interior of the frame is current
}

TEST(StackOptions, WithoutDropImageThePictureComesBackAndNoFrameIsDrawn) {
  Screen s(true);
  Model model(s);
  WindowRef w;
  graf::DefineWindow(w, 80, 239, 100, 199);
  graf::SetWindowTitle(w, "Test");
  graf::SetWindowOptions(w, graf::Opt(graf::OptFrame));
  graf::OpenWindow(w);
  graf::WriteText(2, 2, "drawn");
  // Scribble over the title bar: a frame drawn again would cover it.
  s.Byte(12, 195) = 0x5A;
  // Includes the byte written over the title bar: byte column 12 and row 195 lie inside the bar,
  // which fills rows 190 to 199.
  const std::vector<uint8_t> picture = s.Frame();
  graf::CloseWindow(w);
  EXPECT_FALSE(Rec(w).Image.IsNil());
  graf::OpenWindow(w);
  EXPECT_EQ(s.Frame(), picture);
}

TEST(StackOptions, ColoursTakeEffectAtTheNextSelection) {
  Screen s(true);
  WindowRef a, b;
  graf::DefineWindow(a, 0, 159, 0, 99);
  graf::DefineWindow(b, 400, 559, 0, 99);
  graf::OpenWindow(a);
  graf::OpenWindow(b);
  // Brings a back to the top, so that it is current when its colours change.
  graf::OpenWindow(a);
  graf::SetWindowColours(a, 0, 255);
  // G.Win holds values taken over when the window was selected. The setter changes the record
  // only, so the two differ until the next selection.
  EXPECT_EQ(G.Win.Mode, 255);
  EXPECT_EQ(Rec(a).Mode, 0);
  EXPECT_EQ(Rec(a).Background, 255);
  graf::CloseWindow(b);  // selects the topmost: a, with its new colours
  EXPECT_EQ(G.Win.Mode, 0);
  EXPECT_EQ(G.Win.Background, 255);
}

TEST(StackOptions, ALongTitleStaysWholeInTheRecord) {
  Screen s(true);
  WindowRef w;
  graf::DefineWindow(w, 0, 159, 0, 99);
  std::string title;
  for (int i = 0; i < 90; ++i) title += static_cast<char>('A' + i % 26);
  graf::SetWindowTitle(w, title);
  EXPECT_EQ(Rec(w).Title.str(), title);
  graf::OpenWindow(w);
  // The current window's copy of the title holds at most 80 characters, while the record keeps up
  // to 100; the 90 used here fall between the two limits.
  EXPECT_EQ(G.Win.Title.str(), title.substr(0, 80));
  std::string longer = title + title;  // 180: cut to 100
  graf::SetWindowTitle(w, longer);
  EXPECT_EQ(Rec(w).Title.str(), longer.substr(0, 100));
}

TEST(StackOptions, AttributeEntriesAndWindowAttribute) {
  Screen s(false);
  // The entry is the first value plus 16 times the second: 15 + 16 x 1 = 0x1F.
  graf::SetAttrEntry(5, 0x0F, 0x01);
  EXPECT_EQ(G.AttrTable[5], 0x1F);
  graf::SetAttrEntry(6, 0x0F, 0x1F);  // (15 + 16 x 31) mod 256
  EXPECT_EQ(G.AttrTable[6], 0xFF);
  const auto table = G.AttrTable;
  // The table has entries 0 to 15. Numbers just outside at either end must be ignored without
  // touching a neighbouring entry.
  graf::SetAttrEntry(16, 1, 1);
  graf::SetAttrEntry(-1, 1, 1);
  EXPECT_EQ(G.AttrTable, table);
  WindowRef w;
  graf::DefineTextWindow(w, 0, 9, 0, 0);
  graf::SetWindowAttr(w, 5);
  EXPECT_EQ(Rec(w).AttrIndex, 5);
}

// ---- Display-mode switch with a window shown: the Image of the other mode
// is never put back nor overrun.

TEST(StackModes, AWindowShownInGraphicsClosedInTextLeavesTheTextScreen) {
  Screen s(true);
  WindowRef w;
  graf::DefineWindow(w, 80, 399, 40, 300);
  graf::OpenWindow(w);
  // 320 pixels by 261 rows take 261 x 41 + 4 = 10705 bytes, far from the size the same window
  // needs in text mode.
  const uint32_t graphicsSize = Rec(w).ImageSize;
  graf::EnterText();
  const std::vector<uint8_t> text = s.TextMem();
  // The window still holds an image in graphics layout here. Closing must replace it with one
  // sized for text mode and write nothing to the text screen.
  graf::CloseWindow(w);
  EXPECT_EQ(s.TextMem(), text);
  EXPECT_EQ(Rec(w).ImageSize, graf::ImageBytes(w));
  EXPECT_NE(Rec(w).ImageSize, graphicsSize);
  EXPECT_TRUE(machine::IsHeapBlock(Rec(w).Image));
  graf::OpenWindow(w);  // its text picture is what was there
  EXPECT_EQ(s.TextMem(), text);
  graf::ReleaseWindow(w);
  EXPECT_EQ(s.TextMem(), text);
}

// ---- Failures.

struct ErrorCase {
  const char* name;
  std::string_view message;
  bool graphics;
  // Runs after InitGraf and is expected not to return: graf must end the program from inside it.
  std::function<void()> body;
};
void PrintTo(const ErrorCase& t, std::ostream* os) { *os << t.name; }

const ErrorCase errorCases[] = {
    {"OpenNil", gw::Msg3, true, [] { WindowRef w; graf::OpenWindow(w); }},
    {"CloseNil", gw::Msg3, true, [] { WindowRef w; graf::CloseWindow(w); }},
    {"ColoursNil", gw::Msg3, true, [] { WindowRef w; graf::SetWindowColours(w, 0, 0); }},
    {"AttrNil", gw::Msg3, true, [] { WindowRef w; graf::SetWindowAttr(w, 1); }},
    {"TitleNil", gw::Msg3, true, [] { WindowRef w; graf::SetWindowTitle(w, "x"); }},
    {"OptionsNil", gw::Msg3, true, [] { WindowRef w; graf::SetWindowOptions(w, 1); }},
    {"TitleOfAReleasedWindow", gw::Msg3, true,
     [] {
       WindowRef w, copy;
       graf::DefineWindow(w, 0, 100, 0, 100);
       // ReleaseWindow sets only the reference it is given to Nil. The copy still points at the
       // released record, and the setter must refuse it as undefined.
       copy = w;
       graf::ReleaseWindow(w);
       graf::SetWindowTitle(copy, "stale");
     }},
    {"FrameInTextMode", gw::Msg4, false,
     [] {
       WindowRef w;
       graf::DefineTextWindow(w, 0, 10, 0, 5);
       graf::OpenWindow(w);
       graf::DrawGraphicsFrame();
     }},
    {"NoRoomForTheFirstImage", gw::Msg8, true,
     [] {
       WindowRef w;
       graf::DefineWindow(w, 0, 159, 0, 99);  // 100 x 21 + 4 = 2104 bytes
       // Leaves a block as large as the image itself, and opening must still stop: a block of
       // exactly the needed size does not count as enough.
       gw::LeaveLargestFree(2104);
       graf::OpenWindow(w);
     }},
    {"NoRoomForTheExchange", gw::Msg8, true,
     [] {
       WindowRef w;
       graf::DefineWindow(w, 0, 159, 0, 99);
       graf::OpenWindow(w);
       // The window is already shown, so its first image exists. Closing needs a second block of
       // the same size for the exchange, and it is this one that fails.
       gw::LeaveLargestFree(2104);
       graf::CloseWindow(w);
     }},
    {"NoRoomForARecord", gw::Msg8, true,
     [] {
       WindowRef w;
       // One record would just fit, yet the stop is expected, as with the images above.
       gw::LeaveLargestFree(sizeof(graf::WindowRec));
       graf::DefineWindow(w, 0, 159, 0, 99);
     }},
};

class StackError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StackError, StopsWithItsMessage) {
  const ErrorCase& t = GetParam();
  testsupport::Rig rig;
  bool returned = false;
  auto r = rig.Run([&] {
    // Initialisation happens inside Run, because an error ends the simulated program and Run is
    // what catches that end.
    graf::InitGraf();
    if (t.graphics) graf::EnterGraphics();
    t.body();
    // Reached only when the body comes back, so a call that wrongly succeeds is told apart from a
    // stop; both may end with status 0.
    returned = true;
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(returned);
  // The message is looked for on the text screen in the graphics cases too, so graf must have gone
  // back to text mode before writing it.
  EXPECT_TRUE(gw::ShowsGrafError(rig, t.message));
}

INSTANTIATE_TEST_SUITE_P(Failures, StackError, ::testing::ValuesIn(errorCases), testsupport::CaseName{});

TEST(StackErrorFree, ReleasingNilAndOpeningScreenWindowAreHarmless) {
  testsupport::Rig rig;
  bool returned = false;
  auto r = rig.Run([&] {
    graf::InitGraf();
    WindowRef w;
    graf::ReleaseWindow(w);
    graf::OpenWindow(G.ScreenWindow);  // in neither list: selected, not pushed
    graf::CloseWindow(G.ScreenWindow);
    graf::ReleaseWindow(G.ScreenWindow);
    // The flag also carries the state after the calls: no open window, and ScreenWindow current
    // and not released. It stays false if one of the calls stops the program.
    returned = G.OpenList.IsNil() && G.CurrentWindow == G.ScreenWindow && !G.ScreenWindow.IsNil();
  });
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(returned);
}

// A window that does not overlap the raised one is not lifted: with memory
// for the small windows' exchanges but not for the large one's, raising
// succeeds only because the large window stays where it is.
TEST(StackLifting, AWindowApartFromTheRaisedOneIsNotExchanged) {
  testsupport::Rig rig;
  bool raised = false;
  auto r = rig.Run([&] {
    graf::InitGraf();
    graf::EnterGraphics();
    WindowRef a, b, c;
    graf::DefineWindow(a, 0, 79, 0, 49);        // 50 x 11 + 4 = 554
    graf::DefineWindow(b, 40, 119, 20, 69);     // 50 x 11 + 4 = 554
    graf::DefineWindow(c, 320, 719, 0, 343);    // 344 x 51 + 4 = 17 548
    graf::OpenWindow(a);
    graf::OpenWindow(b);
    graf::OpenWindow(c);
    // 1000 bytes are enough for an exchange of a or b at 554 bytes each, but not for c at 17548.
    gw::LeaveLargestFree(1000);
    graf::OpenWindow(a);
    // The order a, c, b shows that a was raised past both others, though only b overlaps it.
    raised = G.OpenList == a && Rec(a).Link == c && Rec(c).Link == b;
  });
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(raised);
  EXPECT_FALSE(gw::ShowsGrafError(rig, gw::Msg8));
}

}  // namespace
