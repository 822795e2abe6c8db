/*
 * Checks what text written to standard output does to the screen: wrapping, scrolling, control
 * characters, cursor moves and clearing, and what happens after the driver has shut down. Each
 * test starts a fresh Console, writes through the run-time's Output stream and reads the result
 * back from the machine's cells, cursor and transcript. GotoXY counts columns and rows from 1,
 * while the cursor and TextRow count from 0.
 */
#include <gtest/gtest.h>

#include "machine/memory.h"
#include "machine/registers.h"
#include "tests/screen/console.h"

namespace {

using screen::C;
using screentest::Console;
using screentest::Spaces;

// The wrap comes with the 80th character itself, not with the 81st. On the bottom row it therefore
// scrolls at once: the B row ends up in row 23, row 24 is blank, and "second" moves from row 1 to
// row 0.
TEST(Output, EightiethCharacterWrapsAndOnTheBottomRowScrolls) {
  Console con;
  std::string row(80, 'A');
  machine::Write(machine::Output(), row);
  EXPECT_EQ(con.rig.TextRow(0), row);
  EXPECT_EQ(con.Cursor(), std::make_pair(0, 1));

  machine::Write(machine::Output(), "second");
  screen::GotoXY(1, 25);
  std::string bottom(80, 'B');
  machine::Write(machine::Output(), bottom);
  EXPECT_EQ(con.rig.TextRow(0), "second" + Spaces(74));
  EXPECT_EQ(con.rig.TextRow(23), bottom);
  EXPECT_EQ(con.rig.TextRow(24), Spaces(80));
  EXPECT_EQ(con.Cursor(), std::make_pair(0, 24));
}

TEST(Output, LineFeedOnBottomRowScrollsInTheCurrentAttribute) {
  Console con(machine::Config{.greyMapping = false});
  machine::Write(machine::Output(), "top\r\n");
  screen::GotoXY(1, 25);
  machine::Write(machine::Output(), "last");
  // Set after "last" is written, so only the row that scrolls in can take 0x1F: foreground 15 on
  // background 1.
  C.ConsoleAttr = 0x1F;
  machine::Write(machine::Output(), "\n");
  EXPECT_EQ(con.rig.TextRow(23), "last" + Spaces(76));
  EXPECT_EQ(con.rig.TextRow(24), Spaces(80));
  EXPECT_EQ(con.Cursor(), std::make_pair(4, 24)) << "a line feed keeps the column";
  // Both edges are checked to show that the fill spans the full width.
  for (int col : {0, 79}) {
    machine::Cell cell = machine::TextCell(con.m(), col, 24);
    EXPECT_EQ(cell.fg, 15);
    EXPECT_EQ(cell.bg, 1);
  }
  EXPECT_EQ(con.rig.TextRow(0), Spaces(80)) << "\"top\" went off the screen";
}

TEST(Output, ControlCharacters) {
  Console con;
  // Carriage return only moves to column 0; backspace moves back without
  // erasing and does nothing at column 0; the bell leaves the cursor.
  machine::Write(machine::Output(), "\babc\rX");
  EXPECT_EQ(con.rig.TextRow(0).substr(0, 4), "Xbc ");
  // The cursor is at column 1 after the X, so the first backspace reaches column 0 and the other
  // two must do nothing.
  machine::Write(machine::Output(), "\b\b\b");
  EXPECT_EQ(con.Cursor(), std::make_pair(0, 0));
  EXPECT_EQ(con.rig.TextRow(0).substr(0, 4), "Xbc ");
  machine::Write(machine::Output(), "\r\nde\x07");
  EXPECT_EQ(con.m().bells, 1u);
  EXPECT_EQ(con.Cursor(), std::make_pair(2, 1));
  EXPECT_EQ(con.rig.TextRow(1).substr(0, 3), "de ");
  // The host's copy holds what reached the screen, line ends included.
  EXPECT_EQ(con.m().transcript, "abc\rX\r\nde");
}

// A target outside 80 by 25 is ignored as a whole, not clamped: (5, 0) has a valid column, yet
// neither coordinate moves. The machine's cursor and the driver's CursorCol must agree on that.
TEST(Output, GotoXYInsideTheWindowOnly) {
  Console con;
  screen::GotoXY(3, 4);
  EXPECT_EQ(con.Cursor(), std::make_pair(2, 3));
  for (auto [x, y] : {std::pair<uint8_t, uint8_t>{0, 5}, {5, 0}, {81, 1}, {1, 26}}) {
    screen::GotoXY(x, y);
    EXPECT_EQ(con.Cursor(), std::make_pair(2, 3)) << int(x) << "," << int(y);
    EXPECT_EQ(C.CursorCol, 2);
  }
  screen::GotoXY(80, 25);
  EXPECT_EQ(con.Cursor(), std::make_pair(79, 24));
  screen::GotoXY(1, 1);
  EXPECT_EQ(con.Cursor(), std::make_pair(0, 0));
  machine::Write(machine::Output(), "Z");
  EXPECT_EQ(con.rig.TextRow(0)[0], 'Z');
}

TEST(Output, StartsAtTheMachinesCursor) {
  Console con(machine::Config{.startCol = 10, .startRow = 2});
  EXPECT_EQ(C.CursorCol, 10);
  EXPECT_EQ(C.CursorRow, 2);
  machine::Write(machine::Output(), "hi");
  EXPECT_EQ(con.rig.TextRow(2).substr(10, 3), "hi ");
}

// 0x4E is background 4 and foreground 14. The last cell, column 79 of row 24, shows that the
// clearing reaches the end of the screen.
TEST(Output, ClearConsoleBlanksInConsoleAttr) {
  Console con(machine::Config{.greyMapping = false});
  machine::Write(machine::Output(), "junk\r\nmore");
  C.ConsoleAttr = 0x4E;
  screen::ClearConsole();
  for (int row : {0, 1, 24}) EXPECT_EQ(con.rig.TextRow(row), Spaces(80));
  machine::Cell cell = machine::TextCell(con.m(), 79, 24);
  EXPECT_EQ(cell.fg, 14);
  EXPECT_EQ(cell.bg, 4);
  EXPECT_EQ(con.Cursor(), std::make_pair(0, 0));
}

TEST(Output, TextsAreCodePage865Bytes) {
  Console con;
  // The literal is split because a hex escape takes in every hex digit that follows: "\x9Bd" would
  // be read as one number too large for a char.
  const std::string text = "R\x9B" "dgr\x91" "d p\x86 fl\x9B" "de \x92\x9D\x8F";
  machine::WriteLn(machine::Output(), text);
  EXPECT_EQ(con.rig.TextRow(0).substr(0, text.size()), text);
  EXPECT_EQ(con.m().transcript, text + "\r\n");
}

// ConsoleExit is called directly, so the test can go on and write afterwards. It must unlink
// itself from the exit chain and give back the break vector and the colour table.
TEST(Output, AfterConsoleExitOutputIsDiscardedAndTheMachineRestored) {
  Console con;
  machine::Write(machine::Output(), "kept");
  EXPECT_EQ(C.SavedBreakVector, (machine::FarPtr{machine::CodeSegment, 0})) << "the machine's own routine";
  EXPECT_EQ(con.m().vectors[0x1B], machine::CodeAddress(&screen::BreakHandler));

  machine::Handler before = machine::ExitProc();
  EXPECT_EQ(before, &screen::ConsoleExit);
  screen::ConsoleExit();
  EXPECT_EQ(machine::ExitProc(), nullptr) << "the run-time's procedure before the driver's";
  EXPECT_EQ(con.m().vectors[0x1B], C.SavedBreakVector);
  EXPECT_EQ(con.m().colourTable, con.m().config.colourTable);

  // These 235 characters force the stream to empty its buffer in the middle of a write; the
  // WriteLn below covers a short text with a line end. Neither may reach the screen or the
  // transcript.
  machine::Write(machine::Output(), "gone, and more than a buffer full: " + std::string(200, 'x'));
  machine::WriteLn(machine::Output(), "gone");
  EXPECT_EQ(con.rig.TextRow(0), "kept" + Spaces(76));
  EXPECT_EQ(con.rig.TextRow(1), Spaces(80));
  EXPECT_EQ(con.m().transcript, "kept");
}

}  // namespace
