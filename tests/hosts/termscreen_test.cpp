// The terminal's picture of the frame buffer: what changed, the braille of
// it, the view that follows it, the overview's share of dots, the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "hosts/terminal/termscreen.h"
#include "tests/support/framelayout.h"

namespace {

constexpr uint8_t Dot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// The braille dots of cell (col, row) read pixel by pixel through the machine.
uint8_t DotsOf(const machine::Machine& m, int col, int row) {
  int h = machine::ScreenHeight(m);
  uint8_t dots = 0;
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      if (row * 4 + dy < h && machine::FramePixel(m, col * 2 + dx, h - 1 - (row * 4 + dy))) dots |= Dot[dy][dx];
  return dots;
}

// Flips pixel x of row `top` (counted from the top) in the frame buffer's own layout.
void Flip(machine::Machine& m, int x, int top) {
  const testsupport::FrameLayout lay = testsupport::FrameLayoutOf(m);
  m.memory[lay.base + lay.OffsetFromTop(x, top)] ^= testsupport::FrameLayout::Bit(x);
}

struct Change {
  std::vector<std::pair<int, int>> pixels;  // (x, row from the top)
};

TEST(TerminalScreen, ReadFrameFindsWhatChangedAndItsBraille) {
  for (bool large : {true, false}) {
    machine::Machine m;
    machine::Config c;
    c.largeScreen = large;
    machine::Reset(m, c);
    const int w = machine::ScreenWidth(m), h = machine::ScreenHeight(m);
    hosts::FrameCopy f;
    hosts::Box all = hosts::ReadFrame(m, f);
    EXPECT_EQ(all.x1, w);
    EXPECT_EQ(all.y1, h);
    std::mt19937 rng(large ? 1 : 2);
    std::vector<Change> changes = {
        {{{0, 0}}}, {{{7, 1}}}, {{{8, 2}}}, {{{15, 3}}}, {{{16, h - 1}}}, {{{w - 1, h - 1}}},
        {{{5, 10}, {40, 9}}},               // two strips
        {{{w - 17, 100}, {w - 16, 101}}},   // across a strip's edge
    };
    for (int i = 0; i < 20; ++i) {
      Change r;
      int n = 1 + static_cast<int>(rng() % 6);
      for (int k = 0; k < n; ++k)
        r.pixels.emplace_back(static_cast<int>(rng() % static_cast<unsigned>(w)), static_cast<int>(rng() % static_cast<unsigned>(h)));
      changes.push_back(r);
    }
    for (const Change& ch : changes) {
      int x0 = w, y0 = h, x1 = -1, y1 = -1;
      for (auto [x, y] : ch.pixels) Flip(m, x, y);
      // Pixels flipped twice are not changed.
      std::vector<std::pair<int, int>> odd;
      for (auto p : ch.pixels)
        if (std::count(ch.pixels.begin(), ch.pixels.end(), p) % 2) odd.push_back(p);
      for (auto [x, y] : odd) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
      }
      hosts::Box got = hosts::ReadFrame(m, f);
      if (odd.empty()) {
        EXPECT_TRUE(got.Empty());
      } else {
        EXPECT_EQ(got.x0, x0);
        EXPECT_EQ(got.y0, y0);
        EXPECT_EQ(got.x1, x1);
        EXPECT_EQ(got.y1, y1);
      }
      EXPECT_TRUE(hosts::ReadFrame(m, f).Empty());  // read already
    }
    // The braille kept up to date bit for bit.
    int wrong = 0;
    for (int row = 0; row < hosts::BrailleRows(h); ++row)
      for (int col = 0; col < hosts::BrailleCols(w); ++col)
        wrong += f.dots[static_cast<std::size_t>(row * hosts::BrailleCols(w) + col)] != DotsOf(m, col, row);
    EXPECT_EQ(wrong, 0) << (large ? "large" : "small");
  }
}

