// Window definition: rounding to whole bytes, cutting at the screen's edges,
// empty windows off the screen, the cell rectangles of text windows, and the
// order test.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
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
using graf::Rect8;
using graf::WindowRef;
using gw::Screen;

// Compares field by field with EXPECT, so one run reports each field that differs instead of
// stopping at the first.
void ExpectBounds(const Rect8& b, const Rect8& e) {
  EXPECT_EQ(b.X, e.X);
  EXPECT_EQ(b.Y, e.Y);
  EXPECT_EQ(b.MaxX, e.MaxX);
  EXPECT_EQ(b.MaxY, e.MaxY);
  EXPECT_EQ(b.Col, e.Col);
  EXPECT_EQ(b.Row, e.Row);
  EXPECT_EQ(b.MaxCol, e.MaxCol);
  EXPECT_EQ(b.MaxRow, e.MaxRow);
}

struct PixelCase {
  const char* name;
  bool large;
  // Both ends are inclusive. The left edge goes down to a multiple of 8, the right one to (xr + 7)
  // div 8 * 8 - 1: 100 becomes 103, but 96 becomes 95. That is why 8..8 ends up empty.
  int16_t xl, xr, yb, yt;
  // MaxX, MaxY, MaxCol and MaxRow are sizes less one, counted from the window's own corner, so -1
  // means empty. Y counts up from the bottom of the screen and Row down from the top: y 10..20 on
  // the large screen gives rows (343 - 20) div 8 = 40 to (343 - 10) div 8 = 41.
  Rect8 bounds;  // X, Y, MaxX, MaxY, Col, Row, MaxCol, MaxRow
};
// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const PixelCase& t, std::ostream* os) { *os << t.name; }

// clang-format off
const PixelCase pixelCases[] = {
    {"WholeScreen",        true,    0, 719,   0, 343, {  0,   0, 719, 343,  0,  0, 89, 42}},
    {"LeftOnAByte",        true,   13, 100,  10,  20, {  8,  10,  95,  10,  1, 40, 11,  1}},
    {"LeftBelowZero",      true,   -5,  96,  -3,  50, {  0,   0,  95,  50,  0, 36, 11,  6}},
    {"RightAtByteEnd",     true,    0, 103,   0,   0, {  0,   0, 103,   0,  0, 42, 12,  0}},
    {"BeyondTheScreen",    true,  700, 900, 300, 400, {696, 300,  23,  43, 87,  0,  2,  5}},
    {"OnePixelRow",        true,   16,  31,   5,   5, { 16,   5,  15,   0,  2, 42,  1,  0}},
    {"WholeSmallScreen",   false,   0, 559,   0, 255, {  0,   0, 559, 255,  0,  0, 69, 31}},
    {"BeyondSmallScreen",  false, 500, 700, 200, 300, {496, 200,  63,  55, 62,  0,  7,  6}},
    // Empty windows: no pixel is left after rounding and cutting.
    {"WhollyRight",        true,  800, 900,   0,  10, {712,   0,  -1,  -1, 89, 42, -1, -1}},
    {"WhollyAbove",        true,    0, 100, 400, 500, {  0, 343,  -1,  -1,  0,  0, -1, -1}},
    {"WhollyLeft",         true, -100, -10,   0,  10, {  0,   0,  -1,  -1,  0, 42, -1, -1}},
    {"WhollyBelow",        true,    0, 100, -50,  -1, {  0,   0,  -1,  -1,  0, 42, -1, -1}},
    {"NarrowerThanAByte",  true,    8,   8,   0,  10, {  8,   0,  -1,  -1,  1, 42, -1, -1}},
    {"WhollyRightSmall",   false, 600, 700,   0,  10, {552,   0,  -1,  -1, 69, 31, -1, -1}},
};
// clang-format on

class DefinePixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(DefinePixels, Bounds) {
  const PixelCase& t = GetParam();
  Screen s(true, t.large);
  WindowRef w;
  graf::DefineWindow(w, t.xl, t.xr, t.yb, t.yt);
  ExpectBounds(Rec(w).Bounds, t.bounds);
  // A new window's world has one unit per pixel, taken from the bounds after rounding and cutting;
  // for an empty window the span is therefore -1.
  EXPECT_EQ(Rec(w).WorldXW, t.bounds.MaxX);
  EXPECT_EQ(Rec(w).WorldYW, t.bounds.MaxY);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefinePixels, ::testing::ValuesIn(pixelCases), testsupport::CaseName{});

