// System-font text output in graphics mode and console text in text mode:
// where the cells go, where texts are cut, what falls off the screen, and
// the formatting of numbers.
#include <gtest/gtest.h>

#include <ostream>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "graf/display.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "machine/memory.h"
#include "screen/console.h"
#include "tests/graf_windows/fixture.h"
#include "tests/support/casename.h"

namespace {


using graf::G;
using graf::Rec;
using graf::WindowRef;
using gw::Screen;

// ---- Graphics: a window of 80 x 24 pixels at screen pixel (160, 100).

constexpr int WinBx = 20, WinY = 100;

// Row 0 is the window's top row. The byte ch is a font code, taken after any mapping of letters,
// so an expected '{' is listed as 0x91.
struct Placed {
  int col, row;  // window cell
  uint8_t ch;
};

// Expects no byte of the machine's memory but those at the given addresses
// (and those that may change) to have changed since before.
void ExpectOnlyChanged(const Screen& s, const std::vector<uint8_t>& before, const std::set<uint32_t>& addresses) {
  // The predicate marks the addresses that may differ. An empty set therefore demands that nothing
  // was drawn at all.
  EXPECT_EQ(gw::ChangedOutside(before, s.m(), [&](uint32_t a) { return addresses.count(a) != 0; }), 0u);
}

// Expects the characters of text in the text memory from screen cell (col,
// row) on; returns their addresses.
std::set<uint32_t> ExpectTextAt(const Screen& s, int col, int row, std::string_view text) {
  // The set holds character addresses without the attribute bytes that follow them. A caller that
  // hands it straight to ExpectOnlyChanged thus also requires the attributes to stay as they were.
  // An empty text gives an empty set, whatever col and row say.
  std::set<uint32_t> chars;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t a = s.CellAddr(col + static_cast<int>(i), row);
    chars.insert(a);
    EXPECT_EQ(s.m().memory[a], static_cast<uint8_t>(text[i])) << "character " << i;
  }
  return chars;
}

// Expects exactly the given cells to have changed since before, each to
// hold its glyph as the drawing mode combines it with what was there.
void ExpectCells(const Screen& s, const std::vector<uint8_t>& before, const std::vector<Placed>& cells,
                 uint8_t mode = 255) {
  // Collects the address of each expected glyph byte while checking it, so that the final call can
  // reject a change anywhere else. Without that call a text that ran past its cut would go
  // unnoticed.
  std::set<uint32_t> addresses;
  for (const Placed& p : cells)
    for (int k = 0; k < 8; ++k) {
      const int y = WinY + 23 - 8 * p.row - k;
      const uint32_t a = s.ByteAddr(WinBx + p.col, y);
      addresses.insert(a);
      const uint8_t g = s.Glyph(p.ch, k);
      const uint8_t old = before[a];
      // Mode 0 stores the inverted glyph, 1 to 127 exclusive-or it with the old byte, and 128 to
      // 255 store it plainly. The old byte matters for the middle range alone, which is why it
      // comes from the copy made before drawing.
      const uint8_t want = mode == 0 ? static_cast<uint8_t>(~g) : mode < 128 ? static_cast<uint8_t>(old ^ g) : g;
      EXPECT_EQ(s.m().memory[a], want) << "cell " << p.col << "," << p.row << " glyph row " << k;
    }
  ExpectOnlyChanged(s, before, addresses);
}

// The position is in window cells, and cells lists what must appear on the screen. An empty list
// means that the call must leave the memory untouched.
struct GraphicsTextCase {
  const char* name;
  int16_t col, row;
  const char* text;
  std::vector<Placed> cells;
};
// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const GraphicsTextCase& t, std::ostream* os) { *os << t.name; }

