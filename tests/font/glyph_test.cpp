// Glyph drawing into the frame buffer, and strings in the current window.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "font/fonttable.h"
#include "font/glyph.h"
#include "graf/init.h"
#include "graf/state.h"
#include "graf/windows.h"
#include "machine/memory.h"
#include "tests/font/fontbytes.h"
#include "tests/font/glyphfixture.h"
#include "tests/support/framelayout.h"
#include "tests/support/rig.h"

namespace {

using font::F;
using fonttest::FontFile;
using fonttest::Pattern;
using fonttest::Shape;
using testsupport::Rig;

using testsupport::FrameLayout;
using testsupport::FrameLayoutOf;

// Bit i (from the left) of row r of a glyph.
bool GlyphBit(const std::string& glyph, int rowBytes, int r, int i) {
  // Rows lie rowBytes apart and bit 7 of a byte is its leftmost pixel: with rowBytes 2, row 2 and
  // i = 10 give byte 5, shifted right by 5.
  auto b = static_cast<uint8_t>(glyph[static_cast<std::size_t>(r * rowBytes + i / 8)]);
  return ((b >> (7 - i % 8)) & 1) != 0;
}

// A glyph that keeps the bits beyond its width 0, as the editor writes them.
uint8_t Trimmed(const Shape& s, int code, int i) {
  uint8_t b = Pattern(code, i);
  int rowBytes = s.RowBytes();
  // The pixels that fall in a row's last byte. Width 12 in two bytes leaves 4, so that byte is
  // masked with 0xF0; width 8 gives 8 and needs no mask.
  int bitsInLast = s.width - 8 * (rowBytes - 1);
  if (i % rowBytes == rowBytes - 1 && bitsInLast < 8)
    b = static_cast<uint8_t>(b & (0xFF << (8 - bitsInLast)));
  return b;
}

// Expected pixels are worked out from the glyph bytes as they stand in machine memory, so the
// tests check the drawing apart from what the font file held.
class Glyphs : public fonttest::GlyphFixture {
 protected:
  void SetUp() override { Start(); }
  // Loads a font into slot 1 and selects it.
  void UseFont(const Shape& s, bool trimmed = true) {
    UseFontOf(s, [&](int c, int i) { return trimmed ? Trimmed(s, c, i) : Pattern(c, i); });
  }
  // The code must have a glyph in the selected font, for its offset is used here unchecked.
  std::string GlyphOf(int code) const {
    const auto& c = F.CurrentFont;
    const uint8_t* p = machine::Ptr(c.glyphBlock) + c.GlyphOffsets[static_cast<std::size_t>(code)];
    return {reinterpret_cast<const char*>(p), c.bytesPerGlyph};
  }
  void FillFrame() {
    // 37 is odd, so each run of 256 bytes holds every byte value once. Over such a background a
    // wrong mode or a touched neighbour shows up, which it might not on a blank screen.
    for (uint32_t i = 0; i < 32768; ++i) rig.m.memory[lay.base + i] = static_cast<uint8_t>(i * 37 + 11);
  }
  void ClearFrame() { std::memset(&rig.m.memory[lay.base], 0, 32768); }
  std::vector<uint8_t> Frame() const {
    return {rig.m.memory.begin() + lay.base, rig.m.memory.begin() + lay.base + 32768};
  }
  int SetPixels() const {
    int n = 0;
    for (uint32_t i = 0; i < 32768; ++i) n += std::popcount(rig.m.memory[lay.base + i]);
    return n;
  }
  // Screen cell at (x, y), lower-left corner, shows the glyph of code.
  bool Shows(int x, int y, int code) const {
    const auto& c = F.CurrentFont;
    std::string g = GlyphOf(code);
    // Row 0 is the glyph's top row while y counts upwards from the lower edge: at y 100 with
    // height 8, row 0 is at 107 and row 7 at 100. Clear pixels must match as well as set ones, but
    // only within the width, not the whole span.
    for (int r = 0; r < c.height; ++r)
      for (int i = 0; i < c.width; ++i)
        if (rig.Pixel(x + i, y + c.height - 1 - r) != GlyphBit(g, c.BytesPerRow, r, i)) return false;
    return true;
  }

