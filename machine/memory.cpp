/*
 * Reaches the current machine's memory through far pointers and hands out code addresses and
 * blocks of the fixed data segment.
 */
#include "machine/memory.h"

#include <algorithm>

#include "machine/runtime.h"

namespace machine {

uint8_t* Ptr(FarPtr p) { return &M().memory[p.Linear()]; }
uint8_t Peek(FarPtr p) { return M().memory[p.Linear()]; }
void Poke(FarPtr p, uint8_t v) { M().memory[p.Linear()] = v; }
uint16_t PeekW(FarPtr p) {
  const uint8_t* b = Ptr(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
void PokeW(FarPtr p, uint16_t v) {
  uint8_t* b = Ptr(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}

// The offset is the handler's index in the list, so entries must keep their places; PressCtrlBreak
// looks them up by it.
FarPtr CodeAddress(Handler h) {
  auto& hs = M().handlers;
  auto it = std::find(hs.begin(), hs.end(), h);
  if (it == hs.end()) {
    hs.push_back(h);
    it = hs.end() - 1;
  }
  return {CodeSegment, static_cast<uint16_t>(it - hs.begin())};
}

FarPtr StaticBlock(uint16_t size) {
  Machine& m = M();
  // Rounds up to 16 bytes: with dataTop 5, a block of 20 starts at 16 and leaves dataTop at 36.
  uint32_t start = (static_cast<uint32_t>(DataSegment) << 4) + ((m.dataTop + 15) & ~15u);
  if (start + size > (static_cast<uint32_t>(DataSegment) << 4) + 0x10000)
    RunError(HeapOverflowData, "data segment");
  m.dataTop = start + size - (static_cast<uint32_t>(DataSegment) << 4);
  std::fill_n(&m.memory[start], size, uint8_t{0});
  return FromLinear(start);
}

}  // namespace machine