// clang-format off
const GraphicsTextCase graphicsTextCases[] = {
    {"RowZeroIsTheTop",       0,  0, "A", {{0, 0, 'A'}}},
    {"RowTwoIsTheBottom",     0,  2, "B", {{0, 2, 'B'}}},
    {"RowThreeDrawsNothing",  0,  3, "C", {}},
    {"ColumnNineIsTheLast",   9,  0, "D", {{9, 0, 'D'}}},
    {"ColumnTenDrawsNothing", 10, 0, "E", {}},
    {"CutAtTheRightEdge",     5,  1, "abcdefghijkl",
        {{5, 1, 'a'}, {6, 1, 'b'}, {7, 1, 'c'}, {8, 1, 'd'}, {9, 1, 'e'}}},
    {"NegativeColumn",       -1,  0, "xy", {}},
    {"NegativeRow",           0, -1, "x", {}},
    // Far cells do not wrap around into the window.
    {"FarColumn",          8200,  0, "x", {}},
    {"FarRow",                0, -8190, "x", {}},
    // The 7-bit places draw the Danish letters.
    {"DanishLetters",         0,  1, "{|}[\\]",
        {{0, 1, 0x91}, {1, 1, 0x9B}, {2, 1, 0x86}, {3, 1, 0x92}, {4, 1, 0x9D}, {5, 1, 0x8F}}},
    {"HelpGlyphs",            2,  2, "\x11\xC4\x1B\x1A", {{2, 2, 0x11}, {3, 2, 0xC4}, {4, 2, 0x1B}, {5, 2, 0x1A}}},
};
// clang-format on

struct GraphicsWindow : Screen {
  // The base class is constructed before this member, so the screen is already in graphics mode
  // when the window is defined and opened.
  WindowRef w;
  GraphicsWindow() : Screen(true) {
    // Both limits are inclusive: 160 to 239 is 80 pixels, or screen byte columns 20 to 29, and 100
    // to 123 is 24 lines. That makes 10 by 3 cells of 8 x 8 pixels.
    graf::DefineWindow(w, 160, 239, WinY, WinY + 23);
    graf::OpenWindow(w);
  }
};

class GraphicsText : public ::testing::TestWithParam<GraphicsTextCase> {};

TEST_P(GraphicsText, Cells) {
  const GraphicsTextCase& t = GetParam();
  GraphicsWindow s;
  // ExpectCells computes addresses from WinBx and WinY, so a window of another size would make its
  // results meaningless. The assertions end the test in that case.
  ASSERT_EQ(G.Win.MaxX, 79);
  ASSERT_EQ(G.Win.MaxY, 23);
  // Copied after the window is open, so that whatever opening it drew does not count as a change
  // made by the text.
  const std::vector<uint8_t> before = s.m().memory;
  graf::WriteText(t.col, t.row, t.text);
  ExpectCells(s, before, t.cells);
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphicsText, ::testing::ValuesIn(graphicsTextCases), testsupport::CaseName{});

// A plain TEST may share the suite name with the TEST_P above, since the parameterized tests are
// registered under the prefix "Cases/".
TEST(GraphicsText, DrawSystemTextStartsAtTheNextCell) {
  GraphicsWindow s;
  const std::vector<uint8_t> before = s.m().memory;
  // The position is in window pixels with y = 0 at the bottom, unlike the cells of WriteText.
  // Pixel 3 lies inside cell 0, so drawing starts at cell 1, and y = 0 is text row 2. The nine
  // characters 'a' to 'i' fill cells 1 to 9, up to the right edge.
  graf::DrawSystemText(3, 0, "abcdefghijklmnop");  // (79 - 3 + 1) div 8 = 9 characters
  std::vector<Placed> cells;
  for (int i = 0; i < 9; ++i) cells.push_back({1 + i, 2, static_cast<uint8_t>('a' + i)});
  ExpectCells(s, before, cells);
}

// The mode is the value put into the window; effective is the equivalent that ExpectCells
// understands: 0, 1 or 255.
struct ModeCase {
  const char* name;
  uint16_t mode;
  uint8_t effective;
};
void PrintTo(const ModeCase& t, std::ostream* os) { *os << t.name; }

// Only the low byte counts, read as signed: 128 is negative and behaves like 255, while 0x0100 has
// a low byte of 0 and clears.
const ModeCase modeCases[] = {
    {"Set", 255, 255},        {"Clear", 0, 0},          {"Complement", 1, 1},
    {"Complement127", 127, 1}, {"NegativeByte", 128, 255}, {"HighByteIgnored", 0x0100, 0},
};

class GraphicsTextMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(GraphicsTextMode, CombinesWholeBytes) {
  const ModeCase& t = GetParam();
  GraphicsWindow s;
  // Fills all 10 x 24 bytes of the window with a pattern. On zero bytes, exclusive-or and plain
  // storing would give the same picture and the modes could not be told apart.
  for (int y = WinY; y < WinY + 24; ++y)
    for (int bx = WinBx; bx < WinBx + 10; ++bx) s.Byte(bx, y) = gw::Pattern(9, bx, y);
  G.Win.Mode = t.mode;
  const std::vector<uint8_t> before = s.m().memory;
  graf::WriteText(1, 1, "Mode");
  ExpectCells(s, before, {{1, 1, 'M'}, {2, 1, 'o'}, {3, 1, 'd'}, {4, 1, 'e'}}, t.effective);
  if (t.effective == 1) {
    // Exclusive-or with the same glyph twice cancels out, so the pattern must come back byte for
    // byte.
    graf::WriteText(1, 1, "Mode");
    EXPECT_TRUE(s.m().memory == before);  // drawn twice: as before
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphicsTextMode, ::testing::ValuesIn(modeCases), testsupport::CaseName{});

// ---- PutSystemText: only the cells on the screen are drawn.

struct PutCase {
  const char* name;
  // Selects the screen size. The cases place the last byte column at 89 and the top line at 343 on
  // the large screen, and at 69 and 255 on the small one.
  bool large;
  // Screen pixels, with y the lowest line of the glyphs. The byte column of character i is x / 8
  // rounded down, plus i: for x = -3, 'A' falls in column -1 and is dropped, and 'B' lands in
  // column 0.
  int16_t x, y;
  // Screen byte column and glyph rows of each drawn character of "ABCDE".
  std::vector<std::pair<int, int>> chars;  // (index in the text, byte column)
  int kFirst, kLast;
};
void PrintTo(const PutCase& t, std::ostream* os) { *os << t.name; }

// clang-format off
const PutCase putCases[] = {
    {"Inside",        true,   16, 10, {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}}, 0, 7},
    {"OffTheLeft",    true,  -16, 10, {{2, 0}, {3, 1}, {4, 2}}, 0, 7},
    {"PartlyLeft",    true,   -3, 10, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}, 0, 7},
    {"OffTheRight",   true,  696, 10, {{0, 87}, {1, 88}, {2, 89}}, 0, 7},
    {"OffTheRightSmall", false, 536, 10, {{0, 67}, {1, 68}, {2, 69}}, 0, 7},
    {"OffTheBottom",  true,   16, -3, {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}}, 0, 4},
    {"OffTheTop",     true,   16, 340, {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}}, 4, 7},
    {"OffTheTopSmall", false, 16, 250, {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}}, 2, 7},
    {"FarRight",      true, 32767, 10, {}, 0, 7},
    {"FarLeft",       true, -32768, 10, {}, 0, 7},
    {"FarUp",         true,   16, 32767, {}, 0, 7},
    {"FarDown",       true,   16, -32768, {}, 0, 7},
};
// clang-format on

class PutText : public ::testing::TestWithParam<PutCase> {};

// The far cases list no characters, so the loops collect no address and the whole memory must be
// unchanged. They sit where 16-bit sums would overflow, such as 32767 + 7 for the top line of a
// glyph.
TEST_P(PutText, DropsWhatIsOffTheScreen) {
  const PutCase& t = GetParam();
  Screen s(true, t.large);
  const std::vector<uint8_t> before = s.m().memory;
  graf::PutSystemText("ABCDE", t.x, t.y);
  std::set<uint32_t> addresses;
  for (auto [i, bx] : t.chars)
    for (int k = t.kFirst; k <= t.kLast; ++k) {
      const uint32_t a = s.ByteAddr(bx, t.y + 7 - k);
      addresses.insert(a);
      EXPECT_EQ(s.m().memory[a], s.Glyph(static_cast<uint8_t>('A' + i), k)) << "char " << i << " row " << k;
    }
  ExpectOnlyChanged(s, before, addresses);
}

INSTANTIATE_TEST_SUITE_P(Cases, PutText, ::testing::ValuesIn(putCases), testsupport::CaseName{});

// ---- Text mode: a window of 10 x 3 cells at screen cell (20, 5).

struct TextCase {
  const char* name;
  int16_t col, row;
  const char* text;
  int screenCol, screenRow;  // where the written part starts
  const char* written;       // "" for nothing
};
void PrintTo(const TextCase& t, std::ostream* os) { *os << t.name; }