// New windows go to the front of the closed list, so b leads to a, and a to the help window that
// was there before both. The second window's values are checked for leftovers from the first.
TEST(DefineWindow, ANewWindowIsBlankAndHeadsClosedList) {
  Screen s(true);
  WindowRef a, b;
  graf::DefineWindow(a, 0, 100, 0, 100);
  graf::DefineWindow(b, 8, 200, 30, 60);
  EXPECT_EQ(G.ClosedList, b);
  EXPECT_EQ(Rec(b).Link, a);
  EXPECT_EQ(Rec(a).Link, G.HelpWindow);
  const graf::WindowRec& r = Rec(b);
  ExpectBounds(r.Inset, Rect8{});
  EXPECT_TRUE(r.Image.IsNil());
  EXPECT_TRUE(r.Lines.IsNil());
  EXPECT_EQ(r.ImageSize, 0);
  EXPECT_EQ(r.Options, 0);
  EXPECT_TRUE(r.Title.empty());
  EXPECT_EQ(r.WorldX0, 0.0);
  EXPECT_EQ(r.WorldY0, 0.0);
  EXPECT_EQ(r.WorldXW, 191.0);  // pixels 8 .. 199
  EXPECT_EQ(r.WorldYW, 30.0);
  // 255 is the mode in which drawing sets pixels; 0 would clear them and 1 invert them.
  EXPECT_EQ(r.Mode, 255);
  EXPECT_EQ(r.Background, 0);
  EXPECT_EQ(r.AttrIndex, 0);
  EXPECT_TRUE(machine::IsHeapBlock(b));
  // Defined, not shown: the screen is untouched and a is still current.
  EXPECT_TRUE(G.OpenList.IsNil());
  EXPECT_EQ(G.CurrentWindow, G.ScreenWindow);
}

struct CellCase {
  const char* name;
  bool graphics, large;
  // Inclusive cell numbers, with rows counted from the top. The grid depends on the mode: columns
  // end at 79 and rows at 24 in text mode, at 89 and 42 in graphics on the large screen.
  int16_t c1, c2, r1, r2;
  Rect8 bounds;
};
void PrintTo(const CellCase& t, std::ostream* os) { *os << t.name; }

// clang-format off
const CellCase cellCases[] = {
    // Pixel columns 280..407, rows MaxY - 103 .. MaxY - 80.
    {"Middle",              false, true,  35,  50, 10, 12, {280, 240, 127,  23, 35, 10, 15,  2}},
    {"LastColumnCut",       false, true,  70, 100,  0,  0, {560, 336,  79,   7, 70,  0,  9,  0}},
    {"BottomRowCut",        false, true,   0,   5, 20, 30, {  0, 144,  47,  39,  0, 20,  5,  4}},
    {"GraphicsGrid",        true,  true,  80,  95, 40, 50, {640,   0,  79,  23, 80, 40,  9,  2}},
    {"LeftAndTopCut",       false, true,  -3,   5, -2,  2, {  0, 320,  47,  23,  0,  0,  5,  2}},
    {"WhollyLeft",          false, true, -10,  -2,  0,  1, {  0, 328,  -1,  -1,  0,  0, -1, -1}},
    // The small screen's text columns 70..79 lie beyond its 560 pixels:
    // the cells stay, the pixels are cut or empty.
    {"SmallBeyondPixels",   false, false, 70,  79,  0,  0, {552, 248,  -1,  -1, 70,  0,  9,  0}},
    {"SmallCutPixels",      false, false, 65,  79,  3,  4, {520, 216,  39,  15, 65,  3, 14,  1}},
};
// clang-format on

class DefineCells : public ::testing::TestWithParam<CellCase> {};

// Cells and pixels are cut separately, so one part can be empty while the other is not. On the
// small screen columns 65..79 keep all 15 cells, but their pixels 520..639 end at 559, which
// leaves MaxX 39.
TEST_P(DefineCells, Bounds) {
  const CellCase& t = GetParam();
  Screen s(t.graphics, t.large);
  WindowRef w;
  graf::DefineTextWindow(w, t.c1, t.c2, t.r1, t.r2);
  ExpectBounds(Rec(w).Bounds, t.bounds);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefineCells, ::testing::ValuesIn(cellCases), testsupport::CaseName{});

// The first column and row stay where they were given and the extra two cells go right and down:
// columns 10..19 become 10..21 and rows 3..5 become 3..7. The lowest pixel is then 343 - 8 * 8 + 1
// = 280.
TEST(DefineLinesWindow, TwoCellsLargerWithItsLinesAndOptions) {
  Screen s(false);
  WindowRef w;
  const machine::FarPtr lines = machine::StaticBlock(30);
  graf::DefineLinesWindow(w, 10, 19, 3, 5, lines);
  ExpectBounds(Rec(w).Bounds, Rect8{80, 280, 95, 39, 10, 3, 11, 4});
  EXPECT_EQ(Rec(w).Lines, lines);
  // Both option bits come from this call; a window from DefineWindow starts with none.
  EXPECT_EQ(Rec(w).Options, graf::Opt(graf::OptLines) | graf::Opt(graf::OptDropImage));
  EXPECT_EQ(G.ClosedList, w);
}

// ---- Empty windows: shown, drawn into, framed, closed and released, and
// never a byte of the screen changes.

class EmptyWindow : public ::testing::TestWithParam<bool> {};

