// Text attributes: the program's PC form against the machine's form, an index
// into the machine's 16-entry colour table plus a blink bit.
#include "screen/console.h"
#include "screen/servicecalls.h"

namespace screen {

namespace {

constexpr uint8_t Blink = 0x80;      // PC form
constexpr uint8_t MachineBlink = 4;  // machine form
constexpr uint8_t MachineBit1 = 2;   // always set in the machine form

uint8_t SwapNibbles(uint8_t v) { return static_cast<uint8_t>((v << 4) | (v >> 4)); }

// Colours reduced to grey levels. A pair that would come out alike is told
// apart by the next level up (looked up with the level found, not with the
// colour), and if that is no better the background goes black.
uint8_t GreyAttribute(uint8_t a) {
  const auto& map = GreyMap[C.GreyRow & 1];
  uint8_t bg = map[(a & 0x7F) >> 4];
  uint8_t fg = map[a & 0x0F];
  if (fg == bg) {
    fg = map[static_cast<uint8_t>(fg + 4) % 16];
    if (fg == bg) bg = 0;
  }
  return static_cast<uint8_t>((a & Blink) + 16 * bg + fg);
}

}  // namespace

uint8_t MachineToPcAttr(uint8_t m) {
  uint8_t result = SwapNibbles(C.ColourTable[(m >> 3) & 15]);
  if ((m & MachineBlink) != 0) result = static_cast<uint8_t>(result | Blink);
  return result;
}

void MapAttribute(uint8_t a) {
  C.LastMapped = a;
  if (C.VpcMode) {
    // The PC text screen takes PC attributes as they are; 0 would be invisible.
    C.MachineAttr = a == 0 ? C.DefaultAttr : a;
    return;
  }
  if (C.MapColours) a = GreyAttribute(a);
  auto e = static_cast<uint8_t>(SwapNibbles(a) & 0xF7);
  uint8_t i = 0;
  while (i < C.ColourCount && C.ColourTable[i] != e) ++i;
  if (i == C.ColourCount) {
    if (C.ColourCount <= 15) {
      C.ColourTable[C.ColourCount] = e;
      SendColourTable();
      ++C.ColourCount;
    } else {
      // Every entry is taken: the start-up attribute's colours serve.
      i = static_cast<uint8_t>((C.DefaultMachineAttr >> 3) & 15);
    }
  }
  C.MachineAttr = static_cast<uint8_t>(8 * i + MachineBit1 + ((a & Blink) != 0 ? MachineBlink : 0));
}

void InitAttributes() {
  // Entry 15 keeps the machine's value until an attribute needs it.
  for (int i = 0; i < 15; ++i) C.ColourTable[static_cast<size_t>(i)] = 0;
  C.ColourCount = 0;
  C.ConsoleAttr = C.DefaultAttr;
  C.LastMapped = C.DefaultAttr;
  MapAttribute(C.DefaultAttr);
  C.DefaultMachineAttr = C.MachineAttr;
}

}  // namespace screen