// clang-format off
const TextCase textCases[] = {
    {"CutToSix",           4,  0, "ABCDEFGHIJKLMNO", 24, 5, "ABCDEF"},
    {"Whole",              0,  1, "0123456789",      20, 6, "0123456789"},
    {"BeyondTheLastColumn", 11, 0, "x",              0, 0, ""},
    {"AtTheEdge",          10, 1, "x",               0, 0, ""},
    {"BelowTheLastRow",     0, 3, "x",               0, 0, ""},
    {"NegativeColumn",     -1, 0, "xy",              0, 0, ""},
    {"NegativeRow",         0, -1, "x",              0, 0, ""},
    {"NoMapping",           0, 2, "{|}[\\]",         20, 7, "{|}[\\]"},
};
// clang-format on

class TextModeText : public ::testing::TestWithParam<TextCase> {};

// Window cells are offset by (20, 5): column 4 becomes screen column 24 and leaves six cells
// before the edge, hence "ABCDEF". The bracket characters stay as given here, whereas graphics
// mode turns them into Danish letters.
TEST_P(TextModeText, Cells) {
  const TextCase& t = GetParam();
  Screen s(false);
  WindowRef w;
  graf::DefineTextWindow(w, 20, 29, 5, 7);
  graf::OpenWindow(w);
  ASSERT_EQ(G.Win.MaxCol, 9);
  const std::vector<uint8_t> before = s.m().memory;
  graf::WriteText(t.col, t.row, t.text);
  // The attributes are the window's, as the clearing left them.
  ExpectOnlyChanged(s, before, ExpectTextAt(s, t.screenCol, t.screenRow, t.written));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextModeText, ::testing::ValuesIn(textCases), testsupport::CaseName{});

