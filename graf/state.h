// graf's globals, one record: display, drawing, system font, windows and keys.
#pragma once

#include <array>
#include <cstdint>

#include "graf/types.h"
#include "machine/machine.h"
#include "machine/registers.h"
#include "machine/services.h"

namespace graf {

struct GrafState {
  // Display and frame-buffer addressing.
  int16_t MaxX = 0, MaxY = 0;
  uint16_t FrameSegment = 0;
  uint16_t StripLength = 0;
  std::array<uint16_t, 720> ColumnOffsets{};
  std::array<uint16_t, 344> RowOffsets{};
  std::array<FarPtr, machine::TextRows> TextLines{};
  int16_t MaxCol = machine::LastTextColumn, MaxRow = machine::LastTextRow;
  uint8_t TextMode = 1;  // 1 at program start
  FarPtr GraphicsBuffer;
  FarPtr GraphicsParams;     // the 3-byte block handed to ShowGraphicsScreen
  uint8_t OffScreenByte = 0; // what FrameByte gives for a pixel off the screen

  // Drawing.
  uint16_t LinePattern = 0;

  // Errors and the exit chain.
  machine::Handler SavedExitProc = nullptr;
  machine::RegisterBlock Regs{};  // graf's own register block

  // The system font.
  FontHeader SystemFontHeader;
  FarPtr SystemGlyphs;  // 2048 bytes of the data segment
  FontFileState FontFile;

  // Windows.
  WinState Win;
  WindowRef CurrentWindow;
  WindowRef OpenList;
  WindowRef ClosedList;
  WindowRef ScreenWindow;
  WindowRef HelpWindow;
  FarPtr HelpLines;  // the help window's lines block
  std::array<uint8_t, 16> AttrTable{};

  // Keys.
  uint8_t LastKey = 0;
  uint8_t KeyPrefix = 0;
};

extern GrafState G;

constexpr uint16_t GraphicsBufferSize = 32782;
constexpr uint16_t NormalCursor = 0x0607;
constexpr uint16_t IdleCursor = 0x0F0F;

}  // namespace graf
