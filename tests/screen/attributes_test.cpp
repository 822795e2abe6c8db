/*
 * Checks how a PC attribute becomes the byte stored in a text cell: bits 3 to 6 number one of
 * sixteen colour table entries, bit 2 is blink and bit 1 is set. The parameterised test writes
 * through standard output and reads the cell back; others call screen::MapAttribute and compare
 * the driver's table with the machine's. They share the global screen::C, so each builds a Console
 * first, which selects its machine and runs InitConsole.
 */
#include <gtest/gtest.h>

#include "tests/screen/console.h"
#include "tests/support/casename.h"

namespace {

using screen::C;
using screentest::Console;

struct MapCase {
  const char* name;
  bool greyMapping;
  bool largeScreen;
  uint8_t attr;      // PC form, as the program asks for it
  uint8_t bg, fg;    // what the cell shows
};
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }


// clang-format off
const MapCase mapCases[] = {
    {"TwoLevels07",     true,  false, 0x07, 0, 4},
    {"TwoLevels70",     true,  false, 0x70, 4, 0},
    {"TwoLevels77",     true,  false, 0x77, 0, 4},   // equal levels twice: black background
    {"TwoLevelsHelp60", true,  false, 0x60, 4, 0},
    {"FourLevels1F",    true,  true,  0x1F, 0, 12},
    {"FourLevels11",    true,  true,  0x11, 0, 4},   // second lookup with the level found
    {"FourLevels44",    true,  true,  0x44, 4, 8},
    {"FourLevelsBlink", true,  true,  0x9F, 0, 12},
    {"Colours1F",       false, true,  0x1F, 1, 15},
    {"ColoursBlink",    false, true,  0xCE, 4, 14},
};
// clang-format on

class Mapping : public ::testing::TestWithParam<MapCase> {};

// The attribute goes all the way: written through standard output, the cell
// holds the machine form, and the machine's table resolves it to the pair.
TEST_P(Mapping, CellShowsTheMappedPair) {
  const MapCase& t = GetParam();
  Console con(machine::Config{.largeScreen = t.largeScreen, .greyMapping = t.greyMapping});
  ASSERT_EQ(C.MapColours, t.greyMapping);
  ASSERT_EQ(C.GreyRow, t.largeScreen ? 1 : 0);
  C.ConsoleAttr = t.attr;
  machine::Write(machine::Output(), "X");

  EXPECT_EQ(C.LastMapped, t.attr);
  uint8_t stored = con.rig.TextAttr(0, 0);
  EXPECT_EQ(stored, C.MachineAttr);
  EXPECT_EQ(stored & 0x83, 0x02) << "bit 1 set, bits 0 and 7 clear";
  // Bits 3 to 6 are the entry number. For Colours1F the entry must be 15 << 4 | 1 = 0xF1:
  // foreground in the high nibble, the reverse of the PC form.
  uint8_t entry = C.ColourTable[(stored >> 3) & 15];
  EXPECT_EQ(entry, static_cast<uint8_t>(t.fg << 4 | t.bg)) << "nibbles swapped, blink dropped";
  machine::Cell cell = machine::TextCell(con.m(), 0, 0);
  EXPECT_EQ(cell.ch, 'X');
  EXPECT_EQ(cell.bg, t.bg);
  EXPECT_EQ(cell.fg, t.fg);
  EXPECT_EQ(cell.blink, (t.attr & 0x80) != 0);
}

INSTANTIATE_TEST_SUITE_P(Attributes, Mapping, ::testing::ValuesIn(mapCases), testsupport::CaseName{});

// Entry 1's 0x07 with its nibbles swapped is 0x70, and blink adds 0x80, hence 0xF0. The driver
// puts these colours in its own entry 0, so the same attribute becomes 0 * 8 + 2 + 4 = 0x06.
TEST(Attributes, StartUpAttributeTakesEntryZeroWithItsBlink) {
  // Machine attribute 0x0C: entry 1 (0x07 there) with blink.
  Console con(machine::Config{.greyMapping = false, .startAttr = 0x0C});
  EXPECT_EQ(C.DefaultAttr, 0xF0);
  EXPECT_EQ(C.ConsoleAttr, 0xF0);
  EXPECT_EQ(C.ColourCount, 1);
  EXPECT_EQ(C.ColourTable[0], 0x07);
  EXPECT_EQ(C.DefaultMachineAttr, 0x06);
  EXPECT_EQ(con.m().colourTable[0], 0x07) << "the machine received the table";
  EXPECT_EQ(C.ColourTable[15], 0x70) << "entry 15 keeps the machine's value until used";
  EXPECT_EQ(C.SavedColourTable, con.m().config.colourTable);
}