TEST_P(EmptyWindow, DrawsNothingAnywhere) {
  const bool graphics = GetParam();
  Screen s(graphics);
  // Fill the screen first: clearing or restoring over a blank screen could go wrong and leave no
  // trace.
  for (int y = 0; y < s.Height(); ++y)
    for (int bx = 0; bx < s.ByteCols(); ++bx) s.Byte(bx, y) = gw::Pattern(3, bx, y);
  // Taken once the screen is set up, so that only what the windows themselves allocate can make a
  // difference at the end.
  const uint32_t freeBefore = machine::MemAvail();
  const std::vector<uint8_t> before = s.m().memory;
  // Heap bytes may change, as records and images live there; a change elsewhere in the machine's
  // memory counts as a stray write.
  auto inHeap = [&](uint32_t a) {
    return a >= machine::HeapStart && a < s.m().heapEnd;  // images and records
  };
  // One window right of the screen, one above it, and one of text cells left of and above the
  // grid, each taken through the same calls in both modes.
  for (int k = 0; k < 3; ++k) {
    WindowRef w;
    if (k == 0) graf::DefineWindow(w, 800, 900, 10, 100);
    if (k == 1) graf::DefineWindow(w, 0, 100, 400, 500);
    if (k == 2) graf::DefineTextWindow(w, -20, -1, -5, -1);
    graf::SetWindowTitle(w, "Title");
    graf::OpenWindow(w);
    graf::ClearWindow();
    graf::WriteText(0, 0, "text");
    if (graphics) {
      graf::DrawGraphicsFrame();
      graf::ClearWindow();
    }
    graf::DrawTextFrame();
    graf::DrawWindowLines();
    graf::ClearWindow();
    // Closing and opening again goes through the list changes a second time, and the release then
    // meets a window that is still open. It has to come before the next pass, because w is the
    // only reference kept here.
    graf::CloseWindow(w);
    graf::OpenWindow(w);
    graf::ReleaseWindow(w);
  }
  EXPECT_EQ(gw::ChangedOutside(before, s.m(), inHeap), 0u);
  EXPECT_EQ(machine::MemAvail(), freeBefore);
}

INSTANTIATE_TEST_SUITE_P(Modes, EmptyWindow, ::testing::Values(true, false),
                         [](const auto& i) { return std::string(i.param ? "Graphics" : "Text"); });

// ---- The order test: GrafError 7 before any record is made.

struct OrderCase {
  const char* name;
  bool graphics;
  // The lambdas capture nothing, so they convert to a plain function pointer, and one test body
  // can serve all three defining calls.
  void (*define)(WindowRef&);
};
void PrintTo(const OrderCase& t, std::ostream* os) { *os << t.name; }

// A text window that starts past the last column or row is an error even when its ends are in
// order, as with columns 80..85. One that lies wholly to the left, such as -10..-2, is only empty,
// and so is a pixel window at 800..900.
const OrderCase orderCases[] = {
    // Rounding would give the valid columns 8 .. 15; the test comes first.
    {"LeftBeyondRight", true, [](WindowRef& w) { graf::DefineWindow(w, 12, 11, 0, 5); }},
    {"BottomAboveTop", true, [](WindowRef& w) { graf::DefineWindow(w, 0, 10, 6, 5); }},
    {"FirstColumnBeyondTheScreen", false, [](WindowRef& w) { graf::DefineTextWindow(w, 80, 85, 0, 1); }},
    {"ColumnsReversed", false, [](WindowRef& w) { graf::DefineTextWindow(w, 5, 4, 0, 0); }},
    {"TopRowBeyondTheScreen", false, [](WindowRef& w) { graf::DefineTextWindow(w, 0, 1, 25, 30); }},
    {"GraphicsColumnBeyond", true, [](WindowRef& w) { graf::DefineTextWindow(w, 90, 95, 0, 1); }},
    {"LinesRowsReversed", false,
     [](WindowRef& w) { graf::DefineLinesWindow(w, 0, 10, 5, 2, machine::Nil); }},
};

class OrderError : public ::testing::TestWithParam<OrderCase> {};

// The error ends the program inside the defining call, so the calls run under rig.Run, which comes
// back here with the outcome. What is checked afterwards is declared outside the lambda and
// captured by reference.
TEST_P(OrderError, StopsWithMessageSevenAndMakesNoRecord) {
  const OrderCase& t = GetParam();
  testsupport::Rig rig;
  bool returned = false;
  uint32_t freeBefore = 0;
  machine::FarPtr closedBefore;
  auto r = rig.Run([&] {
    graf::InitGraf();
    if (t.graphics) graf::EnterGraphics();
    // Measured after the start-up calls, whose own allocations must not count, and right before
    // the call under test.
    freeBefore = machine::MemAvail();
    closedBefore = G.ClosedList;
    WindowRef w;
    t.define(w);
    returned = true;
  });
  EXPECT_TRUE(r.ended);
  // The exit status is 0 despite the error, so the message on the screen is what tells this stop
  // from a normal end.
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(returned);
  EXPECT_TRUE(gw::ShowsGrafError(rig, gw::Msg7));
  EXPECT_EQ(machine::MemAvail(), freeBefore);
  EXPECT_EQ(G.ClosedList, closedBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderError, ::testing::ValuesIn(orderCases), testsupport::CaseName{});

}  // namespace
