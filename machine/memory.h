// Access to the current machine's memory by segment:offset.
#pragma once

#include <cstdint>

#include "machine/farptr.h"
#include "machine/machine.h"

namespace machine {

uint8_t* Ptr(FarPtr p);  // the byte at p; the whole block after it is contiguous
uint8_t Peek(FarPtr p);
void Poke(FarPtr p, uint8_t v);
uint16_t PeekW(FarPtr p);  // little-endian
void PokeW(FarPtr p, uint16_t v);

// Registers a handler of the program and returns its code address, for the
// interrupt vectors. The same handler always gets the same address.
FarPtr CodeAddress(Handler h);

// A block of the program's fixed data segment, for areas that live for the
// whole run (the system font's glyphs, built-in tables). Cleared.
FarPtr StaticBlock(uint16_t size);
// The data segment is full: the program is too large for the machine.
constexpr uint16_t HeapOverflowData = 203;

}  // namespace machine
