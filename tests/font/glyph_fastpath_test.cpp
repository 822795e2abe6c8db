// Glyphs drawn at random places, in every mode and every row width, against a
// pixel-by-pixel model of the whole machine memory: glyphs wholly on the
// screen, and those whose span just reaches off one of its edges.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "font/fonttable.h"
#include "font/glyph.h"
#include "graf/state.h"
#include "machine/memory.h"
#include "tests/font/fontbytes.h"
#include "tests/support/framelayout.h"
#include "tests/support/rig.h"

namespace {

using font::F;
using fonttest::FontFile;
using fonttest::Shape;
using testsupport::Rig;

using testsupport::FrameLayout;

class GlyphPlaces : public ::testing::Test {
 protected:
  Rig rig;
  FrameLayout lay{};
  std::mt19937 random{20240611};

  void Start() {
    rig.StartGraf();
    font::InitFontTable();
    lay = testsupport::FrameLayoutOf(rig.m);
  }
  int Any(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

  // A font in slot 1 whose glyph bytes are random, the bits beyond the
  // width included: each row's whole span is drawn from them.
  void UseFont(const Shape& s) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(s.Codes() * s.GlyphBytes()));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(Any(0, 255));
    testsupport::WriteFile(rig.Path("r.set"), FontFile(s, [&](int code, int i) {
                             return bytes[static_cast<std::size_t>((code - s.first) * s.GlyphBytes() + i)];
                           }));
    bool failed = true;
    font::LoadFont(1, "r.set", failed);
    ASSERT_FALSE(failed);
    font::SelectFont(1);
  }

  // An x near the left or right edge or anywhere between; with the span's
  // width, so that the last byte of the span lands on either side of the edge.
  int SomeX(int spanPixels) {
    switch (Any(0, 3)) {
      case 0: return Any(-spanPixels - 8, 8);
      case 1: return lay.width - spanPixels + Any(-12, 12);
      default: return Any(0, lay.width - 1);
    }
  }
  int SomeY(int height) {
    switch (Any(0, 3)) {
      case 0: return Any(-height - 1, 2);
      case 1: return lay.height - height + Any(-2, 2);
      default: return Any(0, lay.height - 1);
    }
  }

  // What DrawGlyph does, one pixel at a time, to a copy of memory.
  void Model(std::vector<uint8_t>& mem, int x, int y, int code, uint16_t mode) const {
    const auto& c = F.CurrentFont;
    const uint8_t* g = machine::Ptr(c.glyphBlock) + c.GlyphOffsets[static_cast<std::size_t>(code)];
    for (int r = 0; r < c.height; ++r) {
      int sy = y + c.height - 1 - r;
      if (sy < 0 || sy >= lay.height) continue;
      for (int i = 0; i < 8 * c.BytesPerRow; ++i) {
        int sx = x + i;
        if (sx < 0 || sx >= lay.width) continue;
        bool bit = ((g[r * c.BytesPerRow + i / 8] >> (7 - i % 8)) & 1) != 0;
        uint8_t& b = mem[lay.Byte(sx, sy)];
        const auto mask = static_cast<uint8_t>(0x80 >> (sx % 8));
        bool old = (b & mask) != 0;
        bool want = mode == 255 ? bit : mode == 0 ? !bit : old != bit;
        b = static_cast<uint8_t>(want ? b | mask : b & ~mask);
      }
    }
  }

  // Draws glyphs of the selected font at random places and modes, each
  // checked against the model over the whole memory.
  void DrawMany(int count) {
    const auto& c = F.CurrentFont;
    for (uint32_t i = 0; i < 32768; ++i) rig.m.memory[lay.base + i] = static_cast<uint8_t>(Any(0, 255));
    std::vector<uint8_t> want = rig.m.memory;
    const uint16_t modes[] = {255, 0, 1};
    for (int n = 0; n < count; ++n) {
      const int x = SomeX(8 * c.BytesPerRow), y = SomeY(c.height);
      const uint16_t mode = modes[Any(0, 2)];
      const int code = Any(c.first, c.last);
      graf::G.Win.Mode = mode;
      Model(want, x, y, code, mode);
      font::DrawGlyph(static_cast<int16_t>(x), static_cast<int16_t>(y),
                      c.GlyphOffsets[static_cast<std::size_t>(code)]);
      if (rig.m.memory != want) {
        std::size_t at = 0;
        while (rig.m.memory[at] == want[at]) ++at;
        FAIL() << c.width << "x" << c.height << " at " << x << "," << y << " mode " << mode
               << ": memory byte " << at << " is " << int{rig.m.memory[at]} << ", not " << int{want[at]};
      }
    }
  }
};

// Rows of 1 to 5 bytes, one row to the highest.
const Shape Shapes[] = {
    {32, 127, 8, 8},  {32, 127, 3, 4},  {32, 127, 8, 1},  {32, 127, 12, 10},
    {32, 127, 16, 5}, {32, 90, 17, 36}, {32, 90, 24, 7},  {32, 90, 29, 13},
    {32, 90, 33, 36}, {0, 255, 36, 36}, {48, 57, 36, 2},
};

TEST_F(GlyphPlaces, EveryWidthAndModeMatchesThePixelModel) {
  Start();
  for (const Shape& s : Shapes) {
    SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
    UseFont(s);
    DrawMany(150);
  }
}

TEST_F(GlyphPlaces, OnTheSmallScreenToo) {
  machine::Config small = rig.m.config;
  small.largeScreen = false;
  machine::Reset(rig.m, small);
  Start();
  ASSERT_EQ(lay.width, 560);
  for (const Shape& s : {Shape{32, 127, 8, 4}, Shape{32, 127, 13, 9}, Shape{32, 90, 36, 36}}) {
    SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
    UseFont(s);
    DrawMany(150);
  }
}

}  // namespace
