// The console driver: the text screen, its attributes and colours, the cursor,
// the keyboard, Ctrl-Break, and standard input and output bound to the console.
// It calls the machine only through its services.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/farptr.h"
#include "machine/machine.h"
#include "machine/registers.h"
#include "machine/services.h"
#include "machine/textstream.h"

namespace screen {

struct ConsoleWindowRect {
  uint8_t left = 0, top = 0, right = machine::LastTextColumn, bottom = machine::LastTextRow;
};

struct ConsoleState {
  bool VpcMode = false;
  std::array<machine::FarPtr, machine::TextRows> ConsoleLines{};
  ConsoleWindowRect ConsoleWindow;
  uint8_t ScreenCols = machine::TextColumns, ScreenRows = machine::TextRows;
  uint8_t CursorCol = 0, CursorRow = 0;
  uint8_t VideoPage = 0;
  uint8_t ConsoleAttr = 0;   // PC form: what the program asks for
  uint8_t DefaultAttr = 0;   // PC form: in force when the program started
  uint8_t LastMapped = 0;    // PC form: what MapAttribute converted last
  uint8_t MachineAttr = 0;   // machine form: written into cells
  uint8_t DefaultMachineAttr = 0;
  std::array<uint8_t, 16> ColourTable{};
  uint8_t ColourCount = 0;
  std::array<uint8_t, 16> SavedColourTable{};
  bool MapColours = false;
  uint8_t GreyRow = 0;
  uint8_t PendingScan = 0;
  bool BreakPending = false;
  uint16_t LineLimit = 126;
  machine::Handler SavedExitProc = nullptr;
  machine::FarPtr SavedBreakVector{};
  machine::RegisterBlock Regs{};  // the driver's own register block
  machine::FarPtr DataBlock{};    // the driver's blocks in the data segment that the services read and fill
};

extern ConsoleState C;

// Grey level of each colour, two levels (row 0) or four (row 1).
extern const std::array<std::array<uint8_t, 16>, 2> GreyMap;

// ---- Detection, attributes and colours.
void InitConsole();  // the driver's start-up, run before graf's
void ConsoleExit();  // the driver's exit procedure
void DetectVpc();
void DetectDisplay();
void BuildConsoleLines();
uint8_t MachineToPcAttr(uint8_t m);
void MapAttribute(uint8_t a);
void InitAttributes();

// ---- Output, cursor and keys.
void WriteChar(uint8_t c);
void WriteString(std::string_view s);
void ScrollUp(uint8_t top, uint8_t bottom);
void ClearConsole();
void GotoXY(uint8_t x, uint8_t y);  // 1-based, inside the console window
void SetCursor(uint8_t col, uint8_t row);  // screen cells from 0
void ReadCursor();
void Beep();
uint8_t ReadConsoleKey();
void CheckBreak();
void BreakHandler();  // on interrupt 0x1B

// ---- The text-file driver.
void AssignConsole(machine::TextStream& f);
uint16_t OpenConsole(machine::TextStream& f);
uint16_t WriteBuffer(machine::TextStream& f);
uint16_t ReadLine(machine::TextStream& f);
uint16_t NoOperation(machine::TextStream& f);

}  // namespace screen
