// Clearing, the graphics frame with its title bar, the text frame, the lines
// window and the cursor placement, checked pixel by pixel and cell by cell.
#include <gtest/gtest.h>

#include <ostream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "graf/display.h"
#include "graf/primitives.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "machine/memory.h"
#include "screen/console.h"
#include "tests/graf_windows/fixture.h"

namespace {


using graf::G;
using graf::Rec;
using graf::WindowRef;
using gw::Screen;

// The bytes of the frame buffer inside a byte-aligned pixel rectangle.
std::function<bool(uint32_t)> InsideRect(const Screen& s, int x, int y, int w, int h) {
  std::set<uint32_t> in;
  for (int yy = y; yy < y + h; ++yy)
    for (int bx = x / 8; bx <= (x + w - 1) / 8; ++bx) in.insert(s.ByteAddr(bx, yy));
  return [in](uint32_t a) { return in.count(a) != 0; };
}

// Paints every byte of the frame buffer with a pattern.
void PaintFrame(Screen& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int bx = 0; bx < s.ByteCols(); ++bx) s.Byte(bx, y) = gw::Pattern(5, bx, y);
}

bool GlyphBit(const Screen& s, uint8_t c, int k, int x) { return (s.Glyph(c, k) >> (7 - x)) & 1; }

// ---- The graphics frame of a window of 160 x 100 pixels at (80, 100).

constexpr int FX = 80, FY = 100, FW = 160, FH = 100;

struct FramedWindow : Screen {
  WindowRef w;
  std::vector<uint8_t> before;
  explicit FramedWindow(const char* title, int height = FH) : Screen(true) {
    PaintFrame(*this);
    before = m().memory;
    graf::DefineWindow(w, FX, FX + FW - 1, FY, static_cast<int16_t>(FY + height - 1));
    graf::SetWindowTitle(w, title);
    graf::SetWindowOptions(w, graf::Opt(graf::OptFrame));
    graf::OpenWindow(w);
  }
  bool At(int x, int y) const { return rig.Pixel(FX + x, FY + y); }
};

TEST(GraphicsFrame, TitleBarAndBorderOfATitledWindow) {
  FramedWindow s("Test");
  const std::string title = "Test";
  const int c = ((159 / 8) - 4) / 2;  // 7
  for (int y = 0; y < FH; ++y)
    for (int x = 0; x < FW; ++x) {
      bool want;
      if (y >= 90) {  // the bar: set, its outline cleared, the title cleared on it
        want = !(y == 90 || y == 99 || x == 0 || x == FW - 1);
        const int i = (x - 8 * c) / 8;
        if (y >= 91 && y <= 98 && x >= 8 * c && i < 4)
          want = !GlyphBit(s, static_cast<uint8_t>(title[static_cast<size_t>(i)]), 98 - y, (x - 8 * c) % 8);
      } else {  // the border: rows 0 and 89, the first and last columns
        want = y == 0 || y == 89 || x == 0 || x == FW - 1;
      }
      ASSERT_EQ(s.At(x, y), want) << "pixel " << x << "," << y;
    }
  EXPECT_EQ(gw::ChangedOutside(s.before, s.m(), InsideRect(s, FX, FY, FW, FH)), 0u);
  // The interior is current: one pixel inside the border, below the gap row.
  EXPECT_EQ(G.Win.X, FX + 1);
  EXPECT_EQ(G.Win.Y, FY + 1);
  EXPECT_EQ(G.Win.MaxX, 157);
  EXPECT_EQ(G.Win.MaxY, 86);
  const graf::Rect8& in = Rec(s.w).Inset;
  EXPECT_EQ(in.X, 1);
  EXPECT_EQ(in.Y, 1);
  EXPECT_EQ(in.MaxX, -2);
  EXPECT_EQ(in.MaxY, -13);
}

TEST(GraphicsFrame, BorderOfAnUntitledWindow) {
  FramedWindow s("");
  for (int y = 0; y < FH; ++y)
    for (int x = 0; x < FW; ++x)
      ASSERT_EQ(s.At(x, y), y == 0 || y == FH - 1 || x == 0 || x == FW - 1) << x << "," << y;
  EXPECT_EQ(G.Win.X, FX + 1);
  EXPECT_EQ(G.Win.Y, FY + 1);
  EXPECT_EQ(G.Win.MaxX, 157);  // 158 x 98 pixels inside
  EXPECT_EQ(G.Win.MaxY, 97);
}

