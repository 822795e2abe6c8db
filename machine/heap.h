// The heap of the machine: blocks allocated with a size and released with the
// same size, and the largest free block. A request that does not fit is the
// run-time's heap overflow (run-time error 203); releasing what was not
// allocated so is run-time error 204.
#pragma once

#include <cstdint>

#include "machine/farptr.h"

namespace machine {

constexpr uint16_t HeapOverflow = 203;
constexpr uint16_t InvalidPointer = 204;

FarPtr GetMem(uint16_t size);          // Nil for size 0
void FreeMem(FarPtr p, uint16_t size); // Nil with size 0 does nothing
uint32_t MaxAvail();                   // the largest free block, in bytes
uint32_t MemAvail();                   // all free bytes
bool IsHeapBlock(FarPtr p);            // p is the start of an allocated heap block
// The largest free block there would be if the block at p of that size were
// released (p must be an allocated block; otherwise MaxAvail()).
uint32_t MaxAvailAfterFree(FarPtr p, uint16_t size);

}  // namespace machine