TEST(TerminalScreen, TheViewMovesAsLittleAsItCan) {
  const hosts::Layout view{false, 80, 23};
  struct Case {
    hosts::Origin from;
    hosts::Box focus;
    int col, row;
  };
  const Case cases[] = {
      {{0, 0}, {10, 5, 20, 8}, 0, 0},          // inside already: stays
      {{0, 0}, {100, 40, 110, 42}, 30, 19},    // to the right and below: its far edges at the view's
      {{200, 50}, {10, 5, 20, 8}, 10, 5},      // to the left and above: its near edges
      {{0, 0}, {50, 0, 150, 10}, 50, 0},       // wider than the view: the view inside it, from its left
      {{120, 0}, {50, 0, 150, 10}, 70, 0},     // from the right: as little as it can
      {{60, 0}, {50, 0, 150, 10}, 60, 0},      // inside it already: stays
      {{0, 0}, {340, 80, 360, 86}, 280, 63},   // at the screen's corner
      {{300, 70}, {0, 0, 0, 0}, 280, 63},      // nothing: kept on the screen
  };
  for (const Case& c : cases) {
    hosts::Origin o = hosts::Follow(c.from, c.focus, view, 360, 86);
    EXPECT_EQ(o.col, c.col) << c.focus.x0 << " from " << c.from.col;
    EXPECT_EQ(o.row, c.row) << c.focus.y0 << " from " << c.from.row;
  }
  hosts::Layout fits = hosts::PlanLayout(360, 86, 360, 86);
  EXPECT_TRUE(fits.fits);
  hosts::Layout tall = hosts::PlanLayout(360, 86, 400, 50);
  EXPECT_FALSE(tall.fits);
  EXPECT_EQ(tall.viewCols, 360);
  EXPECT_EQ(tall.viewRows, 49);
}

TEST(TerminalScreen, OverviewSpansShareEveryPixelOnce) {
  for (int pixels : {720, 344, 560, 256})
    for (int dots : {1, 40, 89, 90, 91, 160, 236, 300, 400, 719, 720, 1000}) {
      auto spans = hosts::OverviewSpans(pixels, dots);
      ASSERT_FALSE(spans.empty());
      EXPECT_LE(static_cast<int>(spans.size()), dots);
      int at = 0;
      for (const auto& s : spans) {
        EXPECT_EQ(s.lo, at) << pixels << " into " << dots;
        EXPECT_GT(s.hi, s.lo);
        EXPECT_EQ(s.cell, s.lo / 8);
        at = s.hi;
      }
      EXPECT_EQ(at, pixels) << pixels << " into " << dots;
      // With two dots or more a cell, its last pixel has a dot of its own.
      if (dots >= 2 * (pixels / 8))
        for (const auto& s : spans) {
          if (s.hi % 8 == 0) {
            EXPECT_EQ(s.lo, s.hi - 1) << pixels << " into " << dots;
          }
        }
    }
}

TEST(TerminalScreen, TheStatusLineFitsItsRow) {
  hosts::StatusInfo info;
  info.width = 720;
  info.height = 344;
  info.firstCol = 180;
  info.lastCol = 539;
  info.firstRow = 0;
  info.lastRow = 91;
  info.fitCols = 360;
  info.fitRows = 86;
  info.bell = "10:04:31";
  auto width = [](const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  for (int cols = 0; cols <= 260; ++cols) {
    std::string t = hosts::StatusText(info, cols);
    EXPECT_LE(width(t), static_cast<std::size_t>(cols)) << t;
    if (cols >= 80) {
      EXPECT_NE(t.find("180\u2013539"), std::string::npos) << t;
      EXPECT_NE(t.find("bell 10:04:31"), std::string::npos) << t;
      EXPECT_NE(t.find("F11"), std::string::npos) << t;
      EXPECT_NE(t.find("360"), std::string::npos) << t;
    }
  }
  EXPECT_NE(hosts::StatusText(info, 200).find("columns 180\u2013539 of 720"), std::string::npos);
}

}  // namespace

