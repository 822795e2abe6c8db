// The drawing primitives beside references in the same run. Each primitive X
// has a reference X_ref, the fastest plain code that leaves the same bytes at
// the same places, and most also X_memcpy, a memcpy or memset of as many bytes;
// bench/ratios.py prints both ratios.
//
// The references. A glyph, a line of text or a drawn line is scattered
// bytes: they are written once, with no set-up, at the frame offsets the
// primitive writes, from values worked out beforehand, through the widest
// stores their neighbourhood allows (the written offsets cut into runs of
// neighbouring bytes, each run into 16-, 8-, 4-, 2- and 1-byte pieces). The
// area copies move the same bytes between the same places as a plain strided
// copy: a loop over the image's rows and the strips, a 16-bit word a step,
// its two bytes exchanged.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/plain.h"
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
#include "menu/unitstart.h"

namespace {

using bench::Copy;
using bench::Repeat;
using bench::Set;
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
    menu::StartUnits();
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

uint8_t* Frame() { return machine::Ptr(machine::FarPtr{G.FrameSegment, 0}); }

// The frame buffer's bytes: a strip for every 16 pixels across.
std::size_t FrameBytes() { return std::size_t{G.StripLength} * static_cast<std::size_t>(G.MaxX / 16 + 1); }

// The stores of a drawing: the frame bytes it writes (found by drawing on a
// frame of 0x00 and on one of 0xFF: a written byte differs from one of them
// whatever its value) with the values it leaves on the frame as it stands.
class Stores {
 public:
  explicit Stores(const std::function<void()>& draw) {
    uint8_t* fb = Frame();
    const std::size_t size = FrameBytes();
    const std::vector<uint8_t> before(fb, fb + size);
    std::vector<bool> written(size);
    for (uint8_t ground : {uint8_t{0x00}, uint8_t{0xFF}}) {
      std::memset(fb, ground, size);
      draw();
      for (std::size_t i = 0; i < size; ++i)
        if (fb[i] != ground) written[i] = true;
    }
    std::memcpy(fb, before.data(), size);
    draw();
    for (std::size_t i = 0; i < size;) {
      if (!written[i]) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < size && written[end]) ++end;
      bytes_ += end - i;
      for (; end - i >= 16; i += 16) Add(p16_, fb, i);
      if (end - i >= 8) Add(p8_, fb, i), i += 8;
      if (end - i >= 4) Add(p4_, fb, i), i += 4;
      if (end - i >= 2) Add(p2_, fb, i), i += 2;
      if (end - i >= 1) Add(p1_, fb, i), i += 1;
    }
  }

  // Writes every piece; everything the loops use is in locals, as the stores
  // could reach anything in memory.
  void Write(uint8_t* fb) const {
    WriteAll(fb, p16_);
    WriteAll(fb, p8_);
    WriteAll(fb, p4_);
    WriteAll(fb, p2_);
    WriteAll(fb, p1_);
  }

  [[nodiscard]] std::size_t Bytes() const { return bytes_; }

 private:
  template <std::size_t N>
  struct Piece {
    uint32_t at;
    std::array<uint8_t, N> v;
  };
  template <std::size_t N>
  static void Add(std::vector<Piece<N>>& to, const uint8_t* fb, std::size_t at) {
    Piece<N> p{static_cast<uint32_t>(at), {}};
    std::memcpy(p.v.data(), fb + at, N);
    to.push_back(p);
  }
  template <std::size_t N>
  static void WriteAll(uint8_t* fb, const std::vector<Piece<N>>& pieces) {
    const Piece<N>* p = pieces.data();
    const Piece<N>* const end = p + pieces.size();
    for (; p != end; ++p) std::memcpy(fb + p->at, p->v.data(), N);
  }

  std::vector<Piece<16>> p16_;
  std::vector<Piece<8>> p8_;
  std::vector<Piece<4>> p4_;
  std::vector<Piece<2>> p2_;
  std::vector<Piece<1>> p1_;
  std::size_t bytes_ = 0;
};