TEST(GraphicsFrame, ATitleWiderThanTheWindowStartsAtColumnZeroAndIsCut) {
  const std::string title = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";  // 30 characters, room for 20
  FramedWindow s(title.c_str());
  for (int y = 91; y <= 98; ++y)
    for (int x = 0; x < FW; ++x)
      ASSERT_EQ(s.At(x, y), !GlyphBit(s, static_cast<uint8_t>(title[static_cast<size_t>(x / 8)]), 98 - y, x % 8))
          << x << "," << y;
  EXPECT_EQ(gw::ChangedOutside(s.before, s.m(), InsideRect(s, FX, FY, FW, FH)), 0u);
}

TEST(GraphicsFrame, DrawnTwiceAsOnce) {
  FramedWindow s("Twice");
  const std::vector<uint8_t> once = s.Frame();
  graf::DrawGraphicsFrame();
  EXPECT_EQ(s.Frame(), once);
  EXPECT_EQ(G.Win.MaxY, 86);
}

TEST(GraphicsFrame, AWindowLowerThanItsTitleBarHasItsBarAndBorderReachBelowIt) {
  // Six rows (screen rows 100..105): the bar's ten rows are set from row 96
  // up, its outline cleared from the window's bottom row up (the outline's
  // bottom side would lie below it); the title has no room. The border then
  // reaches 5 rows below the window: its sides run from row 100 down to 95,
  // its top and bottom sides are dropped by the clipping.
  FramedWindow s("Low", 6);
  auto was = [&](int x, int y) {
    return ((s.before[s.ByteAddr((FX + x) / 8, y)] >> (7 - (FX + x) % 8)) & 1) != 0;
  };
  for (int row = FY - 5; row <= FY + 5; ++row)
    for (int x = 0; x < FW; ++x) {
      const bool side = x == 0 || x == FW - 1;
      bool want = true;  // the bar's rows, below the window and on row 100
      if (row == FY - 5) want = side || was(x, row);
      if (row > FY && row < FY + 5) want = !side;
      if (row == FY + 5) want = false;
      ASSERT_EQ(s.rig.Pixel(FX + x, row), want) << "pixel " << x << "," << row;
    }
  EXPECT_EQ(gw::ChangedOutside(s.before, s.m(), InsideRect(s, FX, FY - 5, FW, 11)), 0u);
  EXPECT_EQ(Rec(s.w).Inset.MaxY, -13);
  EXPECT_EQ(G.Win.MaxY, -8);
  const std::vector<uint8_t> framed = s.m().memory;
  graf::ClearWindow();  // an interior of less than nothing
  graf::WriteText(0, 0, "x");
  EXPECT_EQ(s.m().memory, framed);
}

TEST(GraphicsFrame, ClearWindowFillsWithTheBackgroundByte) {
  Screen s(true);
  PaintFrame(s);
  const std::vector<uint8_t> before = s.m().memory;
  WindowRef w;
  graf::DefineWindow(w, 40, 119, 10, 29);
  graf::SetWindowColours(w, 255, 0x1A5);  // the low byte fills
  graf::OpenWindow(w);
  for (int y = 10; y < 30; ++y)
    for (int bx = 5; bx < 15; ++bx) ASSERT_EQ(s.ByteAt(bx, y), 0xA5) << bx << "," << y;
  EXPECT_EQ(gw::ChangedOutside(before, s.m(), InsideRect(s, 40, 10, 80, 20)), 0u);
}

// ---- The text frame, in both modes.

struct Box {
  std::vector<std::string> rows;  // screen rows from the window's top
};

// What the screen shows in the cells from (col, row) on, as far as the
// expected text goes: the text screen's characters; in graphics mode each
// expected character where its glyph fills the cell (a blank cell for a
// space), '?' where something else is drawn.
std::string Cells(const Screen& s, int col, int row, const std::string& expected) {
  std::string out;
  for (size_t i = 0; i < expected.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (!s.graphics) {
      out += static_cast<char>(s.m().memory[s.CellAddr(c, row)]);
      continue;
    }
    const auto e = static_cast<uint8_t>(expected[i]);
    bool same = true;
    for (int k = 0; k < 8; ++k)
      same = same && s.ByteAt(c, s.Height() - 1 - 8 * row - k) == (e == ' ' ? 0 : s.Glyph(e, k));
    out += same ? expected[i] : '?';
  }
  return out;
}

const std::string TL = "\xC9", TR = "\xBB", BL = "\xC8", BR = "\xBC", V = "\xBA";
std::string H(int n) { return std::string(static_cast<size_t>(n), '\xCD'); }