// A column past the edge still moves the cursor to where the text would have begun: (10, 1) gives
// 20 + 10 = 30 and 5 + 1 = 6, just right of the window. A row below the window leaves the cursor
// alone.
TEST(TextModeText, ATextCutToNothingStillPlacesTheCursor) {
  struct Case {
    const char* name;
    int16_t col, row;
    int cursorCol, cursorRow;  // the machine's cursor afterwards; -1: where it was
  };
  const Case cases[] = {
      {"AtTheEdge", 10, 1, 30, 6},
      {"BeyondTheLastColumn", 14, 2, 34, 7},
      {"BelowTheLastRow", 0, 3, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new screen for each case, so that neither the cursor nor the memory carries over from the
    // previous one.
    Screen s(false);
    WindowRef w;
    graf::DefineTextWindow(w, 20, 29, 5, 7);
    graf::OpenWindow(w);
    // Puts the cursor at a known place, screen cell (22, 5), that differs from the other expected
    // positions, so that moving and staying can be told apart.
    graf::GotoWindowXY(2, 0);
    ASSERT_EQ(std::make_pair(int{s.m().cursorCol}, int{s.m().cursorRow}), std::make_pair(22, 5));
    const std::vector<uint8_t> before = s.m().memory;
    graf::WriteText(c.col, c.row, "xyz");
    const std::pair<int, int> expected =
        c.cursorCol < 0 ? std::make_pair(22, 5) : std::make_pair(c.cursorCol, c.cursorRow);
    EXPECT_EQ(std::make_pair(int{s.m().cursorCol}, int{s.m().cursorRow}), expected);
    // The predicate allows no address, so the cursor may move but no character or attribute may be
    // written.
    EXPECT_EQ(gw::ChangedOutside(before, s.m(), [](uint32_t) { return false; }), 0u);
  }
}

TEST(TextModeText, TheWindowsAttributeEntry) {
  Screen s(false);
  WindowRef a, b;
  graf::DefineTextWindow(a, 0, 9, 0, 0);
  graf::DefineTextWindow(b, 0, 9, 1, 1);
  graf::SetWindowAttr(b, 2);  // 0x60: black on brown
  graf::OpenWindow(a);
  // Opened last, so the console attribute checked at the end must be this window's. The first
  // window's cells must nevertheless keep their own colours.
  graf::OpenWindow(b);
  // On the four-level grey screen: 0x07 is level 4 on 0, 0x60 level 0 on 4.
  const machine::Cell ca = machine::TextCell(s.m(), 3, 0);
  const machine::Cell cb = machine::TextCell(s.m(), 3, 1);
  EXPECT_EQ(ca.fg, 4);
  EXPECT_EQ(ca.bg, 0);
  EXPECT_EQ(cb.fg, 0);
  EXPECT_EQ(cb.bg, 4);
  EXPECT_EQ(screen::C.ConsoleAttr, 0x60);
}

// ---- The edges of the text screen: nothing wraps, nothing scrolls.

struct EdgeCase {
  const char* name;
  bool console;  // WriteConsoleText (screen cells) rather than WriteText in ScreenWindow
  // Screen cells in both kinds of case, because the current window is ScreenWindow. For a negative
  // column the two calls differ: WriteConsoleText drops the part left of the screen and writes the
  // rest, so "abcdef" at -3 leaves "def" at column 0.
  int16_t col, row;
  std::string text;
  int screenCol, screenRow;
  std::string written;
};
void PrintTo(const EdgeCase& t, std::ostream* os) { *os << t.name; }

// These two strings must stay above edgeCases, which copies them: objects in one source file are
// initialized in the order of their definition.
const std::string eighty(80, 'x');
// The five 'z' would show up at once if the text wrapped or the cut came too late.
const std::string eightyFive = std::string(80, 'y') + "zzzzz";

const EdgeCase edgeCases[] = {
    {"EndsInTheBottomRightCell", false, 78, 24, "AB", 78, 24, "AB"},
    {"TheBottomRightCellAlone", false, 79, 24, "Z", 79, 24, "Z"},
    {"TheWholeBottomRow", false, 0, 24, eighty, 0, 24, eighty},
    {"CutAtTheLastColumn", false, 0, 24, eightyFive, 0, 24, std::string(80, 'y')},
    {"CutInAMiddleRow", false, 75, 10, "abcdefgh", 75, 10, "abcde"},
    {"BelowTheTextScreen", false, 0, 30, "x", 0, 0, ""},
    {"ConsoleLeftOfTheScreen", true, -3, 5, "abcdef", 0, 5, "def"},
    {"ConsoleWhollyLeft", true, -10, 5, "abc", 0, 0, ""},
    {"ConsoleRightOfTheScreen", true, 80, 5, "a", 0, 0, ""},
    {"ConsoleAboveTheScreen", true, 0, -1, "a", 0, 0, ""},
    {"ConsoleBelowTheScreen", true, 0, 25, "a", 0, 0, ""},
    {"ConsoleBottomRight", true, 70, 24, "0123456789", 70, 24, "0123456789"},
};

class TextEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TextEdge, NoWrapNoScroll) {
  const EdgeCase& t = GetParam();
  Screen s(false);
  ASSERT_EQ(G.CurrentWindow, G.ScreenWindow);
  // A picture in every cell, so that a scroll would show everywhere.
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) s.Cell(col, row) = static_cast<uint8_t>('!' + (col + row) % 90);
  // Vertical neighbours differ by 1 modulo 90, so no cell has the same character as the one below
  // it.
  const std::vector<uint8_t> before = s.m().memory;
  // The transcript keeps growing, so its length is noted here and only the part added by the call
  // is compared.
  const size_t transcriptBefore = s.m().transcript.size();
  if (t.console)
    graf::WriteConsoleText(t.col, t.row, t.text);
  else
    graf::WriteText(t.col, t.row, t.text);
  std::set<uint32_t> cells = ExpectTextAt(s, t.screenCol, t.screenRow, t.written);
  // Iterates over a copy because the body inserts into cells. In the set itself, each a + 1 would
  // come up next in the loop and add yet another address, without end.
  for (const uint32_t a : std::set<uint32_t>(cells)) {
    cells.insert(a + 1);
    EXPECT_EQ(s.m().memory[a + 1], screen::C.MachineAttr) << "attribute at " << a;
  }
  ExpectOnlyChanged(s, before, cells);
  // The transcript must hold the text as cut, so dropped characters may not reach it either.
  EXPECT_EQ(s.m().transcript.substr(transcriptBefore), t.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextEdge, ::testing::ValuesIn(edgeCases), testsupport::CaseName{});

// ---- Numbers.

