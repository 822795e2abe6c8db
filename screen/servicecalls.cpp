/*
 * Copies the colour table between C.ColourTable and the machine through a buffer in the driver's
 * data block, whose segment and offset go in DS:DX. C.DataBlock must be set before either copy.
 */
#include "screen/servicecalls.h"

#include "machine/memory.h"
#include "machine/registers.h"
#include "screen/console.h"

namespace screen {

machine::FarPtr QueueBlock() { return C.DataBlock; }
// The queue block takes bytes 0 to 15, its name ending at 15, so the table has bytes 16 to 31.
machine::FarPtr ColourBuffer() { return C.DataBlock + 16; }

void SendColourTable() {
  machine::FarPtr buf = ColourBuffer();
  for (uint16_t i = 0; i < 16; ++i) machine::Poke(buf + i, C.ColourTable[i]);
  C.Regs.SetAL(machine::SetColourTable);
  C.Regs.DS = buf.seg;
  C.Regs.DX = buf.off;
  machine::Intr(VideoInt, C.Regs);
}

void FetchColourTable() {
  machine::FarPtr buf = ColourBuffer();
  C.Regs.SetAL(machine::GetColourTable);
  C.Regs.DS = buf.seg;
  C.Regs.DX = buf.off;
  machine::Intr(VideoInt, C.Regs);
  for (uint16_t i = 0; i < 16; ++i) C.ColourTable[i] = machine::Peek(buf + i);
}

}  // namespace screen
