// The glyph grid: unpacking and packing glyphs of the edited font (slot 1),
// and the row and column shifts of the glyph editing loop.
#include "editor/grid.h"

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
  for (int y = c.height; y >= 1; --y) {
    uint8_t byte = 0;
    for (int x = 1; x <= c.width; ++x) {
      if ((x - 1) % 8 == 0) byte = *p++;  // every row starts on a new byte
      Cell(x, y) = (byte & 0x80) != 0 ? 1 : 0;
      byte = static_cast<uint8_t>(byte << 1);
    }
  }
}

void PackGlyph(int16_t code) {
  font::SelectFont(EditedFontSlot);
  const font::CurrentFontState& c = font::F.CurrentFont;
  uint8_t* p = SelectedGlyph(code);
  if (!p) return;
  for (int y = c.height; y >= 1; --y) {
    uint8_t byte = 0;
    int k = 0;
    for (int x = 1; x <= c.width; ++x) {
      if (Cell(x, y) != 0) byte = static_cast<uint8_t>(byte | (0x80 >> k));
      if (k == 7) {
        *p++ = byte;
        byte = 0;
        k = 0;
      } else {
        ++k;
      }
      if (x == c.width && k > 0) {
        *p++ = byte;  // the bits beyond the width stay 0
        byte = 0;
        k = 0;
      }
    }
  }
}

void DeleteGridRow(int16_t y) {
  int w = 0, h = 0;
  if (!Region(w, h) || y < 1 || y > h) return;
  for (int r = y; r <= h - 1; ++r)
    for (int x = 1; x <= w; ++x) Cell(x, r) = Cell(x, r + 1);
  for (int x = 1; x <= w; ++x) Cell(x, h) = 0;
}

void InsertGridRow(int16_t y) {
  int w = 0, h = 0;
  if (!Region(w, h) || y < 1 || y > h) return;
  for (int r = h; r >= y + 1; --r)
    for (int x = 1; x <= w; ++x) Cell(x, r) = Cell(x, r - 1);
}

void DeleteGridColumn(int16_t x) {
  int w = 0, h = 0;
  if (!Region(w, h) || x < 1 || x > w) return;
  for (int col = x; col <= w - 1; ++col)
    for (int r = 1; r <= h; ++r) Cell(col, r) = Cell(col + 1, r);
  for (int r = 1; r <= h; ++r) Cell(w, r) = 0;
}

void InsertGridColumn(int16_t x) {
  int w = 0, h = 0;
  if (!Region(w, h) || x < 1 || x > w) return;
  for (int col = w; col >= x + 1; --col)
    for (int r = 1; r <= h; ++r) Cell(col, r) = Cell(col - 1, r);
}

}  // namespace editor