// The stores of a drawing written again and again.
void Reference(benchmark::State& state, const std::function<void()>& draw) {
  const Stores stores(draw);
  if (stores.Bytes() == 0) {
    state.SkipWithError("the drawing writes nothing");
    return;
  }
  uint8_t* fb = Frame();
  Repeat(state, [&] { stores.Write(fb); });
  state.counters["bytes"] = static_cast<double>(stores.Bytes());
}

std::function<void()> GlyphDraw(int16_t slot, int16_t x) {
  return [slot, x] {
    font::SelectFont(slot);
    G.Win.Mode = 255;
    font::DrawGlyph(x, 100, font::F.CurrentFont.GlyphOffsets['A']);
  };
}

void Glyph(benchmark::State& state, int16_t slot, int16_t x) {
  Bench();
  GlyphDraw(slot, x)();
  const uint16_t p = font::F.CurrentFont.GlyphOffsets['A'];
  Repeat(state, [&] { font::DrawGlyph(x, 100, p); });
}

void GlyphRef(benchmark::State& state, int16_t slot, int16_t x) {
  Bench();
  Reference(state, GlyphDraw(slot, x));
}

void DrawGlyph8Aligned(benchmark::State& s) { Glyph(s, 0, 64); }
void DrawGlyph8Aligned_ref(benchmark::State& s) { GlyphRef(s, 0, 64); }
void DrawGlyph8Aligned_memcpy(benchmark::State& s) { Copy(s, 8); }
void DrawGlyph8Unaligned(benchmark::State& s) { Glyph(s, 0, 67); }
void DrawGlyph8Unaligned_ref(benchmark::State& s) { GlyphRef(s, 0, 67); }
void DrawGlyph8Unaligned_memcpy(benchmark::State& s) { Copy(s, 16); }
void DrawGlyph36Aligned(benchmark::State& s) { Glyph(s, 2, 64); }
void DrawGlyph36Aligned_ref(benchmark::State& s) { GlyphRef(s, 2, 64); }
void DrawGlyph36Aligned_memcpy(benchmark::State& s) { Copy(s, 36 * 5); }
void DrawGlyph36Unaligned(benchmark::State& s) { Glyph(s, 2, 67); }
void DrawGlyph36Unaligned_ref(benchmark::State& s) { GlyphRef(s, 2, 67); }
void DrawGlyph36Unaligned_memcpy(benchmark::State& s) { Copy(s, 36 * 6); }

// Lines from the screen's corner, one along x (shallow: a point each column)
// and one along y (steep: a point each row), both walked point by point.
std::function<void()> LineDraw(bool steep) {
  return [steep] {
    G.Win.Mode = 255;
    graf::DrawLine(0, 0, static_cast<int16_t>(steep ? G.MaxX / 4 : G.MaxX),
                   static_cast<int16_t>(steep ? G.MaxY : G.MaxY / 4));
  };
}

void Line(benchmark::State& state, bool steep) {
  Bench();
  Repeat(state, LineDraw(steep));
}

void LineRef(benchmark::State& state, bool steep) {
  Bench();
  Reference(state, LineDraw(steep));
}

void DrawLineShallow(benchmark::State& s) { Line(s, false); }
void DrawLineShallow_ref(benchmark::State& s) { LineRef(s, false); }
void DrawLineSteep(benchmark::State& s) { Line(s, true); }
void DrawLineSteep_ref(benchmark::State& s) { LineRef(s, true); }

machine::Str TextLine80() {
  machine::Str line;
  for (int i = 0; i < 80; ++i) line.push_back(static_cast<uint8_t>('A' + i % 26));
  return line;
}

void PutSystemText80(benchmark::State& state) {
  Bench();
  G.Win.Mode = 255;
  const machine::Str line = TextLine80();
  Repeat(state, [&] { graf::PutSystemText(line, 0, 200); });
}
void PutSystemText80_ref(benchmark::State& state) {
  Bench();
  const machine::Str line = TextLine80();
  Reference(state, [&line] {
    G.Win.Mode = 255;
    graf::PutSystemText(line, 0, 200);
  });
}
void PutSystemText80_memcpy(benchmark::State& s) { Copy(s, 80 * 8); }

void FillBlockScreen(benchmark::State& state) {
  Bench();
  uint8_t v = 0;
  Repeat(state, [&] { graf::FillBlock(0, 0, G.MaxX, G.MaxY, v++); });
}
void FillBlockScreen_ref(benchmark::State& s) { Set(s, 90 * 344); }

