// Glyph drawing in the selected font: a byte (8 pixels) at a time, through the
// frame buffer's address tables.
#include "font/glyph.h"

#include <algorithm>
#include <array>

#include "font/fonttable.h"
#include "graf/state.h"
#include "graf/world.h"
#include "machine/memory.h"
#include "machine/word.h"

namespace font {

namespace {

// The pixels left of x within its byte, by x mod 8.
constexpr std::array<uint8_t, 8> LeftMasks = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

constexpr uint16_t ModeComplement = 1;
constexpr uint16_t ModeInverse = 0;

// The widest glyph row is 5 bytes; its span touches one byte more.
constexpr std::size_t MaxSpanBytes = (MaxGlyphSide + 7) / 8 + 1;

// How a glyph byte meets the screen byte: DrawMode 255 (and any other value)
// copies it, 0 copies its inverse, 1 complements.
enum class Op { Copy, Inverse, Complement };

template <Op op>
constexpr uint8_t Bits(uint8_t g) {
  return op == Op::Inverse ? static_cast<uint8_t>(~g) : g;
}

template <Op op>
constexpr uint8_t Put(uint8_t screen, uint8_t v) {
  return op == Op::Complement ? static_cast<uint8_t>(screen ^ v) : v;
}

// A glyph of n bytes a row whose whole span lies on the screen: its byte
// columns are worked out once, then each row is one RowOffsets entry and n
// (or n + 1) bytes written without a test. Everything the loops use is held
// in locals, as the frame-buffer stores could reach anything in memory.
template <Op op, int n>
struct Span {
  std::array<uint16_t, n + 1> column{};
  int32_t s;
  uint8_t keepLeft, keepRight;
  Span(int32_t shift, const uint16_t* columnOffsetsAtX) : s(shift) {
#pragma GCC unroll 8
    for (int k = 0; k < n; ++k) column[static_cast<std::size_t>(k)] = columnOffsetsAtX[8 * k];
    // With x a multiple of 8 the byte after the span is left alone (it would
    // be rewritten as it is).
    if (s != 0) column[n] = columnOffsetsAtX[8 * n];
    keepLeft = op == Op::Complement ? uint8_t{0x00} : LeftMasks[static_cast<std::size_t>(s)];
    keepRight = op == Op::Complement ? uint8_t{0xFF} : static_cast<uint8_t>(~LeftMasks[static_cast<std::size_t>(s)]);
  }
  void Draw(uint8_t* frame, const uint16_t* topRow, const uint8_t* glyph, int32_t height) const {
    if (s == 0) {
      // Every glyph byte is one screen byte.
      for (int32_t r = 0; r < height; ++r, glyph += n) {
        uint8_t* line = frame + topRow[-r];
#pragma GCC unroll 8
        for (int k = 0; k < n; ++k) {
          uint8_t& b = line[column[static_cast<std::size_t>(k)]];
          b = Put<op>(b, Bits<op>(glyph[k]));
        }
      }
      return;
    }
    // Otherwise the row's n bytes, shifted right by x mod 8 as one number, are
    // the n + 1 bytes of the span: byte k takes the high bits of glyph byte k
    // and the low bits of byte k - 1 as they carry over. The pixels left of x
    // in the first and right of the span in the last keep their values (in
    // DrawMode 1 every pixel the glyph's bits do not cover does).
    const int back = 8 - s;
    for (int32_t r = 0; r < height; ++r, glyph += n) {
      uint8_t* line = frame + topRow[-r];
      uint64_t bits = 0;
#pragma GCC unroll 8
      for (int k = 0; k < n; ++k) bits = (bits << 8) | Bits<op>(glyph[k]);
      bits <<= back;
      const auto spanByte = [bits](int k) { return static_cast<uint8_t>(bits >> (8 * (n - k))); };
      uint8_t& first = line[column[0]];
      first = Put<op>(first, static_cast<uint8_t>(spanByte(0) | (first & keepLeft)));
#pragma GCC unroll 8
      for (int k = 1; k < n; ++k) {
        uint8_t& b = line[column[static_cast<std::size_t>(k)]];
        b = Put<op>(b, spanByte(k));
      }
      uint8_t& last = line[column[n]];
      last = static_cast<uint8_t>((last & keepRight) ^ spanByte(n));
    }
  }
};

template <Op op, int n>
void DrawOnScreen(uint8_t* frame, const uint16_t* topRow, const uint8_t* glyph, int32_t height,
                  int32_t s, const uint16_t* columnOffsetsAtX) {
  Span<op, n>(s, columnOffsetsAtX).Draw(frame, topRow, glyph, height);
}

using OnScreenDraw = void (*)(uint8_t*, const uint16_t*, const uint8_t*, int32_t, int32_t, const uint16_t*);

template <Op op>
constexpr std::array<OnScreenDraw, MaxSpanBytes - 1> OnScreenDraws = {
    &DrawOnScreen<op, 1>, &DrawOnScreen<op, 2>, &DrawOnScreen<op, 3>, &DrawOnScreen<op, 4>,
    &DrawOnScreen<op, 5>};

void DrawCareful(int16_t x, int16_t y, uint16_t p);

// The glyphs of a column whose span across lies on the screen: the byte
// columns once, then each glyph as DrawGlyph draws it.
template <Op op, int n>
void DrawColumnOnScreen(uint8_t* frame, const uint8_t* glyphs, int16_t x, int16_t y, int16_t dy,
                        const uint8_t* codes, int count) {
  const CurrentFontState& c = F.CurrentFont;
  const graf::GrafState& g = graf::G;
  const Span<op, n> span(x & 7, &g.ColumnOffsets[static_cast<std::size_t>(x)]);
  const int32_t height = c.height, maxY = g.MaxY;
  const uint32_t glyphBytes = c.glyphBytes, bytesPerGlyph = c.bytesPerGlyph;
  for (int i = 0; i < count; ++i) {
    if (codes[i] == 0) continue;
    const uint16_t p = c.GlyphOffsets[codes[i]];
    if (static_cast<uint32_t>(p) + bytesPerGlyph > glyphBytes) continue;
    const int16_t yi = machine::Wrap16(y + i * dy);
    const int32_t top = yi + height - 1;
    if (yi < 0 || top > maxY) {
      DrawCareful(x, yi, p);
      continue;
    }
    span.Draw(frame, &g.RowOffsets[static_cast<std::size_t>(top)], glyphs + p, height);
  }
}

using ColumnDraw = void (*)(uint8_t*, const uint8_t*, int16_t, int16_t, int16_t, const uint8_t*, int);

template <Op op>
constexpr std::array<ColumnDraw, MaxSpanBytes - 1> ColumnDraws = {
    &DrawColumnOnScreen<op, 1>, &DrawColumnOnScreen<op, 2>, &DrawColumnOnScreen<op, 3>,
    &DrawColumnOnScreen<op, 4>, &DrawColumnOnScreen<op, 5>};

// Any span, byte by byte, leaving alone the bytes and rows that lie off the
// screen. Kept out of line: the common case needs none of its registers.
[[gnu::noinline]] void DrawCareful(int16_t x, int16_t y, uint16_t p) {
  const CurrentFontState& c = F.CurrentFont;
  const graf::GrafState& g = graf::G;
  const uint16_t mode = g.Win.Mode;
  const uint8_t s = static_cast<uint8_t>(x & 7);  // x mod 8, also for x < 0
  const uint8_t keepLeft = mode == ModeComplement ? uint8_t{0x00} : LeftMasks[s];
  const uint8_t keepRight = mode == ModeComplement ? uint8_t{0xFF} : static_cast<uint8_t>(~LeftMasks[s]);
  const uint8_t rowBytes = std::min<uint8_t>(c.BytesPerRow, MaxSpanBytes - 1);

  // The byte columns of the span; those off the screen are left alone. Screen
  // edges lie on byte boundaries, so a byte is wholly on or wholly off.
  std::array<uint16_t, MaxSpanBytes> column{};
  std::array<bool, MaxSpanBytes> onScreen{};
  for (std::size_t k = 0; k <= rowBytes; ++k) {
    int32_t px = x + static_cast<int32_t>(8 * k);
    onScreen[k] = px >= 0 && px <= g.MaxX;
    if (onScreen[k]) column[k] = g.ColumnOffsets[static_cast<std::size_t>(px)];
  }

  uint8_t* frame = machine::Ptr(machine::FarPtr{g.FrameSegment, 0});
  const uint8_t* glyph = machine::Ptr(c.glyphBlock) + p;
  for (int32_t r = 0; r < c.height; ++r, glyph += c.BytesPerRow) {
    int32_t row = y + c.height - 1 - r;  // the top row first
    if (row < 0 || row > g.MaxY) continue;
    uint8_t* line = frame + g.RowOffsets[static_cast<std::size_t>(row)];
    uint8_t carry = onScreen[0] ? static_cast<uint8_t>(line[column[0]] & keepLeft) : uint8_t{0};
    for (std::size_t k = 0; k < rowBytes; ++k) {
      uint8_t bits = glyph[k];
      if (mode == ModeInverse) bits = static_cast<uint8_t>(~bits);
      auto high = static_cast<uint8_t>(bits >> s);
      auto low = static_cast<uint8_t>((bits << (8 - s)) & 0xFF);
      if (onScreen[k]) {
        uint8_t& b = line[column[k]];
        b = mode == ModeComplement ? static_cast<uint8_t>(b ^ (high | carry))
                                   : static_cast<uint8_t>(high | carry);
      }
      carry = low;
    }
    if (onScreen[rowBytes]) {
      uint8_t& b = line[column[rowBytes]];
      b = static_cast<uint8_t>((b & keepRight) ^ carry);
    }
  }
}

}  // namespace

void DrawGlyph(int16_t x, int16_t y, uint16_t p) {
  const CurrentFontState& c = F.CurrentFont;
  // Also refuses NoGlyph: no glyph is drawn from outside the font's bytes.
  if (c.bytesPerGlyph == 0 || static_cast<uint32_t>(p) + c.bytesPerGlyph > c.glyphBytes) return;
  const graf::GrafState& g = graf::G;
  // One look-up of the machine's memory serves the frame buffer and the glyph.
  uint8_t* memory = machine::Ptr(machine::FarPtr{});

  // The usual case, a glyph wholly on the screen, is decided here once: every
  // byte of its span is then written without a test. With x a multiple of 8
  // the byte after the span is not part of it (it would be rewritten as it is).
  const int32_t rowBytes = c.BytesPerRow;
  const int32_t s = x & 7;
  const int32_t lastByteX = x + 8 * (s == 0 ? rowBytes - 1 : rowBytes);
  const int32_t top = y + c.height - 1;
  const bool onScreen = rowBytes >= 1 && rowBytes <= static_cast<int32_t>(MaxSpanBytes - 1) &&
                        c.height >= 1 && x >= 0 && lastByteX <= g.MaxX && y >= 0 && top <= g.MaxY &&
                        g.MaxX < static_cast<int32_t>(g.ColumnOffsets.size()) &&
                        g.MaxY < static_cast<int32_t>(g.RowOffsets.size());
  if (!onScreen) {
    DrawCareful(x, y, p);
    return;
  }

  uint8_t* frame = memory + machine::FarPtr{g.FrameSegment, 0}.Linear();
  const uint8_t* glyph = memory + c.glyphBlock.Linear() + p;
  const uint16_t* topRow = &g.RowOffsets[static_cast<std::size_t>(top)];
  const uint16_t* columns = &g.ColumnOffsets[static_cast<std::size_t>(x)];
  const auto& draws = g.Win.Mode == ModeComplement ? OnScreenDraws<Op::Complement>
                      : g.Win.Mode == ModeInverse  ? OnScreenDraws<Op::Inverse>
                                                   : OnScreenDraws<Op::Copy>;
  draws[static_cast<std::size_t>(rowBytes - 1)](frame, topRow, glyph, c.height, s, columns);
}

void DrawGlyphColumn(int16_t x, int16_t y, int16_t dy, const uint8_t* codes, int n) {
  const CurrentFontState& c = F.CurrentFont;
  const graf::GrafState& g = graf::G;
  const int32_t rowBytes = c.BytesPerRow;
  const int32_t s = x & 7;
  const int32_t lastByteX = x + 8 * (s == 0 ? rowBytes - 1 : rowBytes);
  // The column's span across is decided once; each glyph's rows are tested as DrawGlyph tests them.
  const bool across = c.bytesPerGlyph != 0 && rowBytes >= 1 && rowBytes <= static_cast<int32_t>(MaxSpanBytes - 1) &&
                      c.height >= 1 && x >= 0 && lastByteX <= g.MaxX &&
                      g.MaxX < static_cast<int32_t>(g.ColumnOffsets.size()) &&
                      g.MaxY < static_cast<int32_t>(g.RowOffsets.size());
  if (!across) {
    for (int i = 0; i < n; ++i)
      if (codes[i] != 0) DrawGlyph(x, machine::Wrap16(y + i * dy), c.GlyphOffsets[codes[i]]);
    return;
  }
  uint8_t* memory = machine::Ptr(machine::FarPtr{});
  const auto& draws = g.Win.Mode == ModeComplement ? ColumnDraws<Op::Complement>
                      : g.Win.Mode == ModeInverse  ? ColumnDraws<Op::Inverse>
                                                   : ColumnDraws<Op::Copy>;
  draws[static_cast<std::size_t>(rowBytes - 1)](memory + machine::FarPtr{g.FrameSegment, 0}.Linear(),
                                                memory + c.glyphBlock.Linear(), x, y, dy, codes, n);
}

void DrawString(int16_t x, int16_t y, machine::Str t) {
  const CurrentFontState& c = F.CurrentFont;
  ApplyCharMapping(t, c.direction);
  if (c.width == 0 || c.height == 0) return;
  const graf::WinState& w = graf::G.Win;
  if (y < 0 || y + c.height - 1 > w.MaxY) return;
  if (x < 0 || x + c.width - 1 > w.MaxX) return;
  // Only whole characters that end left of the window's last column.
  int32_t n = std::min<int32_t>(static_cast<int32_t>(t.size()), (w.MaxX - x) / c.width);
  int32_t sx = w.X + x;
  const int16_t sy = machine::Wrap16(w.Y + y);
  for (int32_t i = 0; i < n; ++i, sx += c.width)
    DrawGlyph(machine::Wrap16(sx), sy, c.GlyphOffsets[t[static_cast<std::size_t>(i)]]);
}

void DrawStringAt(double x, double y, machine::Str t) {
  int16_t px = graf::WorldToPixelX(x);
  int16_t py = graf::WorldToPixelY(y);
  DrawString(px, py, t);
}

}  // namespace font
