/*
 * Checks how graf's pixel and text geometry follows the machine's configuration, and what the
 * switches between the text and graphics screens change. The tests build a Display, some with a
 * large and some with a small screen, then read the limits and offset tables in G or call graf's
 * drawing and mode routines, and look for the effect in the machine's memory and recorded state.
 * The geometry is read from G and not from the Display, so the Display has to be built first, and
 * the numbers expected are those of the screen it was built with.
 */
#include <gtest/gtest.h>

#include <string>

#include "graf/display.h"
#include "graf/primitives.h"
#include "machine/memory.h"
#include "machine/runtime.h"
#include "tests/graf_core/core.h"
#include "tests/support/casename.h"

namespace {

using graf::G;
using grafcore::Display;

// One pixel and the place it must land. The byte counts from the frame base and is the column
// offset plus the row offset; the bit is 7 - x mod 8. On the large screen (16, 0) gives 705 + 686
// = 1391 and bit 7, while (719, 343) lies in strip 44, in the second byte, and gives 44 * 704 + 0
// + 0 = 30976 and bit 0.
struct CornerCase {
  const char* name;
  bool large;
  bool atD000;
  int16_t x, y;
  uint32_t byte;
  uint8_t bit;
};

// clang-format off
const CornerCase cornerCases[] = {
    {"LargeOrigin",       true,  true,    0,   0,   687, 7},
    {"LargeSecondByte",   true,  true,    8,   0,   686, 7},
    {"LargeSecondStrip",  true,  true,   16,   0,  1391, 7},
    {"LargeTopRight",     true,  true,  719, 343, 30976, 0},
    {"LargeTopRightF000", true,  false, 719, 343, 30976, 0},
    {"SmallOrigin",       false, true,    0,   0,   511, 7},
    {"SmallTopRight",     false, true,  559, 255, 17408, 0},
    {"SmallOriginF000",   false, false,   0,   0,   511, 7},
};
// clang-format on

class Corner : public ::testing::TestWithParam<CornerCase> {};

// A pixel set through the tables lands in exactly one bit of the frame
// buffer of the machine's segment, and the machine shows it there.
TEST_P(Corner, PixelLandsInItsByteAndBit) {
  const CornerCase& t = GetParam();
  Display d(machine::Config{.largeScreen = t.large, .frameAtD000 = t.atD000});
  EXPECT_EQ(G.FrameSegment, t.atD000 ? 0xD000 : 0xF000);
  EXPECT_EQ(graf::FrameByte(t.x, t.y), &d.m().memory[d.FrameBase() + t.byte]);

  graf::PlotPixel(t.x, t.y);
  // Comparing the whole byte shows that its other seven bits stayed 0; the pixel count below
  // extends that to the rest of the frame.
  EXPECT_EQ(d.FrameAt(t.byte), 1u << t.bit);
  EXPECT_TRUE(d.rig.Pixel(t.x, t.y));
  EXPECT_EQ(d.CountSetPixels(), 1);
}

INSTANTIATE_TEST_SUITE_P(Display, Corner, ::testing::ValuesIn(cornerCases), testsupport::CaseName{});

TEST(Display, GeometryAndOffsetTablesOfBothScreens) {
  {
    Display d(machine::Config{.largeScreen = true});
    EXPECT_EQ(G.MaxX, 719);
    EXPECT_EQ(G.MaxY, 343);
    EXPECT_EQ(G.StripLength, 704);
    // A strip is 16 pixels wide, two bytes to a row, and its left byte has the higher address:
    // column 7 adds 1 and column 15 adds 0. Column 16 opens the next strip, at 704 + 1 = 705.
    EXPECT_EQ(G.ColumnOffsets[7], 1);
    EXPECT_EQ(G.ColumnOffsets[15], 0);
    EXPECT_EQ(G.ColumnOffsets[16], 705);
    // Offsets fall by 2 bytes a row as y grows, so the highest row comes first in memory and row 0
    // is at 343 * 2 = 686.
    EXPECT_EQ(G.RowOffsets[343], 0);
    EXPECT_EQ(G.RowOffsets[0], 686);
  }
  {
    Display d(machine::Config{.largeScreen = false});
    EXPECT_EQ(G.MaxX, 559);
    EXPECT_EQ(G.MaxY, 255);
    EXPECT_EQ(G.StripLength, 512);
    EXPECT_EQ(G.ColumnOffsets[16], 513);
    EXPECT_EQ(G.ColumnOffsets[560], 0) << "entries past the screen stay unused";
    EXPECT_EQ(G.RowOffsets[0], 510);
  }
}

// Every pixel of the screen has a byte and bit of its own.
TEST(Display, EveryPixelMapsToItsOwnBit) {
  for (bool large : {true, false}) {
    Display d(machine::Config{.largeScreen = large});
    std::vector<uint8_t> seen(d.FrameSpan(), 0);
    for (int16_t y = 0; y <= G.MaxY; ++y)
      for (int16_t x = 0; x <= G.MaxX; ++x) {
        // The unsigned cast turns an address just below the frame base into a huge offset, so the
        // single ASSERT_LT guards both ends. It must pass before the offset is used to index seen.
        const auto off = static_cast<uint32_t>(graf::FrameByte(x, y) - &d.m().memory[d.FrameBase()]);
        ASSERT_LT(off, d.FrameSpan());
        const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
        ASSERT_EQ(seen[off] & bit, 0) << x << "," << y;
        seen[off] = static_cast<uint8_t>(seen[off] | bit);
      }
  }
}

TEST(Display, FrameByteOffTheScreenIsAScratchByteReadingZero) {
  Display d;
  std::vector<uint8_t> before = d.m().memory;
  for (auto [x, y] : {std::pair<int16_t, int16_t>{-1, 0}, {720, 0}, {0, -1}, {0, 344}, {-32768, 32767}}) {
    // Each round leaves 0xFF in the byte it was given, so the check for 0 in the next round also
    // shows that an earlier write does not come back.
    uint8_t* b = graf::FrameByte(x, y);
    EXPECT_EQ(*b, 0);
    *b = 0xFF;
  }
  EXPECT_EQ(d.m().memory, before);
}

TEST(Display, GraphicsAndTextSwitchGridsAndCallTheServiceOnce) {
  Display d(machine::Config{.largeScreen = true});
  graf::G.GraphicsBuffer = machine::FarPtr{0x2345, 0};
  // Taken after the Display is built, so calls made during its set-up do not count.
  const uint32_t calls = d.m().videoCalls;

  graf::EnterGraphics();
  EXPECT_EQ(G.TextMode, 0);
  // A cell is 8 x 8 pixels and cells count from 0: 720 / 8 - 1 = 89 and 344 / 8 - 1 = 42.
  EXPECT_EQ(G.MaxCol, 89);
  EXPECT_EQ(G.MaxRow, 42);
  EXPECT_FALSE(d.m().textShown);
  EXPECT_EQ(d.m().videoCalls, calls + 1);
  // The segment 0x2345 of GraphicsBuffer is passed low byte first, which is why the buffer is set
  // before the switch.
  EXPECT_EQ(d.m().graphicsBlock, (std::array<uint8_t, 3>{0, 0x45, 0x23}));

  graf::EnterGraphics();
  EXPECT_EQ(d.m().videoCalls, calls + 1) << "a second switch makes no call";

  graf::EnterText();
  EXPECT_EQ(G.TextMode, 1);
  EXPECT_EQ(G.MaxCol, 79);
  EXPECT_EQ(G.MaxRow, 24);
  EXPECT_TRUE(d.m().textShown);
  const uint32_t afterText = d.m().videoCalls;
  graf::EnterText();
  EXPECT_EQ(d.m().videoCalls, afterText);
}

TEST(Display, SmallScreenGrid) {
  Display d(machine::Config{.largeScreen = false});
  graf::EnterGraphics();
  // By the same rule as on the large screen, 560 / 8 - 1 = 69 and 256 / 8 - 1 = 31.
  EXPECT_EQ(G.MaxCol, 69);
  EXPECT_EQ(G.MaxRow, 31);
}

// Back in text mode the console is cleared and its cursor is at the top left;
// the frame buffer keeps its picture.
TEST(Display, EnterTextClearsTheConsoleButNotTheFrameBuffer) {
  Display d;
  machine::WriteLn(machine::Output(), "old text");
  // Makes sure there is text to clear; otherwise the empty row after EnterText would prove
  // nothing.
  ASSERT_EQ(grafcore::Trimmed(d.rig.TextRow(0)), "old text");
  graf::EnterGraphics();
  graf::PlotPixel(100, 100);
  graf::EnterText();
  EXPECT_EQ(grafcore::Trimmed(d.rig.TextRow(0)), "");
  EXPECT_EQ(d.m().cursorCol, 0);
  EXPECT_EQ(d.m().cursorRow, 0);
  EXPECT_TRUE(d.rig.Pixel(100, 100));
}

TEST(Display, TextLinesFromTheServiceOrThePcScreen) {
  {
    Display d(machine::Config{.vpcQueue = false, .textSegment = 0xC000, .textLineStride = 256});
    graf::BuildTextLines();
    for (uint16_t i = 0; i < 25; ++i)
      EXPECT_EQ(G.TextLines[i], (machine::FarPtr{0xC000, static_cast<uint16_t>(256 * i)}));
  }
  {
    // Here the lines lie in segment 0xB000 at 160 bytes each, 80 characters with their attributes:
    // 24 * 160 = 3840.
    Display d(machine::Config{.vpcQueue = true});
    graf::BuildTextLines();
    EXPECT_EQ(G.TextLines[0], (machine::FarPtr{0xB000, 0}));
    EXPECT_EQ(G.TextLines[24], (machine::FarPtr{0xB000, 3840}));
  }
}

TEST(Display, CursorShapeThroughTheBios) {
  Display d;
  graf::SetCursorShape(graf::IdleCursor);
  EXPECT_EQ(d.m().cursorShape, 0x0F0F);
  graf::SetCursorShape(graf::NormalCursor);
  EXPECT_EQ(d.m().cursorShape, 0x0607);
}

}  // namespace