// The whole screen's image: 90 bytes a row, 344 rows.
constexpr uint32_t ImageHeader = 4;
constexpr uint32_t ScreenImageBytes = ImageHeader + 90 * 344;

// The plain strided copies of a whole-screen image, a word a step. Image row
// r is screen row r; its bytes 2j and 2j + 1 are the word of strip j in that
// row, the other way round.
void SaveStrided(uint8_t* image) {
  const uint8_t* fb = Frame();
  const uint32_t rows = static_cast<uint32_t>(G.MaxY) + 1, strips = static_cast<uint32_t>(G.MaxX / 16 + 1);
  const std::size_t strip = G.StripLength, n = 2 * std::size_t{strips};
  const uint16_t* rowAt = G.RowOffsets.data();
  image[0] = static_cast<uint8_t>(n);
  image[1] = static_cast<uint8_t>(n >> 8);
  image[2] = static_cast<uint8_t>(rows - 1);
  image[3] = static_cast<uint8_t>((rows - 1) >> 8);
  uint8_t* out = image + ImageHeader;
  for (uint32_t r = 0; r < rows; ++r, out += n) {
    const uint8_t* in = fb + rowAt[r];
    for (uint32_t j = 0; j < strips; ++j) {
      uint16_t w;
      std::memcpy(&w, in + j * strip, 2);
      w = static_cast<uint16_t>((w << 8) | (w >> 8));
      std::memcpy(out + 2 * j, &w, 2);
    }
  }
}

void RestoreStrided(const uint8_t* image) {
  uint8_t* fb = Frame();
  const uint32_t rows = static_cast<uint32_t>(G.MaxY) + 1, strips = static_cast<uint32_t>(G.MaxX / 16 + 1);
  const std::size_t strip = G.StripLength, n = 2 * std::size_t{strips};
  const uint16_t* rowAt = G.RowOffsets.data();
  const uint8_t* in = image + ImageHeader;
  for (uint32_t r = 0; r < rows; ++r, in += n) {
    uint8_t* out = fb + rowAt[r];
    for (uint32_t j = 0; j < strips; ++j) {
      uint16_t w;
      std::memcpy(&w, in + 2 * j, 2);
      w = static_cast<uint16_t>((w << 8) | (w >> 8));
      std::memcpy(out + j * strip, &w, 2);
    }
  }
}

// A whole-screen image, its rows a pattern.
machine::FarPtr ScreenImage() {
  static const machine::FarPtr image = [] {
    const machine::FarPtr p = machine::GetMem(ScreenImageBytes);
    for (uint32_t i = 0; i < ScreenImageBytes; ++i) machine::Ptr(p)[i] = static_cast<uint8_t>(i * 7 + i / 90);
    return p;
  }();
  return image;
}

// The frame buffer with a pattern: the copies move bytes that differ.
void PatternFrame() {
  uint8_t* fb = Frame();
  for (std::size_t i = 0; i < FrameBytes(); ++i) fb[i] = static_cast<uint8_t>(i * 13 + i / 704);
}

// The strided copies leave what the primitives leave, or the run stops.
bool StridedCopiesAgree(benchmark::State& state) {
  static const bool agree = [] {
    PatternFrame();
    std::vector<uint8_t> a(ScreenImageBytes), b(ScreenImageBytes);
    const machine::FarPtr image = machine::GetMem(ScreenImageBytes);
    graf::SaveGraphicsArea(image, 0, 0, G.MaxX, G.MaxY);
    std::memcpy(a.data(), machine::Ptr(image), ScreenImageBytes);
    SaveStrided(b.data());
    bool same = a == b;
    for (std::size_t i = ImageHeader; i < b.size(); ++i) b[i] = static_cast<uint8_t>(b[i] * 3 + 1);
    RestoreStrided(b.data());
    std::vector<uint8_t> fa(Frame(), Frame() + FrameBytes());
    std::memcpy(machine::Ptr(image), b.data(), ScreenImageBytes);
    PatternFrame();
    graf::RestoreGraphicsArea(image, 0, 0, G.MaxX, G.MaxY);
    same = same && std::memcmp(fa.data(), Frame(), FrameBytes()) == 0;
    machine::FreeMem(image, ScreenImageBytes);
    return same;
  }();
  if (!agree) state.SkipWithError("the strided copy and the primitive differ");
  return agree;
}

