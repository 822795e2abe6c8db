// Glyphs drawn at random places, in every mode and every row width, against a
// pixel-by-pixel model of the whole machine memory: glyphs wholly on the
// screen, and those whose span just reaches off one of its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "font/fonttable.h"
#include "font/glyph.h"
#include "graf/state.h"
#include "machine/memory.h"
#include "tests/font/fontbytes.h"
#include "tests/font/glyphfixture.h"
#include "tests/support/framelayout.h"
#include "tests/support/rig.h"

namespace {

using font::F;
using fonttest::FontFile;
using fonttest::Shape;
using testsupport::Rig;

using testsupport::FrameLayout;

class GlyphPlaces : public fonttest::GlyphFixture {
 protected:
  std::mt19937 random{20240611};

  int Any(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

  // A font in slot 1 whose glyph bytes are random, the bits beyond the
  // width included: each row's whole span is drawn from them.
  void UseFont(const Shape& s) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(s.Codes() * s.GlyphBytes()));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(Any(0, 255));
    UseFontOf(s, [&](int code, int i) {
      return bytes[static_cast<std::size_t>((code - s.first) * s.GlyphBytes() + i)];
    });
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

// Rows of 1 to 5 bytes, one row to the highest; heights below, at and
// between multiples of 8 (glyphs of 8 rows and more go eight rows at a time
// where the compiler's vectors serve, the last eight ending with the glyph).
const Shape Shapes[] = {
    {32, 127, 8, 8},  {32, 127, 3, 4},  {32, 127, 8, 1},   {32, 127, 12, 10}, {32, 127, 16, 5},
    {32, 90, 17, 36}, {32, 90, 24, 7},  {32, 90, 29, 13},  {32, 90, 33, 36},  {0, 255, 36, 36},
    {48, 57, 36, 2},  {32, 90, 5, 9},   {32, 90, 20, 15},  {32, 90, 31, 16},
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
  StartOnTheSmallScreen();
  ASSERT_EQ(lay.width, 560);
  for (const Shape& s : {Shape{32, 127, 8, 4}, Shape{32, 127, 13, 9}, Shape{32, 90, 36, 36}}) {
    SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
    UseFont(s);
    DrawMany(150);
  }
}

// A column of glyphs (the editor's grid draws one for each of its columns)
// leaves memory as DrawGlyph of each code that is not 0 leaves it, in the
// column's order: for cell fonts (one byte a row, up to four rows) at every x
// mod 16 and at the screen's edges, for taller and wider fonts, for columns
// of one code or of several, and in every mode.
class GlyphColumns : public GlyphPlaces {
 protected:
  // Draws the column both ways from the same memory; the two must agree over
  // the frame buffer's whole segment and a little beyond (frame-buffer
  // offsets are 16 bits).
  void Compare(int x, int y, int dy, const std::vector<uint8_t>& codes) {
    const auto& c = F.CurrentFont;
    uint8_t* segment = rig.m.memory.data() + lay.base;
    constexpr std::size_t Bytes = 0x10000 + 16;
    const std::vector<uint8_t> before(segment, segment + Bytes);
    for (int i = 0; i < static_cast<int>(codes.size()); ++i)
      if (codes[static_cast<std::size_t>(i)] != 0)
        font::DrawGlyph(static_cast<int16_t>(x), static_cast<int16_t>(y + i * dy),
                        c.GlyphOffsets[codes[static_cast<std::size_t>(i)]]);
    const std::vector<uint8_t> want(segment, segment + Bytes);
    std::copy(before.begin(), before.end(), segment);
    font::DrawGlyphColumn(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(dy), codes.data(),
                          static_cast<int>(codes.size()));
    const auto [got, wanted] = std::mismatch(segment, segment + Bytes, want.begin());
    if (got != segment + Bytes)
      FAIL() << c.width << "x" << c.height << " column of " << codes.size() << " at " << x << "," << y << " dy "
             << dy << " mode " << graf::G.Win.Mode << ": frame byte " << got - segment << " is " << int{*got}
             << ", not " << int{*wanted};
  }

  // Codes 0 and one other at random, or any of the font's codes.
  std::vector<uint8_t> Codes(int n, bool oneCode) {
    const auto& c = F.CurrentFont;
    const auto one = static_cast<uint8_t>(Any(std::max<int>(c.first, 1), c.last));
    std::vector<uint8_t> codes(static_cast<std::size_t>(n));
    for (uint8_t& code : codes)
      code = Any(0, 1) == 0 ? uint8_t{0} : oneCode ? one : static_cast<uint8_t>(Any(c.first, c.last));
    return codes;
  }

  void DrawColumns(int count) {
    const auto& c = F.CurrentFont;
    for (uint32_t i = 0; i < 32768; ++i) rig.m.memory[lay.base + i] = static_cast<uint8_t>(Any(0, 255));
    const uint16_t modes[] = {255, 0, 1};
    const int counts[] = {1, 2, 7, 8, 9, 36, 64, 65};
    for (int k = 0; k < count; ++k) {
      const int n = counts[Any(0, 7)];
      const int dy = Any(0, 5) == 0 ? -Any(1, 6) : Any(0, 6) == 0 ? Any(0, 2) : c.height + Any(0, 2);
      // Mostly columns wholly on the screen, some reaching off it.
      const int rows = std::abs(dy) * (n - 1) + c.height;
      int y = Any(0, 3) == 0 ? SomeY(c.height) : Any(0, std::max(0, lay.height - rows));
      if (dy < 0) y += rows - c.height;
      graf::G.Win.Mode = modes[Any(0, 2)];
      Compare(k < 16 ? 16 + k : SomeX(8 * c.BytesPerRow), y, dy, Codes(n, Any(0, 3) != 0));
      if (HasFatalFailure()) return;
    }
  }
};

TEST_F(GlyphColumns, AgreeWithOneDrawGlyphACell) {
  Start();
  const Shape shapes[] = {{0, 4, 8, 4},  {0, 4, 8, 1},  {0, 4, 5, 3},  {1, 9, 1, 2},   {0, 255, 8, 4},
                          {0, 4, 8, 5},  {32, 90, 12, 4}, {32, 90, 36, 36}, {0, 3, 16, 2}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
    UseFont(s);
    DrawColumns(150);
    if (HasFatalFailure()) return;
  }
}

TEST_F(GlyphColumns, OnTheSmallScreenToo) {
  machine::Config small = rig.m.config;
  small.largeScreen = false;
  machine::Reset(rig.m, small);
  Start();
  for (const Shape& s : {Shape{0, 4, 8, 4}, Shape{0, 9, 6, 2}, Shape{32, 90, 13, 9}}) {
    SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
    UseFont(s);
    DrawColumns(100);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
