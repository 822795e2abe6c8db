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

// One glyph whose whole span lies on the screen, with its frame-buffer
// addresses worked out once.
struct Span {
  uint8_t* frame;             // the frame buffer's first byte
  const uint16_t* topRow;     // RowOffsets entry of the glyph's top row
  const uint8_t* glyph;       // its first byte
  int32_t height;
  int32_t rowBytes;           // BytesPerRow, 1 to 5: glyph bytes a row
  uint8_t s;                  // x mod 8
  std::array<uint16_t, MaxSpanBytes> column;  // ColumnOffsets of x, x + 8, ...
};

template <Op op>
constexpr uint8_t Bits(uint8_t g) {
  return op == Op::Inverse ? static_cast<uint8_t>(~g) : g;
}

template <Op op>
constexpr uint8_t Put(uint8_t screen, uint8_t v) {
  return op == Op::Complement ? static_cast<uint8_t>(screen ^ v) : v;
}

// x a multiple of 8: every glyph byte is one screen byte, and the byte after
// the span would only be rewritten unchanged, so it is left alone.
template <Op op>
void DrawAligned(const Span& a) {
  const uint8_t* glyph = a.glyph;
  if (a.rowBytes == 1) {
    uint8_t* base = a.frame + a.column[0];
    for (int32_t r = 0; r < a.height; ++r) {
      uint8_t& b = base[a.topRow[-r]];
      b = Put<op>(b, Bits<op>(glyph[r]));
    }
    return;
  }
  for (int32_t r = 0; r < a.height; ++r, glyph += a.rowBytes) {
    uint8_t* line = a.frame + a.topRow[-r];
    for (int32_t k = 0; k < a.rowBytes; ++k) {
      uint8_t& b = line[a.column[static_cast<std::size_t>(k)]];
      b = Put<op>(b, Bits<op>(glyph[k]));
    }
  }
}

// x not a multiple of 8: each glyph byte is split over two screen bytes; the
// pixels left of x in the first and right of the span in the last keep their
// values (in DrawMode 1 every pixel the glyph's bits do not cover does).
template <Op op>
void DrawUnaligned(const Span& a) {
  const uint8_t s = a.s;
  const uint8_t keepLeft = op == Op::Complement ? uint8_t{0x00} : LeftMasks[s];
  const uint8_t keepRight = op == Op::Complement ? uint8_t{0xFF} : static_cast<uint8_t>(~LeftMasks[s]);
  const uint8_t* glyph = a.glyph;
  if (a.rowBytes == 1) {
    uint8_t* first = a.frame + a.column[0];
    uint8_t* second = a.frame + a.column[1];
    for (int32_t r = 0; r < a.height; ++r) {
      const uint16_t row = a.topRow[-r];
      uint8_t& b0 = first[row];
      uint8_t& b1 = second[row];
      const uint8_t bits = Bits<op>(glyph[r]);
      const auto carry = static_cast<uint8_t>(b0 & keepLeft);
      b0 = Put<op>(b0, static_cast<uint8_t>((bits >> s) | carry));
      b1 = static_cast<uint8_t>((b1 & keepRight) ^ static_cast<uint8_t>((bits << (8 - s)) & 0xFF));
    }
    return;
  }
  for (int32_t r = 0; r < a.height; ++r, glyph += a.rowBytes) {
    uint8_t* line = a.frame + a.topRow[-r];
    auto carry = static_cast<uint8_t>(line[a.column[0]] & keepLeft);
    for (int32_t k = 0; k < a.rowBytes; ++k) {
      const uint8_t bits = Bits<op>(glyph[k]);
      uint8_t& b = line[a.column[static_cast<std::size_t>(k)]];
      b = Put<op>(b, static_cast<uint8_t>((bits >> s) | carry));
      carry = static_cast<uint8_t>((bits << (8 - s)) & 0xFF);
    }
    uint8_t& b = line[a.column[static_cast<std::size_t>(a.rowBytes)]];
    b = static_cast<uint8_t>((b & keepRight) ^ carry);
  }
}

template <Op op>
void DrawOnScreen(const Span& a) {
  if (a.s == 0)
    DrawAligned<op>(a);
  else
    DrawUnaligned<op>(a);
}

// Any span, byte by byte, leaving alone the bytes and rows that lie off the
// screen.
void DrawCareful(int16_t x, int16_t y, uint16_t p) {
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

  // The usual case, a glyph wholly on the screen, is decided here once: every
  // byte of its span is then written without a test. With x a multiple of 8
  // the byte after the span is not part of it (it would be rewritten as it is).
  const int32_t rowBytes = c.BytesPerRow;
  const uint8_t s = static_cast<uint8_t>(x & 7);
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

  Span a;
  a.frame = machine::Ptr(machine::FarPtr{g.FrameSegment, 0});
  a.topRow = &g.RowOffsets[static_cast<std::size_t>(top)];
  a.glyph = machine::Ptr(c.glyphBlock) + p;
  a.height = c.height;
  a.rowBytes = rowBytes;
  a.s = s;
  const int32_t spanBytes = s == 0 ? rowBytes : rowBytes + 1;
  for (int32_t k = 0; k < spanBytes; ++k)
    a.column[static_cast<std::size_t>(k)] = g.ColumnOffsets[static_cast<std::size_t>(x + 8 * k)];

  switch (g.Win.Mode) {
    case ModeComplement: DrawOnScreen<Op::Complement>(a); break;
    case ModeInverse: DrawOnScreen<Op::Inverse>(a); break;
    default: DrawOnScreen<Op::Copy>(a); break;
  }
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
