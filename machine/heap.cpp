/*
 * Manages the machine's heap through two lists, the free and the allocated blocks, both ordered by
 * linear start address. GetMem takes the first free block that is large enough; FreeMem checks a
 * block against the allocated list before putting it back and joining it with free neighbours. The
 * binary searches and the joining rely on that order, so a change to either list must keep it.
 */
#include "machine/heap.h"

#include <algorithm>

#include "machine/machine.h"
#include "machine/runtime.h"

namespace machine {
namespace {

// Blocks are kept in granules of 8 bytes, as the run-time's heap does.
constexpr uint32_t Granule(uint32_t size) { return (size + 7) & ~7u; }

bool ByStart(const HeapBlock& a, const HeapBlock& b) { return a.start < b.start; }

}  // namespace

FarPtr GetMem(uint16_t size) {
  if (size == 0) return Nil;
  Machine& m = M();
  // Rounding up makes 13 into 16 and 65535 into 65536, which no longer fits 16 bits.
  uint32_t need = Granule(size);
  for (auto it = m.freeList.begin(); it != m.freeList.end(); ++it) {
    if (it->size < need) continue;
    HeapBlock b{it->start, need};
    if (it->size == need) {
      m.freeList.erase(it);
    } else {
      // The piece comes off the low end; the rest stays between the same neighbours, so the list
      // keeps its order.
      it->start += need;
      it->size -= need;
    }
    m.allocated.insert(std::upper_bound(m.allocated.begin(), m.allocated.end(), b, ByStart), b);
    std::fill_n(&m.memory[b.start], need, uint8_t{0});
    return FromLinear(b.start);
  }
  RunError(HeapOverflow, "heap allocation");
}

void FreeMem(FarPtr p, uint16_t size) {
  if (p.IsNil() && size == 0) return;
  Machine& m = M();
  HeapBlock b{p.Linear(), Granule(size)};
  auto it = std::lower_bound(m.allocated.begin(), m.allocated.end(), b, ByStart);
  // Sizes are compared after rounding: a block taken as 13 bytes may be released as 16, but not as
  // 17.
  if (size == 0 || it == m.allocated.end() || it->start != b.start || it->size != b.size)
    RunError(InvalidPointer, "heap release");
  m.allocated.erase(it);
  auto f = m.freeList.insert(std::upper_bound(m.freeList.begin(), m.freeList.end(), b, ByStart), b);
  // Merge with the neighbours.
  if (f + 1 != m.freeList.end() && f->start + f->size == (f + 1)->start) {
    f->size += (f + 1)->size;
    // Erasing what follows f leaves f valid for the look at the block before it.
    m.freeList.erase(f + 1);
  }
  if (f != m.freeList.begin() && (f - 1)->start + (f - 1)->size == f->start) {
    (f - 1)->size += f->size;
    m.freeList.erase(f);
  }
}

uint32_t MaxAvail() {
  uint32_t best = 0;
  for (const auto& b : M().freeList) best = std::max(best, b.size);
  return best;
}

uint32_t MemAvail() {
  uint32_t sum = 0;
  for (const auto& b : M().freeList) sum += b.size;
  return sum;
}

bool IsHeapBlock(FarPtr p) {
  const Machine& m = M();
  HeapBlock b{p.Linear(), 0};
  auto it = std::lower_bound(m.allocated.begin(), m.allocated.end(), b, ByStart);
  return it != m.allocated.end() && it->start == b.start;
}

uint32_t MaxAvailAfterFree(FarPtr p, uint16_t size) {
  const Machine& m = M();
  uint32_t best = MaxAvail();
  HeapBlock b{p.Linear(), Granule(size)};
  auto it = std::lower_bound(m.allocated.begin(), m.allocated.end(), b, ByStart);
  if (size == 0 || it == m.allocated.end() || it->start != b.start || it->size != b.size) return best;
  uint32_t merged = b.size;
  // A 16-byte block between free blocks of 32 and 64 bytes would give 112.
  for (const auto& f : m.freeList)
    if (f.start + f.size == b.start || b.start + b.size == f.start) merged += f.size;
  return std::max(best, merged);
}

}  // namespace machine