  // Draws one glyph and checks every pixel of the screen and every byte of
  // memory: the span of 8 x BytesPerRow pixels from x in each of the glyph's
  // rows gets the glyph's bits by the mode, all else stays, and what lies off
  // the screen is dropped.
  void CheckDrawGlyph(int x, int y, int code, uint16_t mode) {
    SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y << " mode " << mode);
    const auto& c = F.CurrentFont;
    graf::G.Win.Mode = mode;
    // All of memory is copied, not just the frame, so that a write before or after the frame
    // buffer is caught too.
    const std::vector<uint8_t> before = rig.m.memory;
    std::string g = GlyphOf(code);
    font::DrawGlyph(static_cast<int16_t>(x), static_cast<int16_t>(y), c.GlyphOffsets[static_cast<std::size_t>(code)]);
    std::vector<uint8_t> after = rig.m.memory;
    int wrong = 0;
    for (int r = 0; r < c.height; ++r) {
      int sy = y + c.height - 1 - r;
      // A row off the screen has no pixels to check; had it been written anywhere, the comparison
      // of memory at the end would show it.
      if (sy < 0 || sy >= lay.height) continue;
      // The whole screen row is walked, not just the span, because the bytes put back below would
      // otherwise hide a changed neighbour.
      for (int sx = 0; sx < lay.width; ++sx) {
        bool old = lay.Pixel(before, sx, sy);
        bool want = old;
        int i = sx - x;
        // The span is whole bytes, not the width: a glyph 12 wide covers 16 pixels, and its 4
        // spare bits are drawn by the mode like the others.
        if (i >= 0 && i < 8 * c.BytesPerRow) {
          bool bit = GlyphBit(g, c.BytesPerRow, r, i);
          want = mode == 255 ? bit : mode == 0 ? !bit : old != bit;
        }
        // Only the first four wrong pixels are reported one by one; the count goes on for the
        // check at the end.
        if (rig.Pixel(sx, sy) != want && ++wrong < 5) ADD_FAILURE() << "pixel " << sx << "," << sy;
        // Put the row back so that the rest of memory can be compared whole.
        after[lay.Byte(sx, sy)] = before[lay.Byte(sx, sy)];
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(after == before) << "bytes outside the glyph's rows changed";
  }
};

TEST_F(Glyphs, ASpanTakesTheGlyphByModeAndKeepsItsNeighbours) {
  for (int width : {8, 5, 12, 1, 36}) {
    SCOPED_TRACE(width);
    UseFont({32, 127, width, 6});
    for (uint16_t mode : {255, 0, 1})
      for (int x : {16, 19, 21, 0, 7, 100, 711}) {
        FillFrame();
        CheckDrawGlyph(x, 40, 65 + x % 7, mode);
      }
  }
}

TEST_F(Glyphs, AnAlignedEightWideGlyphWritesOneByteARow) {
  UseFont({32, 127, 8, 4});
  FillFrame();
  const std::vector<uint8_t> before = Frame();
  graf::G.Win.Mode = 255;
  font::DrawGlyph(24, 10, F.CurrentFont.GlyphOffsets['A']);
  std::vector<uint8_t> after = Frame();
  int changedOrWritten = 0;
  for (int y = 10; y < 14; ++y) {
    // The layout gives an index into all of memory, while the copy starts at the frame's base.
    uint32_t b = lay.Byte(24, y) - lay.base;
    // With one byte a row the byte's index is the row: y 13 is the top row, byte 0, and y 10 is
    // byte 3.
    EXPECT_EQ(after[b], Trimmed({32, 127, 8, 4}, 'A', 13 - y)) << y;
    after[b] = before[b];
    ++changedOrWritten;
  }
  EXPECT_EQ(changedOrWritten, 4);
  EXPECT_TRUE(after == before);
}

TEST_F(Glyphs, ComplementTwiceRestoresTheFrameBuffer) {
  UseFont({32, 127, 12, 10});
  FillFrame();
  const std::vector<uint8_t> before = Frame();
  // Mode 1 flips the pixels under the glyph's set bits, so a second drawing at the same place
  // undoes the first, whether or not x is a multiple of 8.
  graf::G.Win.Mode = 1;
  for (int x : {19, 16, 3}) {
    font::DrawGlyph(static_cast<int16_t>(x), 50, F.CurrentFont.GlyphOffsets['W']);
    EXPECT_FALSE(Frame() == before);
    font::DrawGlyph(static_cast<int16_t>(x), 50, F.CurrentFont.GlyphOffsets['W']);
    EXPECT_TRUE(Frame() == before) << x;
  }
  font::DrawString(5, 7, "Hello, world");
  font::DrawString(5, 7, "Hello, world");
  EXPECT_TRUE(Frame() == before);
}

TEST_F(Glyphs, WhatLiesOffTheScreenIsDropped) {
  UseFont({32, 127, 12, 4});
  struct Case {
    int x, y;
  };
  // The span is 16 pixels, so right - 15 is the last x at which it fits. At -13 only its last 3
  // pixels are on the screen, all beyond the width of 12. At y -3 only the top row shows, and at y
  // top only the bottom one.
  const int right = lay.width - 1, top = lay.height - 1;
  for (Case k : {Case{right - 3, 20}, Case{right - 7, 20}, Case{right - 15, 20}, Case{right, 20},
                 Case{right + 100, 20}, Case{-3, 20}, Case{-8, 20}, Case{-13, 20}, Case{-40, 20},
                 Case{30, -1}, Case{30, -3}, Case{30, -100}, Case{30, top - 1}, Case{30, top},
                 Case{30, top + 50}, Case{-5, -2}, Case{right - 2, top - 1}, Case{-32768, 32767}})
    for (uint16_t mode : {255, 0, 1}) {
      FillFrame();
      CheckDrawGlyph(k.x, k.y, 'M', mode);
    }
}

TEST_F(Glyphs, SmallScreenEdgesToo) {
  StartOnTheSmallScreen();
  ASSERT_EQ(lay.width, 560);
  UseFont({32, 127, 12, 4});
  // The first four reach over the right edge: from 552 exactly one byte of the span is left on the
  // screen, and from 548 the second byte is cut in the middle.
  for (int x : {555, 552, 548, 559, -4})
    for (uint16_t mode : {255, 1}) {
      FillFrame();
      CheckDrawGlyph(x, lay.height - 2, 'Q', mode);
    }
}

TEST_F(Glyphs, ACodeWithoutAGlyphDrawsNothing) {
  UseFont({65, 90, 8, 8});
  FillFrame();
  const std::vector<uint8_t> before = rig.m.memory;
  graf::G.Win.Mode = 255;
  font::DrawGlyph(40, 40, font::NoGlyph);
  font::DrawGlyph(40, 40, 26 * 8);  // just past the last glyph
  EXPECT_TRUE(rig.m.memory == before);

  ClearFrame();
  // The font has no 'a', but its place is still taken: 'A' lands 8 pixels further on, at 24.
  font::DrawString(16, 16, "aA");
  int pixelsOfA = 0;
  for (char b : GlyphOf('A')) pixelsOfA += std::popcount(static_cast<uint8_t>(b));
  EXPECT_EQ(SetPixels(), pixelsOfA);
  EXPECT_TRUE(Shows(24, 16, 'A'));
}

// ---- Strings in the current window.

class Strings : public Glyphs {
 protected:
  graf::WindowRef win;
  void SetUp() override {
    Glyphs::SetUp();
    // Pixels 80..175 across (Win.MaxX 95), 100..199 up (Win.MaxY 99).
    graf::DefineWindow(win, 80, 175, 100, 199);
    graf::SelectWindow(win);
    // The expected counts in the tests below are worked out from these bounds, 175 - 80 and 199 -
    // 100.
    ASSERT_EQ(graf::G.Win.MaxX, 95);
    ASSERT_EQ(graf::G.Win.MaxY, 99);
    graf::G.Win.Mode = 255;
  }
  int GlyphPixels(int code) const {
    int n = 0;
    for (char b : GlyphOf(code)) n += std::popcount(static_cast<uint8_t>(b));
    return n;
  }
};

TEST_F(Strings, OnlyWholeCharactersThatEndLeftOfTheLastColumnAreDrawn) {
  UseFont({32, 127, 10, 8});
  graf::SelectWindow(win);
  graf::G.Win.Mode = 255;
  struct Case {
    int x, y;
    const char* text;
    int drawn;
  };
  // The count drawn is (95 - x) div 10, at most the text's length: x 5 gives 9, ending on pixel
  // 94, and x 6 gives 8. Upwards, 92 + 7 is 99, the top row, so y 93 is too high.
  const Case cases[] = {
      {0, 0, "ABCDEFGHIJKL", 9},  // (95 - 0) div 10
      {5, 0, "ABCDEFGHIJKL", 9},
      {6, 0, "ABCDEFGHIJKL", 8},  // a ninth would end on the last column
      {0, 0, "AB", 2},
      {0, 92, "AB", 2},           // its top row is the window's top row
      {86, 0, "AB", 0},           // fits, but (95 - 86) div 10 is 0
      {87, 0, "AB", 0},           // runs past the window
      {-1, 0, "AB", 0},
      {0, -1, "AB", 0},
      {0, 93, "AB", 0},
      {0, 0, "", 0},
      {32767, 32767, "AB", 0},
      {-32768, -32768, "AB", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << "," << k.y << " " << k.text);
    ClearFrame();
    font::DrawString(static_cast<int16_t>(k.x), static_cast<int16_t>(k.y), k.text);
    int want = 0;
    for (int i = 0; i < k.drawn; ++i) {
      // Each glyph's span reaches 6 pixels into the next cell, so this also shows that a later
      // glyph is not cleared by the one before it.
      EXPECT_TRUE(Shows(80 + k.x + 10 * i, 100 + k.y, k.text[i])) << i;
      want += GlyphPixels(k.text[i]);
    }
    // The total shows that nothing was drawn beyond the expected characters.
    EXPECT_EQ(SetPixels(), want);
  }
}

TEST_F(Strings, LoadableFontsTakeTheDanishLettersAtTheirSevenBitPlaces) {
  // The font runs to 255 so that code 146 has a glyph of its own, and drawing it untranslated
  // could be told from drawing 91.
  UseFont({32, 255, 8, 8});
  graf::SelectWindow(win);
  graf::G.Win.Mode = 255;
  ClearFrame();
  // The literal is in two parts because 'b' is a hex digit and would be read as part of the
  // escape.
  font::DrawString(0, 0, "\x92" "ble");  // Æble
  const int codes[] = {91, 98, 108, 101};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Shows(80 + 8 * i, 100, codes[i])) << i;
  ASSERT_NE(GlyphOf(91), GlyphOf(146));
  EXPECT_FALSE(Shows(80, 100, 146));

