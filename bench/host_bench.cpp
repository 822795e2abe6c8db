// The window host's frame path: from the machine's frame buffer to the
// picture in the window's pixels, for a change of the whole screen and for
// a cursor move in the glyph grid (one cell of 8 x 4 pixels drawn and one
// cleared). The references: a memcpy of the frame buffer (31 680 bytes), and
// writing every byte of the picture once (a memset of 720 x 344 pixels of 4
// bytes, at the same scale), the least any conversion of a whole screen costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/plain.h"
#include "hosts/core/picture.h"
#include "machine/machine.h"

namespace {

constexpr uint32_t Strip = 704;
constexpr std::size_t FrameBytes = 45 * Strip;

uint8_t* Frame(machine::Machine& m) { return &m.memory[static_cast<uint32_t>(machine::FrameSegmentOf(m)) << 4]; }

// Two machines in graphics mode whose screens differ as the case says.
struct Pair {
  machine::Machine a, b;
  explicit Pair(bool whole) {
    machine::Reset(a, machine::Config{});
    machine::Reset(b, machine::Config{});
    a.textShown = b.textShown = false;
    for (std::size_t i = 0; i < FrameBytes; ++i) Frame(a)[i] = Frame(b)[i] = static_cast<uint8_t>(i * 37 + 11);
    if (whole) {
      for (std::size_t i = 0; i < FrameBytes; ++i) Frame(b)[i] = static_cast<uint8_t>(~Frame(a)[i]);
    } else {
      // A grid cell 8 x 4 at x 203, rows 100..103 from the top: set in one, clear in the other.
      for (int r = 100; r < 104; ++r) {
        uint8_t* w = Frame(b) + 12 * Strip + 2 * r;
        w[1] = static_cast<uint8_t>(w[1] | 0x1F);
        w[0] = static_cast<uint8_t>(w[0] | 0xE0);
        uint8_t* v = Frame(a) + 12 * Strip + 2 * r;
        v[1] = static_cast<uint8_t>(v[1] & ~0x1F);
        v[0] = static_cast<uint8_t>(v[0] & ~0xE0);
      }
    }
  }
};

struct Surface {
  int scale;
  std::vector<uint32_t> px;
  hosts::PictureTarget t;
  explicit Surface(int s) : scale(s), px(static_cast<std::size_t>(720 * 344 * s * s)) {
    t.pixels = reinterpret_cast<uint8_t*>(px.data());
    t.pitch = 720 * 4 * s;
    t.scale = s;
  }
};

void Path(benchmark::State& state, bool whole) {
  static Pair wholePair(true), cursorPair(false);
  Pair& pair = whole ? wholePair : cursorPair;
  Surface s(static_cast<int>(state.range(0)));
  hosts::PictureState p;
  hosts::Refresh(p, pair.a, false, s.t);
  bool flip = false;
  std::size_t rows = 0;
  for (auto _ : state) {
    flip = !flip;
    rows += hosts::Refresh(p, flip ? pair.b : pair.a, false, s.t).size();
    benchmark::DoNotOptimize(s.px.data());
    benchmark::ClobberMemory();
  }
  if (rows == 0) state.SkipWithError("no change was found");
}

void FramePathWholeScreen(benchmark::State& state) { Path(state, true); }
void FramePathCursorMove(benchmark::State& state) { Path(state, false); }

// The window's pixels, 4 bytes each, at the scale.
void FramePathWholeScreen_ref(benchmark::State& state) {
  const auto s = static_cast<std::size_t>(state.range(0));
  bench::Set(state, 720 * 344 * s * s * 4);
}

void FramePathCursorMove_ref(benchmark::State& state) { bench::Copy(state, FrameBytes); }

}  // namespace

BENCHMARK(FramePathWholeScreen)->Arg(1)->Arg(2);
BENCHMARK(FramePathWholeScreen_ref)->Arg(1)->Arg(2);
BENCHMARK(FramePathCursorMove)->Arg(1)->Arg(2);
BENCHMARK(FramePathCursorMove_ref)->Arg(1)->Arg(2);
BENCHMARK_MAIN();