TEST(TitleBar, InTextModeTheTitleIsWrittenAndTheInsetChanged) {
  Screen s(false);
  WindowRef w;
  graf::DefineTextWindow(w, 10, 29, 3, 7);  // 160 pixels wide: MaxX 159
  graf::SetWindowTitle(w, "Abc");
  graf::OpenWindow(w);
  const int16_t maxY = G.Win.MaxY;
  graf::DrawTitleBar();
  // Column ((159 div 8) - 3) div 2 = 8 of the window's first row.
  EXPECT_EQ(Cells(s, 10, 3, std::string(8, ' ') + "Abc" + std::string(9, ' ')),
            std::string(8, ' ') + "Abc" + std::string(9, ' '));
  EXPECT_EQ(G.Win.MaxY, maxY - 10);
  EXPECT_EQ(Rec(w).Inset.MaxY, -11);
}

struct TextFrameCase {
  const char* name;
  int16_t cols, rows;  // the window's size in cells
  std::string title;
  std::vector<std::string> shown;  // the rows as shown
};

// clang-format off
const std::vector<TextFrameCase> textFrameCases = {
    {"ThreeCharacterTitle", 10, 3, "abc",
        {TL + H(3) + "abc" + H(2) + TR, V + std::string(8, ' ') + V, BL + H(8) + BR}},
    {"FortyColumns", 40, 2, "0123456789",
        {TL + H(14) + "0123456789" + H(14) + TR, BL + H(38) + BR}},
    {"TitleCoversTheCorner", 10, 2, "123456789", {TL + "123456789", BL + H(8) + BR}},
    {"TitleCoversTheLine", 10, 2, "1234567890", {"1234567890", BL + H(8) + BR}},
    {"TitleLongerThanTheLine", 10, 2, "ABCDEFGHIJKLMNO", {"ABCDEFGHIJ", BL + H(8) + BR}},
    {"NoTitle", 6, 4, "",
        {TL + H(4) + TR, V + "    " + V, V + "    " + V, BL + H(4) + BR}},
    {"OneColumn", 1, 2, "ab", {"a", BL}},
};
// clang-format on

struct TextFrameParam {
  TextFrameCase c;
  bool graphics;
};

std::vector<TextFrameParam> TextFrameParams() {
  std::vector<TextFrameParam> v;
  for (const auto& c : textFrameCases) {
    v.push_back({c, false});
    v.push_back({c, true});
  }
  return v;
}

void PrintTo(const TextFrameParam& t, std::ostream* os) { *os << t.c.name << (t.graphics ? " graphics" : " text"); }

class TextFrame : public ::testing::TestWithParam<TextFrameParam> {};

TEST_P(TextFrame, Lines) {
  const TextFrameCase& t = GetParam().c;
  Screen s(GetParam().graphics);
  const std::vector<uint8_t> before = s.m().memory;
  WindowRef w;
  constexpr int16_t col = 5, row = 2;
  graf::DefineTextWindow(w, col, static_cast<int16_t>(col + t.cols - 1), row, static_cast<int16_t>(row + t.rows - 1));
  graf::SetWindowTitle(w, t.title);
  graf::SetWindowOptions(w, graf::Opt(graf::OptTextFrame));
  graf::OpenWindow(w);
  for (int r = 0; r < t.rows; ++r) EXPECT_EQ(Cells(s, col, row + r, t.shown[static_cast<size_t>(r)]), t.shown[static_cast<size_t>(r)]) << "row " << r;
  // Nothing beyond the window's cells.
  auto inside = [&](uint32_t a) {
    if (!s.graphics) {
      for (int r = row; r < row + t.rows; ++r)
        if (a >= s.CellAddr(col, r) && a < s.CellAddr(col + t.cols, r)) return true;
      return false;
    }
    return InsideRect(s, 8 * col, s.Height() - 8 * (row + t.rows), 8 * t.cols, 8 * t.rows)(a);
  };
  EXPECT_EQ(gw::ChangedOutside(before, s.m(), inside), 0u);
  // The interior is current, one cell in on every side.
  EXPECT_EQ(G.Win.Col, col + 1);
  EXPECT_EQ(G.Win.Row, row + 1);
  EXPECT_EQ(G.Win.MaxCol, t.cols - 3);
  EXPECT_EQ(G.Win.MaxRow, t.rows - 3);
  EXPECT_EQ(G.Win.X, 8 * col + 8);
  EXPECT_EQ(G.Win.MaxX, 8 * t.cols - 17);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFrame, ::testing::ValuesIn(TextFrameParams()), [](const auto& i) {
  return std::string(i.param.c.name) + (i.param.graphics ? "Graphics" : "Text");
});

