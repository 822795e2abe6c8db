// Console output: characters straight into the text-line cells, scrolling,
// clearing and the cursor.
#include <algorithm>
#include <cstring>

#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/runtime.h"
#include "screen/console.h"
#include "screen/servicecalls.h"

namespace screen {

namespace {

// A cell is two bytes, character then attribute, so column 5 begins 10 bytes into its line.
uint8_t* CellAt(uint8_t col, uint8_t row) {
  return machine::Ptr(C.ConsoleLines[row] + static_cast<uint16_t>(2 * col));
}

// Touches the window's columns only and fills them with blanks in the current MachineAttr, so a
// changed colour must be mapped before this runs.
void BlankLine(uint8_t row) {
  const ConsoleWindowRect& w = C.ConsoleWindow;
  uint8_t* cell = CellAt(w.left, row);
  for (int col = w.left; col <= w.right; ++col, cell += 2) {
    cell[0] = ' ';
    cell[1] = C.MachineAttr;
  }
}

// Moves the row only. On the window's bottom row the text scrolls up instead and the cursor stays
// where it is.
void LineFeed() {
  if (C.CursorRow < C.ConsoleWindow.bottom)
    ++C.CursorRow;
  else
    ScrollUp(C.ConsoleWindow.top, C.ConsoleWindow.bottom);
}

// The driver's cursor is held to the screen's cells, as the machine holds its
// own: a position from outside never addresses memory beyond the text lines.
void HoldCursor(uint8_t col, uint8_t row) {
  C.CursorCol = std::min<uint8_t>(col, static_cast<uint8_t>(C.ScreenCols - 1));
  C.CursorRow = std::min<uint8_t>(row, static_cast<uint8_t>(C.ScreenRows - 1));
}

}  // namespace

// Moves only the driver's own cursor; the machine's follows when a caller uses SetCursor.
// Backspace stops at the window's left edge and erases nothing, which is why erasing a character
// takes "\b \b". Backspace and bell stay out of the transcript.
void WriteChar(uint8_t c) {
  const ConsoleWindowRect& w = C.ConsoleWindow;
  switch (c) {
    case 13:
      C.CursorCol = w.left;
      machine::Transcript(c);
      return;
    case 10:
      LineFeed();
      machine::Transcript(c);
      return;
    case 8:
      if (C.CursorCol > w.left) --C.CursorCol;
      return;
    case 7:
      Beep();
      return;
    default:
      break;
  }
  uint8_t* cell = CellAt(C.CursorCol, C.CursorRow);
  cell[0] = c;
  cell[1] = C.MachineAttr;
  machine::Transcript(c);
  // The wrap comes at once: in a window of columns 0 to 79, a character written at 79 leaves the
  // cursor at column 0 of the next row, and on the bottom row this scrolls.
  if (C.CursorCol >= w.right) {
    C.CursorCol = w.left;
    LineFeed();
  } else {
    ++C.CursorCol;
  }
}

void WriteString(std::string_view s) {
  for (char c : s) WriteChar(static_cast<uint8_t>(c));
}

// Copies from the top down, so each row is read before it is overwritten. With top equal to bottom
// nothing is copied and the one row is blanked.
void ScrollUp(uint8_t top, uint8_t bottom) {
  if (bottom >= C.ScreenRows || top > bottom) return;
  const ConsoleWindowRect& w = C.ConsoleWindow;
  auto bytes = static_cast<size_t>(2 * (w.right - w.left + 1));
  for (int r = top; r < bottom; ++r)
    std::memmove(CellAt(w.left, static_cast<uint8_t>(r)), CellAt(w.left, static_cast<uint8_t>(r + 1)), bytes);
  BlankLine(bottom);
}

void ClearConsole() {
  // Must come before the blanking, which writes MachineAttr into the cells.
  if (C.ConsoleAttr != C.LastMapped) MapAttribute(C.ConsoleAttr);
  for (int row = C.ConsoleWindow.top; row <= C.ConsoleWindow.bottom; ++row) BlankLine(static_cast<uint8_t>(row));
  SetCursor(C.ConsoleWindow.left, C.ConsoleWindow.top);
}

// A position outside the window is ignored, not clipped: with 80 columns, x = 80 reaches the last
// one and x = 81 leaves the cursor alone.
void GotoXY(uint8_t x, uint8_t y) {
  const ConsoleWindowRect& w = C.ConsoleWindow;
  if (x == 0 || y == 0 || x - 1 > w.right - w.left || y - 1 > w.bottom - w.top) return;
  SetCursor(static_cast<uint8_t>(w.left + x - 1), static_cast<uint8_t>(w.top + y - 1));
}

void SetCursor(uint8_t col, uint8_t row) {
  // The registers are loaded from the held position, so the driver and the machine agree: column
  // 200 on an 80-column screen becomes 79 for both.
  HoldCursor(col, row);
  C.Regs.SetAH(machine::SetCursorPositionCall);
  C.Regs.SetBH(C.VideoPage);
  C.Regs.SetDH(C.CursorRow);
  C.Regs.SetDL(C.CursorCol);
  machine::Intr(BiosVideoInt, C.Regs);
}

void ReadCursor() {
  C.Regs.SetAL(machine::GetCursorPosition);
  machine::Intr(VideoInt, C.Regs);
  // BL is the column and BH the row; both are held because the row indexes ConsoleLines.
  HoldCursor(C.Regs.BL(), C.Regs.BH());
}

void Beep() {
  C.Regs.SetCL(machine::ConsoleOutputCall);
  C.Regs.SetDL(machine::BellCharacter);
  machine::Intr(SystemInt, C.Regs);
}

}  // namespace screen
