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

}  // namespace

void DrawGlyph(int16_t x, int16_t y, uint16_t p) {
  const CurrentFontState& c = F.CurrentFont;
  // Also refuses NoGlyph: no glyph is drawn from outside the font's bytes.
  if (c.bytesPerGlyph == 0 || static_cast<uint32_t>(p) + c.bytesPerGlyph > c.glyphBytes) return;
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
