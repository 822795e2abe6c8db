// The driver's calls of the machine's services, all through the driver's own
// register block C.Regs; only what a call needs is set, the rest keeps what
// the previous call left.
#pragma once

#include <cstdint>

#include "machine/farptr.h"

namespace screen {

// Video-service functions recognised by the whole of AX.
constexpr uint16_t GetDisplayInfo = 0x0004;
constexpr uint16_t GetTextLines = 0x0015;
// ... and those recognised by the low byte of AX, the only byte the driver sets.
constexpr uint8_t GetCursorPosition = 0x16;
constexpr uint8_t SetColourTable = 0x1F;
constexpr uint8_t GetTextAttribute = 0x25;
constexpr uint8_t GetColourTable = 0x42;

constexpr uint8_t VideoInt = 0x28;
constexpr uint8_t BiosVideoInt = 0x10;
constexpr uint8_t KeyboardInt = 0x16;
constexpr uint8_t VectorInt = 0x21;
constexpr uint8_t CtrlCInt = 0x23;
constexpr uint8_t BreakInt = 0x1B;
constexpr uint8_t SystemInt = 0xE0;

// The driver's data block: the queue parameter block, then the 16-byte
// buffer through which the colour table goes to and from the machine.
constexpr uint16_t DataBlockSize = 32;
machine::FarPtr QueueBlock();
machine::FarPtr ColourBuffer();

// The whole of ColourTable to the machine (SetColourTable).
void SendColourTable();
// The machine's table into ColourTable (GetColourTable).
void FetchColourTable();

}  // namespace screen
