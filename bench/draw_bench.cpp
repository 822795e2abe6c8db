// The drawing primitives beside memcpy and memset of the same bytes. Each
// primitive X has a reference X_ref; bench/ratios.py prints the ratios.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "font/fonttable.h"
#include "font/glyph.h"
#include "graf/display.h"
#include "graf/error.h"
#include "graf/init.h"
#include "graf/primitives.h"
#include "graf/state.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "machine/heap.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "menu/resources.h"
#include "screen/console.h"

namespace {

using graf::G;

// A machine with graf up in graphics mode, the system font in slot 0 and a
// 36 x 36 font of all 256 codes in slot 2.
machine::Machine& Bench() {
  static machine::Machine m;
  static bool ready = false;
  if (!ready) {
    machine::Config c;
    c.dir = FONTS_DIR;
    machine::Reset(m, c);
    machine::Select(m);
    screen::InitConsole();
    graf::UnitStart();
    menu::UnitStart();
    graf::InitGraf();
    graf::EnterGraphics();
    font::InitFontTable();
    auto& slot = font::F.FontTable[2];
    slot.header = {static_cast<uint16_t>(256 * 180 + 7), 255, 0, 36, 36, 180};
    slot.GlyphBlock = machine::GetMem(slot.header.size);
    for (uint16_t i = 0; i < 256 * 180; ++i) machine::Ptr(slot.GlyphBlock)[i] = static_cast<uint8_t>(i * 37);
    ready = true;
  }
  machine::Select(m);
  return m;
}

void Glyph(benchmark::State& state, int16_t slot, int16_t x) {
  Bench();
  font::SelectFont(slot);
  G.Win.Mode = 255;
  uint16_t p = font::F.CurrentFont.GlyphOffsets['A'];
  for (auto _ : state) {
    font::DrawGlyph(x, 100, p);
    benchmark::ClobberMemory();
  }
}

void Copy(benchmark::State& state, std::size_t n) {
  std::vector<uint8_t> a(n, 1), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

void Set(benchmark::State& state, std::size_t n) {
  std::vector<uint8_t> b(n);
  for (auto _ : state) {
    std::memset(b.data(), static_cast<int>(state.iterations() & 0xFF), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

// The physical limit of a glyph: the same bytes written at the same
// frame-buffer offsets (the span of each row, through the address tables),
// with no set-up and nothing read back.
void Scatter(benchmark::State& state, int16_t slot, int16_t x) {
  Bench();
  font::SelectFont(slot);
  const int h = font::F.CurrentFont.height;
  const int n = font::F.CurrentFont.BytesPerRow + ((x & 7) != 0 ? 1 : 0);
  uint8_t* frame = machine::Ptr(machine::FarPtr{G.FrameSegment, 0});
  const uint8_t* glyph = machine::Ptr(font::F.CurrentFont.glyphBlock);
  // The offsets worked out beforehand: the loop only writes.
  std::vector<uint8_t*> at;
  for (int r = 0; r < h; ++r)
    for (int k = 0; k < n; ++k)
      at.push_back(frame + G.RowOffsets[static_cast<std::size_t>(100 + h - 1 - r)] +
                   G.ColumnOffsets[static_cast<std::size_t>(x + 8 * k)]);
  uint8_t v = 0;
  for (auto _ : state) {
    ++v;
    for (std::size_t i = 0; i < at.size(); ++i) *at[i] = static_cast<uint8_t>(glyph[i] ^ v);
    benchmark::ClobberMemory();
  }
}

void DrawGlyph8Aligned(benchmark::State& s) { Glyph(s, 0, 64); }
void DrawGlyph8Aligned_ref(benchmark::State& s) { Scatter(s, 0, 64); }
void DrawGlyph8Aligned_memcpy(benchmark::State& s) { Copy(s, 8); }
void DrawGlyph8Unaligned(benchmark::State& s) { Glyph(s, 0, 67); }
void DrawGlyph8Unaligned_ref(benchmark::State& s) { Scatter(s, 0, 67); }
void DrawGlyph8Unaligned_memcpy(benchmark::State& s) { Copy(s, 16); }
void DrawGlyph36Aligned(benchmark::State& s) { Glyph(s, 2, 64); }
void DrawGlyph36Aligned_ref(benchmark::State& s) { Scatter(s, 2, 64); }
void DrawGlyph36Aligned_memcpy(benchmark::State& s) { Copy(s, 36 * 5); }
void DrawGlyph36Unaligned(benchmark::State& s) { Glyph(s, 2, 67); }
void DrawGlyph36Unaligned_ref(benchmark::State& s) { Scatter(s, 2, 67); }
void DrawGlyph36Unaligned_memcpy(benchmark::State& s) { Copy(s, 36 * 6); }

void PutSystemText80(benchmark::State& state) {
  Bench();
  G.Win.Mode = 255;
  machine::Str line;
  for (int i = 0; i < 80; ++i) line.push_back(static_cast<uint8_t>('A' + i % 26));
  for (auto _ : state) {
    graf::PutSystemText(line, 0, 200);
    benchmark::ClobberMemory();
  }
}
void PutSystemText80_ref(benchmark::State& s) { Copy(s, 80 * 8); }

void FillBlockScreen(benchmark::State& state) {
  Bench();
  uint8_t v = 0;
  for (auto _ : state) {
    graf::FillBlock(0, 0, G.MaxX, G.MaxY, v++);
    benchmark::ClobberMemory();
  }
}
void FillBlockScreen_ref(benchmark::State& s) { Set(s, 90 * 344); }

void SaveGraphicsAreaScreen(benchmark::State& state) {
  Bench();
  static machine::FarPtr image = machine::GetMem(90 * 344 + 4);
  for (auto _ : state) {
    graf::SaveGraphicsArea(image, 0, 0, G.MaxX, G.MaxY);
    benchmark::ClobberMemory();
  }
}
void SaveGraphicsAreaScreen_ref(benchmark::State& s) { Copy(s, 90 * 344); }

void RestoreGraphicsAreaScreen(benchmark::State& state) {
  Bench();
  static machine::FarPtr image = [] {
    machine::FarPtr p = machine::GetMem(90 * 344 + 4);
    graf::SaveGraphicsArea(p, 0, 0, G.MaxX, G.MaxY);
    return p;
  }();
  for (auto _ : state) {
    graf::RestoreGraphicsArea(image, 0, 0, G.MaxX, G.MaxY);
    benchmark::ClobberMemory();
  }
}
void RestoreGraphicsAreaScreen_ref(benchmark::State& s) { Copy(s, 90 * 344); }

// Opening a full-screen window saves the screen and clears it; closing it
// exchanges picture and screen (three copies through a temporary block).
void OpenCloseWindowScreen(benchmark::State& state) {
  Bench();
  static graf::WindowRef w = [] {
    graf::WindowRef r;
    graf::DefineWindow(r, 0, G.MaxX, 0, G.MaxY);
    return r;
  }();
  for (auto _ : state) {
    graf::OpenWindow(w);
    graf::CloseWindow(w);
    benchmark::ClobberMemory();
  }
}
void OpenCloseWindowScreen_ref(benchmark::State& s) { Copy(s, 5 * 90 * 344); }

}  // namespace

BENCHMARK(DrawGlyph8Aligned);
BENCHMARK(DrawGlyph8Aligned_ref);
BENCHMARK(DrawGlyph8Aligned_memcpy);
BENCHMARK(DrawGlyph8Unaligned);
BENCHMARK(DrawGlyph8Unaligned_ref);
BENCHMARK(DrawGlyph8Unaligned_memcpy);
BENCHMARK(DrawGlyph36Aligned);
BENCHMARK(DrawGlyph36Aligned_ref);
BENCHMARK(DrawGlyph36Aligned_memcpy);
BENCHMARK(DrawGlyph36Unaligned);
BENCHMARK(DrawGlyph36Unaligned_ref);
BENCHMARK(DrawGlyph36Unaligned_memcpy);
BENCHMARK(PutSystemText80);
BENCHMARK(PutSystemText80_ref);
BENCHMARK(FillBlockScreen);
BENCHMARK(FillBlockScreen_ref);
BENCHMARK(SaveGraphicsAreaScreen);
BENCHMARK(SaveGraphicsAreaScreen_ref);
BENCHMARK(RestoreGraphicsAreaScreen);
BENCHMARK(RestoreGraphicsAreaScreen_ref);
BENCHMARK(OpenCloseWindowScreen);
BENCHMARK(OpenCloseWindowScreen_ref);
BENCHMARK_MAIN();
