// Font loading: any file's bytes loaded into a slot that already holds a
// font. Afterwards the slot holds the old font unchanged or a sound font,
// and no heap memory is lost. Each input starts from a snapshot of the
// started machine with normal.set loaded; the files are in memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font/fonttable.h"
#include "graf/error.h"
#include "graf/init.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "machine/runtime.h"
#include "menu/resources.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_loadfont: %s\n", what);
  std::abort();
}

std::vector<uint8_t> SlotBytes(const font::FontSlot& s) {
  std::vector<uint8_t> v(sizeof(s.header) + 4);
  std::memcpy(v.data(), &s.header, sizeof(s.header));
  std::memcpy(v.data() + sizeof(s.header), &s.GlyphBlock, 4);
  if (!s.GlyphBlock.IsNil()) {
    const uint8_t* b = machine::Ptr(s.GlyphBlock);
    v.insert(v.end(), b, b + s.header.size - 7);
  }
  return v;
}

fuzzsupport::Snapshot started;
std::vector<uint8_t> before;  // slot 1 with normal.set
uint32_t freeBefore = 0;
uint16_t oldSize = 0;

void Start() {
  machine::Machine& m = fuzzsupport::MemoryMachine();
  auto r = machine::Run(m, [] {
    menu::StartUnits();
    graf::InitGraf();
    font::InitFontTable();
    bool failed = false;
    font::LoadFont(1, "normal.set", failed);
    if (failed) Fail("the shipped font does not load");
    before = SlotBytes(font::F.FontTable[1]);
    freeBefore = machine::MemAvail();
    oldSize = font::F.FontTable[1].header.size;
    fuzzsupport::Take(started);
  });
  if (!started.taken) Fail("the start-up ended early");
  (void)r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started.taken) Start();
  machine::Machine& m = fuzzsupport::MemoryMachine();
  fuzzsupport::ResetMemoryFolder();
  fuzzsupport::Memory().files["f.set"].assign(reinterpret_cast<const char*>(data), size);
  // The load only allocates and frees: the heap's free memory need not be put back.
  fuzzsupport::Restore(started, m, false);
  auto r = machine::Run(m, [] {
    bool failed = false;
    font::LoadFont(1, "f.set", failed);
    const auto& slot = font::F.FontTable[1];
    if (failed) {
      if (SlotBytes(slot) != before) Fail("a failed load changed the slot");
      if (machine::MemAvail() != freeBefore) Fail("a failed load lost memory");
    } else {
      if (graf::CheckFont(slot.header) != graf::FontProblem::None) Fail("an unsound font was loaded");
      if (!machine::IsHeapBlock(slot.GlyphBlock)) Fail("the glyph block is not a heap block");
      auto granule = [](uint32_t n) { return (n + 7u) & ~7u; };
      if (machine::MemAvail() + granule(slot.header.size) != freeBefore + granule(oldSize))
        Fail("a load lost memory");
      font::SelectFont(1);
      for (int c = 0; c < 256; ++c) {
        uint16_t p = font::F.CurrentFont.GlyphOffsets[c];
        if (p != font::NoGlyph && p + slot.header.bytesPerGlyph > slot.header.size - 7)
          Fail("a glyph offset points outside the block");
      }
    }
  });
  // A sound font that does not fit in memory stops with GrafError 8 (exit 0);
  // nothing else may end the run.
  if (r.ended && r.status != 0) Fail("the load ended the program with a run-time error");
  return 0;
}
