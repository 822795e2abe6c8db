// The numbers of the machine's services, as the machine dispatches them and
// the units call them: the software interrupts, their functions, the places
// in the video service's tables, and the size of the text screen.
#pragma once

#include <cstdint>

namespace machine {

// The software interrupts (Intr).
constexpr uint8_t VideoInt = 0x28;      // the video service: the function in AX
constexpr uint8_t BiosVideoInt = 0x10;  // BIOS video: the function in AH
constexpr uint8_t KeyboardInt = 0x16;   // BIOS keyboard: the function in AH
constexpr uint8_t VectorInt = 0x21;     // the vector calls: the function in AH, the vector in AL
constexpr uint8_t CtrlCInt = 0x23;      // Ctrl-C: the system ends the program
constexpr uint8_t BreakInt = 0x1B;      // Ctrl-Break: the program's own handler
constexpr uint8_t SystemInt = 0xE0;     // the system calls: the function in CL

// Video-service functions recognised by the whole of AX ...
constexpr uint16_t ShowTextScreen = 0x0001;
constexpr uint16_t ShowGraphicsScreen = 0x0100;  // the mode block at CX:DX
constexpr uint16_t GetGraphicsInfo = 0x0003;     // ES:SI the graphics table
constexpr uint16_t GetDisplayInfo = 0x0004;      // ES:SI the display table
constexpr uint16_t GetTextLines = 0x0015;        // ES:BX the line offsets, DX their segment
// ... and those recognised by the low byte of AX alone.
constexpr uint8_t GetCursorPosition = 0x16;  // BL column, BH row
constexpr uint8_t SetColourTable = 0x1F;     // 16 bytes from DS:DX
constexpr uint8_t GetTextAttribute = 0x25;   // AH
constexpr uint8_t GetColourTable = 0x42;     // 16 bytes to DS:DX

// Where the video service's tables tell the display apart.
constexpr uint16_t DisplayFlagsByte = 18;  // of the display table: bit 0 grey mapping, bit 1 large screen
constexpr uint8_t GreyMappingBit = 0x01;
constexpr uint8_t LargeScreenBit = 0x02;
constexpr uint16_t FrameAtD000Byte = 53;  // of the graphics table: nonzero, the frame buffer at 0xD000

// BIOS video functions (AH).
constexpr uint8_t SetCursorShapeCall = 0x01;     // CX the shape
constexpr uint8_t SetCursorPositionCall = 0x02;  // BH page, DH row, DL column
constexpr uint8_t GetVideoModeCall = 0x0F;       // AL mode, AH columns, BH page
constexpr uint8_t MonochromeTextMode = 7;

// BIOS keyboard functions (AH).
constexpr uint8_t TakeKeyCall = 0x00;     // waits; AL the character, AH the scan code
constexpr uint8_t KeyWaitingCall = 0x01;  // the zero flag clear when a key waits, AX that key

// Vector calls (AH).
constexpr uint8_t GetVectorCall = 0x35;  // ES:BX the vector
constexpr uint8_t SetVectorCall = 0x25;  // the vector from DS:DX
constexpr uint16_t VectorCall(uint8_t function, uint8_t vector) {
  return static_cast<uint16_t>(function << 8 | vector);
}

// System calls (CL).
constexpr uint16_t OpenQueueCall = 0x0087;  // the whole of CX; DS:DX the queue block
constexpr uint8_t ConsoleOutputCall = 0x02;  // DL the character; only the bell is heard
constexpr uint8_t BellCharacter = 7;

// The text screen: 80 columns of 25 rows, two bytes a cell.
constexpr uint8_t TextColumns = 80;
constexpr uint8_t TextRows = 25;
constexpr uint8_t LastTextColumn = TextColumns - 1;
constexpr uint8_t LastTextRow = TextRows - 1;
constexpr uint16_t TextLineBytes = 2 * TextColumns;

}  // namespace machine
