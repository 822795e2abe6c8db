// The editor's initialisation: the font table with the cell font, the grid.
#include "editor/cellfont.h"

#include <algorithm>

#include "editor/state.h"
#include "font/fonttable.h"
#include "machine/memory.h"

namespace editor {

namespace {

// Codes 0 to 4 of 4 bytes each: code 4 is never drawn, but its position must
// still lie within the block, so the block has room for it (blank).
constexpr uint16_t CellFontBlockSize = 5 * 4;

}  // namespace

void EditorInit() {
  font::InitFontTable();
  E.GlyphGrid.fill(0);

  graf::FarPtr block = machine::StaticBlock(CellFontBlockSize);
  std::copy(CellFontGlyphBytes.begin(), CellFontGlyphBytes.end(), machine::Ptr(block));
  E.CellFontGlyphs = block;

  font::FontSlot& s = font::F.FontTable[CellFontSlot];
  s.header = graf::FontHeader{};  // the size word stays 0: no file, no heap block
  s.header.first = 0;
  s.header.last = 4;
  s.header.width = 8;
  s.header.height = 4;
  s.header.bytesPerGlyph = 4;
  s.GlyphBlock = block;
}

}  // namespace editor
