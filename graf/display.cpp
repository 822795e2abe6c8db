// Display modes and frame-buffer addressing.
#include "graf/display.h"

#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/word.h"
#include "screen/console.h"

namespace graf {
namespace {

// Video service functions (whole of AX).
constexpr uint16_t ShowTextScreen = 0x0001;
constexpr uint16_t ShowGraphicsScreen = 0x0100;
constexpr uint16_t GetGraphicsInfo = 0x0003;
constexpr uint16_t GetDisplayInfo = 0x0004;
constexpr uint16_t GetTextLines = 0x0015;

constexpr uint8_t VideoService = 0x28;
constexpr uint8_t BiosVideo = 0x10;

// Where the service's tables tell the display apart.
constexpr uint16_t FrameAtD000Byte = 53;  // of the graphics table: nonzero = 0xD000
constexpr uint16_t DisplayFlagsByte = 18; // of the display table: bit 1 = large screen
constexpr uint8_t LargeScreenBit = 0x02;

constexpr uint16_t VpcLineBytes = 160;

void CallVideo(uint16_t function) {
  G.Regs.AX = function;
  machine::Intr(VideoService, G.Regs);
}

void BuildColumnOffsets() {
  // A running strip start and a toggle between the two bytes of a row word:
  // the left 8 pixels of a strip row lie in the word's second byte.
  const auto strip = static_cast<int32_t>(G.StripLength);
  int32_t sum = -strip;
  int32_t toggle = 0;
  G.ColumnOffsets.fill(0);
  for (int32_t x = 0; x <= G.MaxX; ++x) {
    if (x % 16 == 0) sum += strip;
    if (x % 8 == 0) toggle = (toggle == 1) ? 0 : 1;
    G.ColumnOffsets[static_cast<std::size_t>(x)] = machine::Word(sum + toggle);
  }
}

void BuildRowOffsets() {
  // The top row is the first word of a strip.
  G.RowOffsets.fill(0);
  for (int32_t i = 0; i <= G.MaxY; ++i)
    G.RowOffsets[static_cast<std::size_t>(G.MaxY - i)] = machine::Word(2 * i);
}

}  // namespace

void SetUpDisplay() {
  CallVideo(GetGraphicsInfo);
  const uint8_t at53 = machine::Peek(machine::FarPtr{G.Regs.ES, G.Regs.SI} + FrameAtD000Byte);
  G.FrameSegment = at53 != 0 ? 0xD000 : 0xF000;

  CallVideo(GetDisplayInfo);
  const uint8_t flags = machine::Peek(machine::FarPtr{G.Regs.ES, G.Regs.SI} + DisplayFlagsByte);
  if ((flags & LargeScreenBit) != 0) {
    G.MaxX = 719;
    G.MaxY = 343;
    G.StripLength = 704;
  } else {
    G.MaxX = 559;
    G.MaxY = 255;
    G.StripLength = 512;
  }
  BuildColumnOffsets();
  BuildRowOffsets();
}

void BuildTextLines() {
  // The service is asked in every case, as the machine expects.
  CallVideo(GetTextLines);
  const machine::FarPtr table{G.Regs.ES, G.Regs.BX};
  const uint16_t segment = G.Regs.DX;
  for (uint16_t i = 0; i < G.TextLines.size(); ++i) {
    if (screen::C.VpcMode)
      G.TextLines[i] = machine::FarPtr{machine::VpcTextSegment, machine::Word(VpcLineBytes * i)};
    else
      G.TextLines[i] = machine::FarPtr{segment, machine::PeekW(table + machine::Word(2 * i))};
  }
}

void EnterGraphics() {
  if (G.TextMode == 0) return;
  G.TextMode = 0;
  G.MaxCol = static_cast<int16_t>(G.MaxX / 8);
  G.MaxRow = static_cast<int16_t>(G.MaxY / 8);
  // The parameter block lives in the program's data for the whole run.
  if (G.GraphicsParams.IsNil()) G.GraphicsParams = machine::StaticBlock(3);
  machine::Poke(G.GraphicsParams, 0);
  machine::PokeW(G.GraphicsParams + 1, G.GraphicsBuffer.seg);
  G.Regs.CX = G.GraphicsParams.off;
  G.Regs.DX = G.GraphicsParams.seg;
  CallVideo(ShowGraphicsScreen);
}

void EnterText() {
  if (G.TextMode != 0) return;
  BuildTextLines();
  G.MaxCol = 79;
  G.MaxRow = 24;
  G.TextMode = 1;
  CallVideo(ShowTextScreen);
  screen::ClearConsole();
}

void SetCursorShape(uint16_t shape) {
  G.Regs.SetAH(1);
  G.Regs.SetAL(0);
  G.Regs.CX = shape;
  machine::Intr(BiosVideo, G.Regs);
}

uint8_t* FrameByte(int16_t x, int16_t y) {
  if (G.FrameSegment == 0 || x < 0 || x > G.MaxX || y < 0 || y > G.MaxY) {
    G.OffScreenByte = 0;
    return &G.OffScreenByte;
  }
  const auto off = machine::Word(G.ColumnOffsets[static_cast<std::size_t>(x)] +
                                 G.RowOffsets[static_cast<std::size_t>(y)]);
  return machine::Ptr(machine::FarPtr{G.FrameSegment, off});
}

}  // namespace graf