// ---- The lines window.

void ExpectCells(const Screen& s, int col, int row, const std::string& expected) {
  EXPECT_EQ(Cells(s, col, row, expected), expected) << "row " << row;
}

class WindowLines : public ::testing::TestWithParam<bool> {};

TEST_P(WindowLines, EachRecordOnItsRow) {
  Screen s(GetParam());
  // Three records of 10 bytes (a length byte and up to 9 characters); the
  // last claims 12 characters, which run on past its record and are cut at
  // the interior's edge, 10 columns.
  const machine::FarPtr lines = machine::StaticBlock(40);
  uint8_t* p = machine::Ptr(lines);
  const std::string recs = std::string("\x05Hello....") + std::string("\x00xxxxxxxxx", 10) + "\x0C" "ABCDEFGHIJKL";
  std::copy(recs.begin(), recs.end(), p);
  WindowRef w;
  graf::DefineLinesWindow(w, 10, 19, 3, 5, lines);  // screen columns 10..21, rows 3..7
  graf::SetWindowTitle(w, "Hj\x91lp");
  graf::OpenWindow(w);
  ExpectCells(s, 10, 3, TL + H(3) + "Hj\x91lp" + H(2) + TR);
  ExpectCells(s, 10, 4, V + "Hello     " + V);
  ExpectCells(s, 10, 5, V + "          " + V);
  ExpectCells(s, 10, 6, V + "ABCDEFGHIJ" + V);
  ExpectCells(s, 10, 7, BL + H(10) + BR);
  // Shown afresh each time: closed, scribbled over, opened.
  graf::CloseWindow(w);
  EXPECT_TRUE(Rec(w).Image.IsNil());
  graf::OpenWindow(w);
  ExpectCells(s, 10, 4, V + "Hello     " + V);
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowLines, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "Graphics" : "Text"); });

// ---- Text mode clearing and the cursor.

TEST(TextClear, SpacesInTheWindowsAttribute) {
  Screen s(false);
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) s.Cell(col, row) = 'o';
  const std::vector<uint8_t> before = s.m().memory;
  const std::vector<uint8_t> textBefore = s.TextMem();
  graf::SetAttrEntry(3, 1, 7);
  WindowRef w;
  graf::DefineTextWindow(w, 70, 79, 20, 24);  // reaches the bottom-right cell
  graf::SetWindowAttr(w, 3);
  graf::OpenWindow(w);
  std::set<uint32_t> cells;
  for (int row = 20; row <= 24; ++row)
    for (int col = 70; col <= 79; ++col) {
      cells.insert(s.CellAddr(col, row));
      cells.insert(s.CellAddr(col, row) + 1);
      EXPECT_EQ(s.Cell(col, row), ' ');
      EXPECT_EQ(s.m().memory[s.CellAddr(col, row) + 1], screen::C.MachineAttr);
    }
  EXPECT_EQ(gw::ChangedOutside(before, s.m(), [&](uint32_t a) { return cells.count(a) != 0; }), 0u);
  graf::CloseWindow(w);
  EXPECT_EQ(s.TextMem(), textBefore);
}

TEST(TextCursor, GotoWindowXYCountsFromTheInterior) {
  Screen s(false);
  WindowRef w;
  graf::DefineTextWindow(w, 30, 49, 5, 10);
  graf::SetWindowOptions(w, graf::Opt(graf::OptTextFrame));
  graf::OpenWindow(w);
  graf::GotoWindowXY(0, 0);
  EXPECT_EQ(s.m().cursorCol, 31);
  EXPECT_EQ(s.m().cursorRow, 6);
  graf::GotoWindowXY(3, 2);
  EXPECT_EQ(s.m().cursorCol, 34);
  EXPECT_EQ(s.m().cursorRow, 8);
  // Places off the console window are ignored; none wraps around onto it.
  for (auto [c, r] : {std::pair<int16_t, int16_t>{-32, 0}, {0, -7}, {49, 0}, {0, 19}, {225, 0}, {0, 250}}) {
    graf::GotoWindowXY(c, r);
    EXPECT_EQ(s.m().cursorCol, 34) << c << "," << r;
    EXPECT_EQ(s.m().cursorRow, 8) << c << "," << r;
  }
}

}  // namespace