struct NumberCase {
  const char* name;
  // Rounding goes by the exact binary value, with ties away from zero. 0.125 is an exact tie and
  // gives 0.13, while 0.35 is stored slightly below the tie and gives 0.3.
  double value;
  // Width is a minimum: shorter numbers are padded on the left and longer ones keep their digits,
  // so 1000 in width 3 stays "1000". Negative decimals count as 0.
  int16_t width, decimals;
  // At most 100 characters: width 200 gives 99 blanks and "1", and 1e300 keeps the first 100 of
  // its 301 digits. A negative value that rounds to zero keeps its sign, but -0.0 itself is
  // written without one.
  std::string text;
};
void PrintTo(const NumberCase& t, std::ostream* os) { *os << t.name; }

const double nan = std::numeric_limits<double>::quiet_NaN();

// clang-format off
const NumberCase numberCases[] = {
    {"EditorWidth",        65, 3, 0, " 65"},
    {"OneDigit",            7, 3, 0, "  7"},
    {"WiderThanTheField", 1000, 3, 0, "1000"},
    {"Negative",           -5, 3, 0, " -5"},
    {"Decimals",      3.14159, 8, 2, "    3.14"},
    {"TrailingZeros",      12, 0, 3, "12.000"},
    {"HalfUp",            2.5, 0, 0, "3"},
    {"HalfUpOdd",         1.5, 0, 0, "2"},
    {"HalfUpFromZero",    0.5, 0, 0, "1"},
    {"HalfDownNegative", -2.5, 0, 0, "-3"},
    {"HalfInDecimals",  0.125, 0, 2, "0.13"},
    {"QuarterToOne",     0.25, 0, 1, "0.3"},
    {"JustBelowHalf",   2.675, 0, 2, "2.67"},  // 2.67499999... in binary
    {"JustBelowHalf2",   0.35, 0, 1, "0.3"},
    {"RoundsToZero",     -0.4, 3, 0, " -0"},
    {"RoundsToZeroBare", -0.3, 0, 0, "-0"},
    {"RoundsToZeroInDecimals", -0.004, 5, 2, "-0.00"},
    {"TinyNegative",    -1e-7, 0, 2, "-0.00"},
    {"NegativeZero",     -0.0, 0, 1, "0.0"},
    {"NegativeZeroInAField", -0.0, 3, 0, "  0"},
    {"NegativeDecimals",  1.4, 4, -1, "   1"},
    {"WidestField",         1, 200, 0, std::string(99, ' ') + "1"},
    {"Huge",            1e300, 0, 0, "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864"},
    {"NotANumber",        nan, 5, 0, "  NaN"},
};
// clang-format on

class Number : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Number, Formatted) {
  const NumberCase& t = GetParam();
  EXPECT_EQ(graf::FormatNumber(t.value, t.width, t.decimals).str(), t.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Number, ::testing::ValuesIn(numberCases), testsupport::CaseName{});

// Compares three cells from column 4 on, so the leading blanks of the field are checked as well as
// the digits.
TEST(Number, WriteNumberWritesTheFormattedText) {
  Screen s(false);
  graf::WriteNumber(4, 2, 65, 3, 0);
  EXPECT_EQ(s.rig.TextRow(2).substr(4, 3), " 65");
  graf::WriteNumber(4, 3, 7, 3, 0);
  EXPECT_EQ(s.rig.TextRow(3).substr(4, 3), "  7");
}

struct RepeatCase {
  int16_t n;
  size_t length;
};

// The length is held between 0 and 100: 150 gives 100 characters, and -3 gives an empty string.
TEST(RepeatChar, Lengths) {
  // The first element names its type so that the list's type can be deduced; the bare pairs after
  // it could not supply it.
  for (RepeatCase t : {RepeatCase{0, 0}, {1, 1}, {5, 5}, {100, 100}, {150, 100}, {-3, 0}}) {
    const machine::Str s = graf::RepeatChar(t.n, 0xCD);
    EXPECT_EQ(s.size(), t.length) << t.n;
    // Finding no other character proves that the string is uniform. An empty string passes too, so
    // the length needs its own check.
    EXPECT_EQ(s.view().find_first_not_of('\xCD'), std::string_view::npos);
  }
}

}  // namespace