  ClearFrame();
  font::DrawString(0, 0, "\x91\x9B\x86\x92\x9D\x8F");  // æøåÆØÅ
  const char* seven = "{|}[\\]";
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Shows(80 + 8 * i, 100, seven[i])) << i;
}

TEST_F(Strings, TheSystemFontTakesThemAtTheirCodePagePlaces) {
  // Here the translation goes the other way: '{' is drawn as 145 and '}' as 134, while 'x' keeps
  // its code.
  font::SelectFont(0);
  graf::G.Win.Mode = 255;
  ClearFrame();
  font::DrawString(0, 0, "{x}");
  ASSERT_NE(GlyphOf(145), GlyphOf('{'));
  ASSERT_NE(GlyphOf(134), GlyphOf('}'));
  EXPECT_TRUE(Shows(80, 100, 145));
  EXPECT_TRUE(Shows(88, 100, 'x'));
  EXPECT_TRUE(Shows(96, 100, 134));
  EXPECT_EQ(SetPixels(), GlyphPixels(145) + GlyphPixels('x') + GlyphPixels(134));
}

TEST_F(Strings, AFontWithoutWidthOrHeightDrawsNothing) {
  machine::FarPtr block = machine::StaticBlock(16);
  // Every bit is set, so that a row drawn from this block by mistake would leave its mark on the
  // frame.
  for (int k = 0; k < 16; ++k) machine::Poke(block + static_cast<uint16_t>(k), 0xFF);
  // With width 0 the count of characters, a division by the width, has no value, so that case must
  // be settled before dividing.
  for (auto [w, h] : {std::pair{0, 4}, std::pair{8, 0}, std::pair{0, 0}}) {
    font::FontSlot& s = F.FontTable[7];
    s.header = graf::FontHeader{0, 3, 0, static_cast<uint8_t>(w), static_cast<uint8_t>(h),
                                static_cast<uint8_t>(h * ((w + 7) / 8))};
    s.GlyphBlock = block;
    font::SelectFont(7);
    FillFrame();
    const std::vector<uint8_t> before = rig.m.memory;
    font::DrawString(0, 0, "\x01\x02\x03");
    font::DrawStringAt(3.0, 3.0, "\x01");
    EXPECT_TRUE(rig.m.memory == before) << w << "x" << h;
  }
}

TEST_F(Strings, WorldPositionsAreTruncatedToPixels) {
  UseFont({32, 127, 8, 8});
  graf::SelectWindow(win);
  graf::G.Win.Mode = 255;
  ClearFrame();
  // The fraction .9 tells truncation from rounding, which would put the text at 38.
  font::DrawStringAt(37.9, 10.2, "AB");
  const std::vector<uint8_t> at = Frame();
  EXPECT_TRUE(Shows(80 + 37, 100 + 10, 'A'));
  EXPECT_TRUE(Shows(80 + 45, 100 + 10, 'B'));
  ClearFrame();
  font::DrawString(37, 10, "AB");
  EXPECT_TRUE(Frame() == at);
  // At most the first 100 characters; the window admits far fewer anyway.
  ClearFrame();
  font::DrawStringAt(0.0, 0.0, machine::Str(std::string(150, 'A')));
  EXPECT_EQ(SetPixels(), 11 * GlyphPixels('A'));  // (95 - 0) div 8
}

}  // namespace
