// Display modes and frame-buffer addressing.
#include "graf/display.h"

#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/services.h"
#include "machine/word.h"
#include "screen/console.h"

namespace graf {
namespace {

using machine::DisplayFlagsByte;
using machine::FrameAtD000Byte;
using machine::GetDisplayInfo;
using machine::GetGraphicsInfo;
using machine::GetTextLines;
using machine::LargeScreenBit;
using machine::ShowGraphicsScreen;
using machine::ShowTextScreen;

void CallVideo(uint16_t function) {
  G.Regs.AX = function;
  machine::Intr(machine::VideoInt, G.Regs);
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
      G.TextLines[i] = machine::FarPtr{machine::VpcTextSegment, machine::Word(machine::TextLineBytes * i)};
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
  G.MaxCol = machine::LastTextColumn;
  G.MaxRow = machine::LastTextRow;
  G.TextMode = 1;
  CallVideo(ShowTextScreen);
  screen::ClearConsole();
}

void SetCursorShape(uint16_t shape) {
  G.Regs.SetAH(machine::SetCursorShapeCall);
  G.Regs.SetAL(0);
  G.Regs.CX = shape;
  machine::Intr(machine::BiosVideoInt, G.Regs);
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