// The call count is taken after start-up, which sends a table too. The first lookup fills entry 1
// and sends the table; the second finds the entry.
TEST(Attributes, SameAttributeTwiceTakesOneEntryAndOneTableCall) {
  Console con(machine::Config{.greyMapping = false});
  uint32_t calls = con.m().videoCalls;
  screen::MapAttribute(0x1F);
  uint8_t first = C.MachineAttr;
  screen::MapAttribute(0x1F);
  EXPECT_EQ(C.MachineAttr, first);
  EXPECT_EQ(first, 8 * 1 + 2);
  EXPECT_EQ(C.ColourCount, 2);
  EXPECT_EQ(con.m().videoCalls, calls + 1);
  EXPECT_EQ(con.m().colourTable[1], 0xF1);
}

// The loop maps 0x10 to 0x1E into entries 1 to 15. 0x9F and 0x2F then ask for colours the full
// table lacks, so both fall back to entry 0 and differ in blink alone, giving 6 and 2. Nothing is
// overwritten or sent, and 0x15 is still found in entry 6.
TEST(Attributes, SeventeenthAttributeGetsTheStartUpEntryWithItsOwnBlink) {
  Console con(machine::Config{.greyMapping = false});
  // Entry 0 is the start-up attribute 0x07; fifteen more fill the table.
  for (uint8_t a = 0x10; a < 0x1F; ++a) screen::MapAttribute(a);
  ASSERT_EQ(C.ColourCount, 16);
  EXPECT_EQ(C.MachineAttr, 8 * 15 + 2);
  EXPECT_EQ(con.m().colourTable, C.ColourTable);
  auto table = C.ColourTable;
  uint32_t calls = con.m().videoCalls;

  screen::MapAttribute(0x9F);
  EXPECT_EQ(C.MachineAttr, 0 * 8 + 2 + 4);
  screen::MapAttribute(0x2F);
  EXPECT_EQ(C.MachineAttr, 0 * 8 + 2);
  EXPECT_EQ(C.ColourCount, 16);
  EXPECT_EQ(C.ColourTable, table);
  EXPECT_EQ(con.m().videoCalls, calls);
  screen::MapAttribute(0x15);  // already there: entry 1 holds 0x10's colours
  EXPECT_EQ(C.MachineAttr, 8 * 6 + 2);
}

// Blink stays out of the table: 0x1E and 0x9E share entry 1, holding 0xE1, and their machine bytes
// are 10 and 14.
TEST(Attributes, MachineToPcAttrSwapsBackAndBlinks) {
  Console con(machine::Config{.greyMapping = false});
  screen::MapAttribute(0x1E);
  EXPECT_EQ(screen::MachineToPcAttr(C.MachineAttr), 0x1E);
  EXPECT_EQ(screen::MachineToPcAttr(static_cast<uint8_t>(C.MachineAttr | 4)), 0x9E);
  screen::MapAttribute(0x9E);
  EXPECT_EQ(C.MachineAttr, 8 * 1 + 2 + 4);
  EXPECT_EQ(screen::MachineToPcAttr(C.MachineAttr), 0x9E);
}

// Cells are pairs of character and attribute, 160 bytes to a row, from linear address 0xB0000. A
// ConsoleAttr of 0 stands for DefaultAttr, so 'B' gets 0x07.
TEST(Attributes, VpcScreenTakesPcAttributesUnchanged) {
  Console con(machine::Config{.vpcQueue = true});
  ASSERT_TRUE(C.VpcMode);
  EXPECT_EQ(C.ConsoleLines[0], (machine::FarPtr{0xB000, 0}));
  EXPECT_EQ(C.ConsoleLines[24], (machine::FarPtr{0xB000, 24 * 160}));
  auto table = C.ColourTable;
  uint32_t calls = con.m().videoCalls;

  C.ConsoleAttr = 0x1F;
  machine::Write(machine::Output(), "A");
  C.ConsoleAttr = 0;
  machine::Write(machine::Output(), "B");
  const uint8_t* text = &con.m().memory[0xB0000];
  EXPECT_EQ(text[0], 'A');
  EXPECT_EQ(text[1], 0x1F);
  EXPECT_EQ(text[2], 'B');
  EXPECT_EQ(text[3], C.DefaultAttr);
  EXPECT_EQ(C.DefaultAttr, 0x07);
  EXPECT_EQ(C.ColourTable, table);
  EXPECT_EQ(con.m().videoCalls, calls);
}

// Rows are 256 bytes apart here, not 160, so row 3 starts at offset 768.
TEST(Attributes, QueueOpenFailsWithoutTheVpcQueue) {
  Console con;
  EXPECT_FALSE(C.VpcMode);
  // The lines as the video service reports them.
  EXPECT_EQ(C.ConsoleLines[3], (machine::FarPtr{con.m().config.textSegment, 3 * 256}));
}

}  // namespace
