// The glyph grid: unpacking and packing glyphs of the edited font (slot 1),
// and the row and column shifts of the glyph editing loop.
#include "editor/grid.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "editor/state.h"
#include "font/fonttable.h"
#include "machine/memory.h"

namespace editor {

namespace {

bool FitsGrid(int w, int h) { return w >= 1 && w <= GridSize && h >= 1 && h <= GridSize; }

// The first byte of code's glyph in the selected font, or nullptr when the
// code has none there or the glyph cannot lie in the grid.
uint8_t* SelectedGlyph(int16_t code) {
  const font::CurrentFontState& c = font::F.CurrentFont;
  if (!FitsGrid(c.width, c.height)) return nullptr;
  uint16_t p = c.GlyphOffsets[static_cast<uint8_t>(code)];  // the code modulo 256
  if (static_cast<uint32_t>(p) + c.bytesPerGlyph > c.glyphBytes) return nullptr;
  return machine::Ptr(c.glyphBlock) + p;
}

// The region of the grid the operations may touch, or false when the edited
// geometry cannot lie in the grid.
bool Region(int& w, int& h) {
  w = E.EditWidth;
  h = E.EditHeight;
  return FitsGrid(w, h);
}

// Eight cells of a column (n of them, from the lowest row up) as the bits of
// a byte, the first cell in the high bit: 1 for a cell that is not 0.
inline uint8_t CellBits(const uint8_t* cells, int n) {
  uint64_t v = 0;
  if (std::endian::native == std::endian::little && n == 8) {
    std::memcpy(&v, cells, 8);
  } else if (std::endian::native == std::endian::little && n >= 4) {
    uint32_t low = 0;
    std::memcpy(&low, cells, 4);
    v = low;
    for (int j = 4; j < n; ++j) v |= static_cast<uint64_t>(cells[j]) << (8 * j);
  } else {
    for (int j = 0; j < n; ++j) v |= static_cast<uint64_t>(cells[j]) << (8 * j);
  }
  constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL, High = 0x8080808080808080ULL;
  const uint64_t set = ((((v & Low7) + Low7) | v) & High) >> 7;  // each byte 0 or 1
  return static_cast<uint8_t>((set * 0x8040201008040201ULL) >> 56);
}

// The reverse: n cells from the bits of a byte, the high bit first.
inline void StoreCells(uint8_t* cells, uint8_t bits, int n) {
  const uint64_t picked = (bits * 0x0101010101010101ULL) & 0x0102040810204080ULL;
  constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL, High = 0x8080808080808080ULL;
  const uint64_t set = ((((picked & Low7) + Low7) | picked) & High) >> 7;
  if (std::endian::native == std::endian::little && n == 8) {
    std::memcpy(cells, &set, 8);
  } else if (std::endian::native == std::endian::little && n >= 4) {
    std::memcpy(cells, &set, 4);
    for (int j = 4; j < n; ++j) cells[j] = static_cast<uint8_t>(set >> (8 * j));
  } else {
    for (int j = 0; j < n; ++j) cells[j] = static_cast<uint8_t>(set >> (8 * j));
  }
}

// An 8 x 8 matrix of bits, a byte a row with row 0 in the high byte and
// column 0 in each byte's high bit, transposed.
inline uint64_t Transpose8(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
  return x ^ t ^ (t << 28);
}

}  // namespace

void UnpackGlyph(int16_t code) {
  font::SelectFont(EditedFontSlot);
  const font::CurrentFontState& c = font::F.CurrentFont;
  const uint8_t* p = SelectedGlyph(code);
  if (!p) {
    // A code without a glyph shows as blank.
    if (FitsGrid(c.width, c.height))
      for (int y = 1; y <= c.height; ++y)
        for (int x = 1; x <= c.width; ++x) Cell(x, y) = 0;
    return;
  }
  // Every row starts on a new byte, the first pixel in its high bit; the
  // low bits of a row's last byte beyond the width are skipped. Eight rows
  // by eight columns at a time: the glyph bytes of eight rows turned into
  // the bits of eight columns, each column's eight cells stored at once.
  const int w = c.width, h = c.height, rowBytes = c.BytesPerRow;
  for (int r0 = 0; r0 < h; r0 += 8) {
    const int rows = std::min(8, h - r0);
    for (int b = 0; b < rowBytes; ++b) {
      uint64_t a = 0;
      for (int j = 0; j < rows; ++j)
        a |= static_cast<uint64_t>(p[(h - 1 - (r0 + j)) * rowBytes + b]) << (8 * (7 - j));
      const uint64_t t = Transpose8(a);
      const int cols = std::min(8, w - 8 * b);
      for (int k = 0; k < cols; ++k)
        StoreCells(&E.GlyphGrid[CellIndex(8 * b + k + 1, r0 + 1)], static_cast<uint8_t>(t >> (8 * (7 - k))), rows);
    }
  }
}

void PackGlyph(int16_t code) {
  font::SelectFont(EditedFontSlot);
  const font::CurrentFontState& c = font::F.CurrentFont;
  uint8_t* p = SelectedGlyph(code);
  if (!p) return;
  // Every row is written as BytesPerRow bytes, the bits beyond the width 0.
  // Eight rows by eight columns at a time, as UnpackGlyph reads them.
  const int w = c.width, h = c.height, rowBytes = c.BytesPerRow;
  for (int r0 = 0; r0 < h; r0 += 8) {
    const int rows = std::min(8, h - r0);
    for (int b = 0; b < rowBytes; ++b) {
      const int cols = std::min(8, w - 8 * b);
      uint64_t a = 0;
      for (int k = 0; k < cols; ++k)
        a |= static_cast<uint64_t>(CellBits(&E.GlyphGrid[CellIndex(8 * b + k + 1, r0 + 1)], rows)) << (8 * (7 - k));
      const uint64_t t = Transpose8(a);
      for (int j = 0; j < rows; ++j) p[(h - 1 - (r0 + j)) * rowBytes + b] = static_cast<uint8_t>(t >> (8 * (7 - j)));
    }
  }
}

// The shifts move whole runs of cells: the rows 1..h of a column are
// consecutive bytes of the grid.
void DeleteGridRow(int16_t y) {
  int w = 0, h = 0;
  if (!Region(w, h) || y < 1 || y > h) return;
  for (int x = 1; x <= w; ++x) {
    if (y < h) std::memmove(&Cell(x, y), &Cell(x, y + 1), static_cast<std::size_t>(h - y));
    Cell(x, h) = 0;
  }
}

void InsertGridRow(int16_t y) {
  int w = 0, h = 0;
  if (!Region(w, h) || y < 1 || y > h) return;
  if (y == h) return;  // the top row: nothing moves
  for (int x = 1; x <= w; ++x) std::memmove(&Cell(x, y + 1), &Cell(x, y), static_cast<std::size_t>(h - y));
}

void DeleteGridColumn(int16_t x) {
  int w = 0, h = 0;
  if (!Region(w, h) || x < 1 || x > w) return;
  for (int col = x; col <= w - 1; ++col) std::memcpy(&Cell(col, 1), &Cell(col + 1, 1), static_cast<std::size_t>(h));
  std::memset(&Cell(w, 1), 0, static_cast<std::size_t>(h));
}

void InsertGridColumn(int16_t x) {
  int w = 0, h = 0;
  if (!Region(w, h) || x < 1 || x > w) return;
  for (int col = w; col >= x + 1; --col) std::memcpy(&Cell(col, 1), &Cell(col - 1, 1), static_cast<std::size_t>(h));
}

}  // namespace editor