namespace {

// What FirstDrawn gives, worked out pixel by pixel from the screens before
// and after: the first pixel set by the change (clear before) within the
// box, as a page is read; then the bounds of the set pixels in the area of
// width x height from the row of that pixel, centred on it as far as the box
// allows.
hosts::Box FirstDrawnByPixels(const std::vector<std::vector<bool>>& before, const std::vector<std::vector<bool>>& after,
                              hosts::Box within, int width, int height) {
  const int h = static_cast<int>(after.size()), w = static_cast<int>(after[0].size());
  const int x0 = std::max(within.x0, 0), x1 = std::min(within.x1, w);
  const int y0 = std::max(within.y0, 0), y1 = std::min(within.y1, h);
  auto drawn = [&](int x, int y) { return after[y][x] && !before[y][x]; };
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (!drawn(x, y)) continue;
      const int left = std::max(x0, x - width / 2), right = std::min(x1, left + width);
      const int bottom = std::min(y1, y + height);
      hosts::Box box;
      for (int yy = y; yy < bottom; ++yy)
        for (int xx = left; xx < right; ++xx)
          if (drawn(xx, yy)) box = hosts::Union(box, hosts::Box{xx, yy, xx + 1, yy + 1});
      return box;
    }
  return {};
}

std::vector<std::vector<bool>> Pixels(const hosts::FrameCopy& f) {
  std::vector<std::vector<bool>> p(static_cast<std::size_t>(f.height), std::vector<bool>(static_cast<std::size_t>(f.width)));
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) p[y][x] = hosts::CopyPixel(f, x, y);
  return p;
}

}  // namespace

TEST(TerminalScreen, FirstDrawnIsTheFirstPixelSetAndWhatWasDrawnAroundIt) {
  machine::Machine m;
  machine::Reset(m, machine::Config{});
  const int w = machine::ScreenWidth(m), h = machine::ScreenHeight(m);
  hosts::FrameCopy f;
  hosts::ReadFrame(m, f);
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    const auto before = Pixels(f);
    // Pixels set and cleared in a few runs, some across bytes and strips.
    const int runs = 1 + static_cast<int>(rng() % 5);
    for (int r = 0; r < runs; ++r) {
      const int y = static_cast<int>(rng() % static_cast<unsigned>(h));
      const int x = static_cast<int>(rng() % static_cast<unsigned>(w));
      const int len = 1 + static_cast<int>(rng() % 40);
      for (int k = 0; k < len && x + k < w; ++k)
        if (rng() % 3) Flip(m, x + k, y);
    }
    hosts::ReadFrame(m, f);
    const auto after = Pixels(f);
    for (int trial = 0; trial < 8; ++trial) {
      const int bx0 = static_cast<int>(rng() % static_cast<unsigned>(w)) - 20;
      const int by0 = static_cast<int>(rng() % static_cast<unsigned>(h)) - 20;
      const hosts::Box within{bx0, by0, bx0 + 1 + static_cast<int>(rng() % 500), by0 + 1 + static_cast<int>(rng() % 300)};
      const int vw = 1 + static_cast<int>(rng() % 200), vh = 1 + static_cast<int>(rng() % 120);
      const hosts::Box want = FirstDrawnByPixels(before, after, within, vw, vh);
      const hosts::Box got = hosts::FirstDrawn(f, within, vw, vh);
      ASSERT_EQ(got.Empty(), want.Empty()) << "round " << round << " trial " << trial;
      if (!want.Empty()) {
        EXPECT_EQ(got.x0, want.x0) << "round " << round << " trial " << trial;
        EXPECT_EQ(got.y0, want.y0) << "round " << round << " trial " << trial;
        EXPECT_EQ(got.x1, want.x1) << "round " << round << " trial " << trial;
        EXPECT_EQ(got.y1, want.y1) << "round " << round << " trial " << trial;
      }
    }
  }
}