// The whole screen saved into its image (from a frame with a pattern) or
// restored from it, by the primitive or, as the reference, by the plain
// strided copy.
void WholeScreenArea(benchmark::State& state, bool save, bool reference) {
  Bench();
  if (reference && !StridedCopiesAgree(state)) return;
  if (save) PatternFrame();
  const machine::FarPtr image = ScreenImage();
  uint8_t* bytes = machine::Ptr(image);
  if (reference && save)
    Repeat(state, [&] { SaveStrided(bytes); });
  else if (reference)
    Repeat(state, [&] { RestoreStrided(bytes); });
  else if (save)
    Repeat(state, [&] { graf::SaveGraphicsArea(image, 0, 0, G.MaxX, G.MaxY); });
  else
    Repeat(state, [&] { graf::RestoreGraphicsArea(image, 0, 0, G.MaxX, G.MaxY); });
}

void SaveGraphicsAreaScreen(benchmark::State& s) { WholeScreenArea(s, true, false); }
void SaveGraphicsAreaScreen_ref(benchmark::State& s) { WholeScreenArea(s, true, true); }
void SaveGraphicsAreaScreen_memcpy(benchmark::State& s) { Copy(s, 90 * 344); }
void RestoreGraphicsAreaScreen(benchmark::State& s) { WholeScreenArea(s, false, false); }
void RestoreGraphicsAreaScreen_ref(benchmark::State& s) { WholeScreenArea(s, false, true); }
void RestoreGraphicsAreaScreen_memcpy(benchmark::State& s) { Copy(s, 90 * 344); }

// Opening a full-screen window (once open and closed, so it has its Image)
// exchanges picture and screen, and so does closing it: each a copy of the
// Image to a temporary block, the screen saved into the Image, the temporary
// block restored to the screen.
void OpenCloseWindowScreen(benchmark::State& state) {
  Bench();
  static graf::WindowRef w = [] {
    graf::WindowRef r;
    graf::DefineWindow(r, 0, G.MaxX, 0, G.MaxY);
    graf::OpenWindow(r);
    graf::CloseWindow(r);
    return r;
  }();
  Repeat(state, [&] {
    graf::OpenWindow(w);
    graf::CloseWindow(w);
  });
}
void OpenCloseWindowScreen_ref(benchmark::State& state) {
  Bench();
  if (!StridedCopiesAgree(state)) return;
  uint8_t* image = machine::Ptr(ScreenImage());
  std::vector<uint8_t> temp(ScreenImageBytes);
  Repeat(state, [&] {
    for (int exchange = 0; exchange < 2; ++exchange) {
      std::memcpy(temp.data(), image, ScreenImageBytes);
      SaveStrided(image);
      RestoreStrided(temp.data());
    }
  });
}
void OpenCloseWindowScreen_memcpy(benchmark::State& s) { Copy(s, 6 * 90 * 344); }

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
BENCHMARK(DrawLineShallow);
BENCHMARK(DrawLineShallow_ref);
BENCHMARK(DrawLineSteep);
BENCHMARK(DrawLineSteep_ref);
BENCHMARK(PutSystemText80);
BENCHMARK(PutSystemText80_ref);
BENCHMARK(PutSystemText80_memcpy);
BENCHMARK(FillBlockScreen);
BENCHMARK(FillBlockScreen_ref);
BENCHMARK(SaveGraphicsAreaScreen);
BENCHMARK(SaveGraphicsAreaScreen_ref);
BENCHMARK(SaveGraphicsAreaScreen_memcpy);
BENCHMARK(RestoreGraphicsAreaScreen);
BENCHMARK(RestoreGraphicsAreaScreen_ref);
BENCHMARK(RestoreGraphicsAreaScreen_memcpy);
BENCHMARK(OpenCloseWindowScreen);
BENCHMARK(OpenCloseWindowScreen_ref);
BENCHMARK(OpenCloseWindowScreen_memcpy);
BENCHMARK_MAIN();
