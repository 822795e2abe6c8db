#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graf/display.h"
#include "graf/primitives.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "tests/graf_core/core.h"
#include "tests/support/casename.h"

namespace {

using graf::G;
using grafcore::ChangedOutside;
using grafcore::Display;
using Point = std::pair<int, int>;

// Scans the screen at the size the machine reports, so it works for both screen sizes. The result
// is a set: the order of drawing and points plotted twice make no difference to a comparison.
std::set<Point> SetPixels(const Display& d) {
  std::set<Point> s;
  for (int y = 0; y < machine::ScreenHeight(d.rig.m); ++y)
    for (int x = 0; x < machine::ScreenWidth(d.rig.m); ++x)
      if (d.rig.Pixel(x, y)) s.insert({x, y});
  return s;
}

// ---- Lines.

struct LineCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  // Listed from the first end to the second, though the test compares them as a set. Direction
  // still matters where a line passes exactly between two pixels: at x = 2 Shallow has y = 0.5 and
  // takes 1, while ShallowBack takes 0, so a tie goes towards the second end.
  std::vector<Point> points;
};

// clang-format off
const LineCase lineCases[] = {
    {"SinglePoint", 5, 5, 5, 5, {{5, 5}}},
    {"Diagonal",    0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"Shallow",     0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
    {"ShallowBack", 4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
    {"Steep",       0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
    {"Leftwards",   3, 0, 0, 0, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
    {"Vertical",    7, 9, 7, 6, {{7, 9}, {7, 8}, {7, 7}, {7, 6}}},
    {"OffTheCorner", -3, -3, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
    {"PastTheTop",  719, 341, 719, 346, {{719, 341}, {719, 342}, {719, 343}}},
};
// clang-format on

class Line : public ::testing::TestWithParam<LineCase> {};

TEST_P(Line, PlotsExactlyItsPoints) {
  const LineCase& t = GetParam();
  Display d;
  std::vector<uint8_t> before = d.m().memory;
  graf::DrawLine(t.x1, t.y1, t.x2, t.y2);
  EXPECT_EQ(SetPixels(d), std::set<Point>(t.points.begin(), t.points.end()));
  // SetPixels sees only what is on the screen. This catches a point of OffTheCorner or PastTheTop
  // that was clipped wrongly and landed elsewhere in memory.
  EXPECT_EQ(ChangedOutside(before, d.m(), [&](uint32_t a) { return d.IsScreenByte(a); }), 0u);
}

INSTANTIATE_TEST_SUITE_P(Primitives, Line, ::testing::ValuesIn(lineCases), testsupport::CaseName{});

// The pattern turns one bit per point from the first end, so it shows the
// order in which the points come: 0x5555 draws the 1st and 3rd of four.
TEST(Lines, PatternRunsFromTheFirstEnd) {
  Display d;
  G.LinePattern = 0x5555;
  // The points come as x = 3, 2, 1, 0, so the 1st and 3rd are 3 and 1. Had the drawing started
  // from the smaller x, the pixels would be 0 and 2.
  graf::DrawLine(3, 0, 0, 0);
  EXPECT_EQ(SetPixels(d), (std::set<Point>{{3, 0}, {1, 0}}));
  G.LinePattern = 0xFFFF;
  graf::DrawLine(0, 5, 10, 5);
  // A set bit skips its point, so the second line adds nothing and the two pixels of the first
  // line are still the only ones.
  EXPECT_EQ(SetPixels(d).size(), 2u) << "a pattern of 1 bits draws nothing";
}

TEST(Lines, ModesSetClearAndComplement) {
  Display d;
  graf::DrawLine(0, 0, 9, 0);
  // Mode 0 clears: of the pixels 0..9 drawn above, 0..4 go and 5..9 stay.
  G.Win.Mode = 0;
  graf::DrawLine(0, 0, 4, 0);
  EXPECT_EQ(SetPixels(d).size(), 5u);
  // Mode 1 complements: over 3..6 the clear pixels 3 and 4 become set and the set pixels 5 and 6
  // become clear, which leaves 3, 4, 7, 8 and 9.
  G.Win.Mode = 1;
  graf::DrawLine(3, 0, 6, 0);
  EXPECT_EQ(SetPixels(d), (std::set<Point>{{3, 0}, {4, 0}, {7, 0}, {8, 0}, {9, 0}}));
  G.Win.Mode = 0x0100 | 255;  // only the low byte counts
  graf::PlotPixel(20, 0);
  EXPECT_TRUE(d.rig.Pixel(20, 0));
}

// ---- Rectangles.

void SetWindow(int16_t x, int16_t y, int16_t maxX, int16_t maxY) {
  G.Win.X = x;
  G.Win.Y = y;
  // MaxX and MaxY are the last pixel counted from the window's own corner, not screen positions: X
  // = 16 with MaxX = 19 spans the screen columns 16..35.
  G.Win.MaxX = maxX;
  G.Win.MaxY = maxY;
}

// Each corner belongs to two sides and is therefore inverted twice, which brings back what was
// there: the corner set beforehand stays set and the other three stay clear. Each side is 11
// pixels long and keeps 9 between its corners, so 4 * 9 pixels plus the one corner are set.
TEST(Rectangles, ComplementKeepsTheCornersAndInvertsTheSides) {
  Display d;
  SetWindow(16, 8, 19, 19);
  graf::PlotPixel(16, 8);  // the lower-left corner, set beforehand
  G.Win.Mode = 1;
  graf::DrawRectangle(0, 0, 10, 10);
  EXPECT_TRUE(d.rig.Pixel(16, 8));
  EXPECT_FALSE(d.rig.Pixel(26, 8));
  EXPECT_FALSE(d.rig.Pixel(26, 18));
  EXPECT_FALSE(d.rig.Pixel(16, 18));
  for (Point p : {Point{20, 8}, Point{26, 12}, Point{20, 18}, Point{16, 12}})
    EXPECT_TRUE(d.rig.Pixel(p.first, p.second)) << p.first << "," << p.second;
  EXPECT_EQ(SetPixels(d).size(), 4u * 9u + 1u);
}

struct RectCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  // A side is dropped when its own coordinate lies outside the window; it is not moved to the
  // window's edge. The sides that remain are shortened to fit.
  bool left, bottom, right, top;  // the sides that remain
  // Relative to the window and in ascending order, also for Swapped. Where no side remains the
  // values have no effect.
  int16_t l, b, r, t;             // the rectangle after clipping
};

// clang-format off
const RectCase rectCases[] = {
    {"Inside",        2,  3, 10, 12, true,  true,  true,  true,  2, 3, 10, 12},
    {"LeftOut",      -5,  0, 10, 10, false, true,  true,  true,  0, 0, 10, 10},
    {"BottomOut",     2, -1, 10, 10, true,  false, true,  true,  2, 0, 10, 10},
    {"RightTopOut",   5,  5, 30, 25, true,  true,  false, false, 5, 5, 19, 19},
    {"AllOut",       -1, -1, 20, 20, false, false, false, false, 0, 0, 19, 19},
    {"Swapped",      10, 12,  2,  3, true,  true,  true,  true,  2, 3, 10, 12},
    {"BeyondRight",  25,  0, 30,  5, false, false, false, false, 0, 0, 0, 0},
    {"BelowLeft",   -10,  0, -2,  5, false, false, false, false, 0, 0, 0, 0},
};
// clang-format on

class Rectangle : public ::testing::TestWithParam<RectCase> {};

TEST_P(Rectangle, DrawsTheSidesThatStayInTheWindow) {
  const RectCase& t = GetParam();
  Display d;
  SetWindow(16, 8, 19, 19);
  std::vector<uint8_t> before = d.m().memory;
  graf::DrawRectangle(t.x1, t.y1, t.x2, t.y2);
  std::set<Point> want;
  const int X = 16, Y = 8;
  // For RightTopOut the rectangle is cut to 5..19 both ways. The bottom side covers the screen
  // columns 21..35 in row 13, the left side the rows 13..27 in column 21, and the right and top
  // sides are missing.
  for (int x = t.l; x <= t.r; ++x) {
    if (t.bottom) want.insert({X + x, Y + t.b});
    if (t.top) want.insert({X + x, Y + t.t});
  }
  for (int y = t.b; y <= t.t; ++y) {
    if (t.left) want.insert({X + t.l, Y + y});
    if (t.right) want.insert({X + t.r, Y + y});
  }
  EXPECT_EQ(SetPixels(d), want);
  EXPECT_EQ(ChangedOutside(before, d.m(), [&](uint32_t a) { return d.IsScreenByte(a); }), 0u);
}

INSTANTIATE_TEST_SUITE_P(Primitives, Rectangle, ::testing::ValuesIn(rectCases), testsupport::CaseName{});

// Above or below the window the clipping leaves the bottom edge above the top
// one; the remaining sides are drawn between them all the same, out of the
// window (and off the screen, nowhere).
TEST(Rectangles, AboveOrBelowTheWindowTheRemainingSidesAreDrawn) {
  struct Case {
    const char* name;
    int16_t winY, x1, y1, x2, y2;
    // Screen pixels: rows of x1..x2 and columns of x1 and x2 over y0..y1.
    std::vector<int> rows;
    // Screen rows between which both vertical sides are expected, the smaller first because they
    // bound an ascending loop. Rows off the screen are left out: in BelowTheScreen the sides run
    // from row 8 down to -4, of which 0..8 can be seen.
    int colFrom, colTo;
  };
  const Case cases[] = {
      // y1 25 > MaxY 19: the bottom side at 25, the top dropped, both
      // vertical sides from 19 up to 25 (window at y 8).
      {"Above", 8, 2, 25, 5, 30, {33}, 27, 33},
      // y2 -3 < 0: the bottom dropped, the top side at -3, the vertical
      // sides from 0 down to -3.
      {"Below", 8, 2, -10, 5, -3, {5}, 5, 8},
      // The same reaching off the screen: what lies below row 0 goes nowhere.
      {"BelowTheScreen", 8, 2, -20, 5, -12, {}, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display d;
    SetWindow(16, c.winY, 19, 19);
    std::vector<uint8_t> before = d.m().memory;
    graf::DrawRectangle(c.x1, c.y1, c.x2, c.y2);
    std::set<Point> want;
    // The horizontal side is not clipped in height here, only moved by the window's corner: in
    // Above, y = 25 becomes row 8 + 25 = 33, running over the columns 18..21.
    for (int y : c.rows)
      for (int x = 16 + c.x1; x <= 16 + c.x2; ++x) want.insert({x, y});
    for (int y = c.colFrom; y <= c.colTo; ++y) {
      want.insert({16 + c.x1, y});
      want.insert({16 + c.x2, y});
    }
    EXPECT_EQ(SetPixels(d), want);
    EXPECT_EQ(ChangedOutside(before, d.m(), [&](uint32_t a) { return d.IsScreenByte(a); }), 0u);
  }
}

// ---- Byte fills and row copies.

struct WidthCase {
  int16_t w;
  int bytes;
};

class FillWidth : public ::testing::TestWithParam<WidthCase> {};

// w is the width less one; a row gets (w + 7) div 8 bytes, which covers every
// width that is a whole number of bytes.
TEST_P(FillWidth, WholeBytesPerRow) {
  const WidthCase& t = GetParam();
  Display d;
  // The third argument is the last pixel column, which equals the width less one because the block
  // starts at 0. With w = 9 the division gives 16 / 8 = 2 bytes, so 16 pixels are filled for 10
  // asked; with w = 8 it gives 15 / 8 = 1, so the ninth pixel stays clear.
  graf::FillBlock(0, 10, t.w, 12, 0xFF);
  std::set<Point> want;
  for (int y = 10; y <= 12; ++y)
    for (int x = 0; x < 8 * t.bytes; ++x) want.insert({x, y});
  EXPECT_EQ(SetPixels(d), want);
}

INSTANTIATE_TEST_SUITE_P(Primitives, FillWidth,
                         ::testing::Values(WidthCase{719, 90}, WidthCase{15, 2}, WidthCase{9, 2},
                                           WidthCase{8, 1}, WidthCase{7, 1}, WidthCase{0, 0},
                                           WidthCase{-1, 0}),
                         [](const auto& p) {
                           // Adding 1 also keeps the name valid for w = -1, which becomes
                           // W0Pixels; a minus sign is not allowed in a gtest name.
                           return "W" + std::to_string(p.param.w + 1) + "Pixels";
                         });

TEST(Fills, BlockOfNoRowsAndByteValues) {
  Display d;
  graf::FillBlock(0, 12, 100, 10, 0xFF);
  EXPECT_TRUE(SetPixels(d).empty()) << "y1 above y2 fills nothing";
  // The width less one is 15 - 3 = 12, and (12 + 7) / 8 gives 2 bytes. 0xA5 has four bits set,
  // hence 8 pixels in all.
  graf::FillBlock(3, 0, 15, 0, 0xA5);  // from the byte of pixel 3: pixels 0..15
  EXPECT_EQ(d.FrameAt(G.ColumnOffsets[0] + G.RowOffsets[0]), 0xA5);
  // ColumnOffsets is indexed by pixel column, so entry 8 leads to the second byte of the row.
  EXPECT_EQ(d.FrameAt(G.ColumnOffsets[8] + G.RowOffsets[0]), 0xA5);
  EXPECT_EQ(SetPixels(d).size(), 8u);
}

struct RowCase {
  const char* name;
  // The row starts at the byte that holds pixel x, rounded down also below zero: -12 lies in byte
  // -2, so four bytes cover -2..1 and two of them, 16 pixels, are on the screen.
  int16_t x, y;
  // Counted in bytes, over the full 16-bit range: WholeRowFromFar starts at byte -4096 and runs
  // 65535 bytes, so its end does not fit in 16 bits and must not wrap.
  uint16_t count;
  size_t large, small;  // pixels set by FillRow with 0xFF on each screen
};

// clang-format off
const RowCase rowCases[] = {
    {"LeftEdge",         -12,   0,     4,  16,  16},
    {"RightEdge",        712,   0,     3,   8,   0},
    {"SmallRightEdge",   552,   0,     3,  24,   8},
    {"BelowScreen",        0,  -1,    10,   0,   0},
    {"AboveScreen",        0, 344,    10,   0,   0},
    {"SmallAbove",         0, 256,    10,  80,   0},
    {"WholeRowFromFar", -32768, 5, 65535, 720, 560},
    {"FarRight",       32767,   0, 65535,   0,   0},
    {"NoBytes",            0,   0,     0,   0,   0},
};
// clang-format on

class Row : public ::testing::TestWithParam<RowCase> {};

// What falls off the screen is dropped; nothing outside the frame buffer's
// screen bytes changes, not even the unused tail of a strip.
TEST_P(Row, FillStaysOnTheScreen) {
  const RowCase& t = GetParam();
  for (bool large : {true, false}) {
    Display d(machine::Config{.largeScreen = large});
    std::vector<uint8_t> before = d.m().memory;
    graf::FillRow(t.x, t.y, t.count, 0xFF);
    const size_t want = large ? t.large : t.small;
    EXPECT_EQ(SetPixels(d).size(), want) << (large ? "large" : "small");
    EXPECT_EQ(ChangedOutside(before, d.m(), [&](uint32_t a) { return d.IsScreenByte(a); }), 0u);

    // Reading the same bytes back: those on the screen, and 0 for the rest.
    std::vector<uint8_t> got(t.count, 0x77);
    // The buffer was filled with 0x77, a value that neither the screen nor the off-screen rule can
    // give, so any byte that ReadRow leaves unwritten fails the check below.
    graf::ReadRow(t.x, t.y, t.count, got.data());
    size_t full = 0;
    for (uint8_t b : got) {
      EXPECT_TRUE(b == 0 || b == 0xFF);
      full += b == 0xFF ? 1 : 0;
    }
    // Each 0xFF byte stands for 8 pixels, so the bytes read back must account for exactly the
    // pixels that were filled.
    EXPECT_EQ(8 * full, want);
  }
}

INSTANTIATE_TEST_SUITE_P(Primitives, Row, ::testing::ValuesIn(rowCases), testsupport::CaseName{});

TEST(Fills, HugeBlockCoversTheScreenAndNoMore) {
  Display d;
  std::vector<uint8_t> before = d.m().memory;
  // From -100 to 32767 is a distance of 32867, more than a signed 16-bit number holds. The size
  // has to be worked out without wrapping for the block to cover the screen.
  graf::FillBlock(-100, -100, 32767, 32767, 0xFF);
  EXPECT_EQ(SetPixels(d).size(), 720u * 344u);
  EXPECT_EQ(ChangedOutside(before, d.m(), [&](uint32_t a) { return d.IsScreenByte(a); }), 0u);
}

TEST(Rows, WriteAndReadAlongTheRowAcrossStrips) {
  Display d;
  const std::array<uint8_t, 3> src{0x81, 0x42, 0x24};
  graf::WriteRow(0, 7, 3, src.data());
  // 0x81 sets the outer pixels of the first byte, 0 and 7; 0x42 gives 8 + 1 and 8 + 6; 0x24 gives
  // 16 + 2 and 16 + 5.
  EXPECT_EQ(SetPixels(d), (std::set<Point>{{0, 7}, {7, 7}, {9, 7}, {14, 7}, {18, 7}, {21, 7}}));

  std::array<uint8_t, 3> back{};
  graf::ReadRow(0, 7, 3, back.data());
  EXPECT_EQ(back, src);
  graf::ReadRow(-8, 7, 3, back.data());
  EXPECT_EQ(back, (std::array<uint8_t, 3>{0, 0x81, 0x42})) << "the byte left of the screen reads 0";

  // Written from left of the screen: the first byte is dropped.
  graf::WriteRow(-8, 20, 3, src.data());
  // Dropping the first source byte does not shift the others: 0x42 still belongs to x = 0 and 0x24
  // to x = 8.
  EXPECT_EQ(d.FrameAt(G.ColumnOffsets[0] + G.RowOffsets[20]), 0x42);
  EXPECT_EQ(d.FrameAt(G.ColumnOffsets[8] + G.RowOffsets[20]), 0x24);
}

// ---- Saved areas.

struct Image {
  machine::FarPtr p;
  uint16_t size;
  // The block is larger than the image by guard bytes holding 0xEE, the first of them at offset
  // bytes. A test passes the exact size it expects, then checks that this byte is unchanged after
  // saving.
  Image(uint16_t bytes, uint16_t guard = 8) : size(static_cast<uint16_t>(bytes + guard)) {
    p = machine::GetMem(size);
    for (uint16_t i = bytes; i < size; ++i) machine::Poke(p + i, 0xEE);
  }
  uint16_t Word(uint16_t at) const { return machine::PeekW(p + at); }
  uint8_t Byte(uint16_t at) const { return machine::Peek(p + at); }
};

// The area is 32 by 4 pixels, given as 31 and 3, which makes 4 bytes in each of 4 rows behind a
// 4-byte header. The header's first word is the bytes per row, the second the height less one.
TEST(GraphicsAreas, SaveAndRestoreRoundTrip) {
  Display d;
  for (int16_t y = 10; y <= 13; ++y) graf::DrawLine(16, y, static_cast<int16_t>(16 + 2 * y), y);
  Image img(4 + 4 * 4);
  graf::SaveGraphicsArea(img.p, 16, 10, 31, 3);
  std::vector<uint8_t> picture = d.m().memory;

  EXPECT_EQ(img.Word(0), 4);
  EXPECT_EQ(img.Word(2), 3);
  EXPECT_EQ(img.Byte(20), 0xEE) << "nothing past the image";
  uint8_t row[4];
  graf::ReadRow(16, 11, 4, row);
  // The image's rows follow each other without gaps, so screen row 11, the second one saved,
  // starts at offset 4 + 4 = 8.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(img.Byte(static_cast<uint16_t>(8 + i)), row[i]);

  graf::FillBlock(0, 0, 719, 343, 0);
  graf::RestoreGraphicsArea(img.p, 16, 10, 31, 3);
  // The longest line ends at x = 16 + 2 * 13 = 42, inside the area's columns 16..47, so restoring
  // the area is enough to bring back the entire picture. All memory is compared, which also rules
  // out side effects.
  EXPECT_EQ(d.m().memory, picture);
}

TEST(GraphicsAreas, RestoreIsLimitedToWidthAndHeight) {
  Display d;
  graf::FillBlock(16, 10, 31, 13, 0xFF);
  Image img(4 + 4 * 4);
  graf::SaveGraphicsArea(img.p, 16, 10, 31, 3);
  graf::FillBlock(0, 0, 719, 343, 0);
  graf::RestoreGraphicsArea(img.p, 16, 10, 15, 1);  // two bytes of two rows
  std::set<Point> want;
  for (int y = 10; y <= 11; ++y)
    for (int x = 16; x < 32; ++x) want.insert({x, y});
  EXPECT_EQ(SetPixels(d), want);
  graf::RestoreGraphicsArea(img.p, 100, 100, 31, -1);
  EXPECT_EQ(SetPixels(d), want) << "a negative height restores nothing";
}

TEST(GraphicsAreas, NegativeHeightSavesOnlyTheHeader) {
  Display d;
  graf::FillBlock(0, 0, 719, 343, 0xFF);
  Image img(4);
  graf::SaveGraphicsArea(img.p, 0, 5, 15, -1);
  EXPECT_EQ(img.Word(0), 2);
  // The height is stored as passed: -1 as a 16-bit word is 0xFFFF. No row data follows, so offset
  // 4 is already the guard.
  EXPECT_EQ(img.Word(2), 0xFFFF);
  EXPECT_EQ(img.Byte(4), 0xEE);
}

TEST(GraphicsAreas, OffTheScreenSavesZerosAndRestoresNothingThere) {
  Display d;
  graf::FillBlock(0, 0, 719, 343, 0xFF);
  Image img(4 + 3 * 3);
  graf::SaveGraphicsArea(img.p, -8, 342, 23, 2);  // rows 342..344, bytes at x = -8, 0, 8
  // Each image row holds x = -8, which is off the screen and reads 0, then two screen bytes. Row
  // 344 is above the screen and gives three zeros.
  const std::array<uint8_t, 9> want{0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0, 0};
  for (uint16_t i = 0; i < 9; ++i) EXPECT_EQ(img.Byte(static_cast<uint16_t>(4 + i)), want[i]) << i;

  std::vector<uint8_t> before = d.m().memory;
  // The rows covered are -1, 0 and 1, and of each three bytes only the one at x = 712 is on the
  // screen. Image rows keep their place although the first falls away; screen row 2 is outside the
  // height and stays set.
  graf::RestoreGraphicsArea(img.p, 712, -1, 23, 2);
  EXPECT_EQ(ChangedOutside(before, d.m(), [&](uint32_t a) { return d.IsScreenByte(a); }), 0u);
  EXPECT_FALSE(d.rig.Pixel(719, 0)) << "the row 0 got the image's second row, whose first byte is 0";
  EXPECT_TRUE(d.rig.Pixel(719, 2));
}

// A text rig: the lines known, the text screen filled with letters.
struct TextScreen : Display {
  // BuildTextLines has to run first, because Cell finds its line through G.TextLines. The
  // character tells the row and the attribute the column, so a cell copied to or from the wrong
  // place shows up.
  explicit TextScreen(machine::Config c = {}) : Display(c) {
    graf::BuildTextLines();
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) Cell(col, r, static_cast<uint8_t>('A' + r), static_cast<uint8_t>(col));
  }
  // A cell is two bytes, the character and then its attribute. The line's address comes from the
  // table, so nothing here depends on how far apart the lines lie in memory.
  void Cell(int col, int row, uint8_t ch, uint8_t attr) {
    uint8_t* line = machine::Ptr(G.TextLines[static_cast<size_t>(row)]);
    line[2 * col] = ch;
    line[2 * col + 1] = attr;
  }
  uint8_t Char(int col, int row) { return machine::Ptr(G.TextLines[static_cast<size_t>(row)])[2 * col]; }
};

TEST(TextAreas, SavedImageHoldsHeaderAndCells) {
  TextScreen d;
  Image img(64);
  graf::SaveTextArea(img.p, 3, 4, 9, 2);
  // A width of 9 means 10 cells, thus 20 bytes per line; a height of 2 means 3 lines. With the
  // header that is 4 + 3 * 20 = 64 bytes.
  EXPECT_EQ(img.Word(0), 20);
  EXPECT_EQ(img.Word(2), 2);
  EXPECT_EQ(img.Byte(64), 0xEE) << "the image is 64 bytes";
  for (uint16_t r = 0; r < 3; ++r)
    for (uint16_t c = 0; c < 10; ++c) {
      EXPECT_EQ(img.Byte(static_cast<uint16_t>(4 + 20 * r + 2 * c)), 'A' + 4 + r);
      EXPECT_EQ(img.Byte(static_cast<uint16_t>(5 + 20 * r + 2 * c)), 3 + c);
    }
}

struct RestoreCase {
  const char* name;
  int16_t w, h;
  // The smaller of what is asked for (w + 1 by h + 1) and what the image holds: Wider asks for 21
  // columns and gets 10, Higher asks for 10 lines and gets 6.
  int rows, cols;  // cells put back
};

class TextRestore : public ::testing::TestWithParam<RestoreCase> {};

// An image of 10 cells by 6 lines, put back with other limits.
TEST_P(TextRestore, LimitedToWidthAndHeight) {
  const RestoreCase& t = GetParam();
  TextScreen d;
  Image img(4 + 20 * 6);
  graf::SaveTextArea(img.p, 10, 5, 9, 5);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) d.Cell(c, r, '.', 0);
  graf::RestoreTextArea(img.p, 10, 5, t.w, t.h);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      // Comparing every cell of the screen also proves that those outside the restored part keep
      // their dot.
      bool back = r >= 5 && r < 5 + t.rows && c >= 10 && c < 10 + t.cols;
      EXPECT_EQ(d.Char(c, r), back ? 'A' + r : '.') << c << "," << r;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Primitives, TextRestore, ::testing::Values(
    RestoreCase{"Same",        9,  5, 6, 10},
    RestoreCase{"Lower",       9,  2, 3, 10},
    RestoreCase{"Higher",      9,  9, 6, 10},
    RestoreCase{"Narrower",    4,  5, 6,  5},
    RestoreCase{"Wider",      20,  5, 6, 10},
    RestoreCase{"NoRows",      9, -1, 0,  0}),
                         testsupport::CaseName{});
// clang-format on

// Cells beyond column 79 or line 24 read as 0 and are never written: the
// bytes between the lines of the machine's text memory stay as they were.
TEST(TextAreas, StayWithinTwentyFiveLinesOfEightyCells) {
  for (bool vpc : {false, true}) {
    TextScreen d(machine::Config{.vpcQueue = vpc});
    Image img(4 + 8 * 4);
    graf::SaveTextArea(img.p, 78, 23, 3, 3);
    EXPECT_EQ(img.Byte(4), 'A' + 23);
    EXPECT_EQ(img.Byte(8), 0) << "column 80";
    EXPECT_EQ(img.Byte(12), 'A' + 24);
    EXPECT_EQ(img.Byte(20), 0) << "line 25";

    for (uint16_t i = 4; i < 36; ++i) machine::Poke(img.p + i, '#');
    std::vector<uint8_t> before = d.m().memory;
    graf::RestoreTextArea(img.p, 78, 23, 3, 3);
    // Covers the columns -2..1 and the lines -1..2, so (0, 0) and (1, 2) are the first and last
    // visible cells.
    graf::RestoreTextArea(img.p, -2, -1, 3, 3);
    auto allowed = [&](uint32_t a) { return d.IsTextByte(a); };
    EXPECT_EQ(ChangedOutside(before, d.m(), allowed), 0u);
    EXPECT_EQ(d.Char(79, 24), '#');
    EXPECT_EQ(d.Char(0, 0), '#');
    EXPECT_EQ(d.Char(1, 2), '#');
    EXPECT_EQ(d.Char(2, 0), 'A') << "column 2 lies beyond the image's 4 cells from -2";
  }
}

TEST(Swap, ExchangesValues) {
  int16_t a = -3, b = 7;
  graf::SwapIntegers(a, b);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -3);
  uint16_t c = 1, e = 65535;
  graf::SwapIntegers(c, e);
  EXPECT_EQ(c, 65535);
  EXPECT_EQ(e, 1);
}

}  // namespace
