// What the driver finds out about the machine: the queue "VPC     ", the
// display's flags and page, and where the text lines lie.
#include "machine/memory.h"
#include "machine/registers.h"
#include "screen/console.h"
#include "screen/servicecalls.h"

namespace screen {

void DetectVpc() {
  // Words 0 and 4 are cleared, words 2 and 6 are the system's to fill in.
  machine::FarPtr block = QueueBlock();
  machine::PokeW(block + 0, 0);
  machine::PokeW(block + 4, 0);
  const char name[] = "VPC     ";
  for (uint16_t i = 0; i < 8; ++i) machine::Poke(block + static_cast<uint16_t>(8 + i), static_cast<uint8_t>(name[i]));
  C.Regs.CX = machine::OpenQueueCall;  // the queue call takes the whole of CX
  C.Regs.DS = block.seg;
  C.Regs.DX = block.off;
  machine::Intr(SystemInt, C.Regs);
  C.VpcMode = C.Regs.CX == 0;
}

void DetectDisplay() {
  C.ScreenCols = machine::TextColumns;
  C.ScreenRows = machine::TextRows;
  C.Regs.AX = machine::GetDisplayInfo;
  machine::Intr(VideoInt, C.Regs);
  uint8_t b = machine::Peek(machine::FarPtr{C.Regs.ES, C.Regs.SI} + machine::DisplayFlagsByte);
  C.MapColours = (b & machine::GreyMappingBit) != 0;
  C.GreyRow = static_cast<uint8_t>((b >> 1) & 1);
  C.Regs.SetAH(machine::GetVideoModeCall);
  machine::Intr(BiosVideoInt, C.Regs);
  C.VideoPage = C.Regs.BH();
}

void BuildConsoleLines() {
  if (C.VpcMode) {
    for (uint16_t i = 0; i < C.ConsoleLines.size(); ++i)
      C.ConsoleLines[i] = machine::FarPtr{machine::VpcTextSegment, static_cast<uint16_t>(machine::TextLineBytes * i)};
    return;
  }
  C.Regs.AX = machine::GetTextLines;
  machine::Intr(VideoInt, C.Regs);
  machine::FarPtr table{C.Regs.ES, C.Regs.BX};
  for (uint16_t i = 0; i < C.ConsoleLines.size(); ++i)
    C.ConsoleLines[i] = machine::FarPtr{C.Regs.DX, machine::PeekW(table + static_cast<uint16_t>(2 * i))};
}

}  // namespace screen
