// The font table: eleven slots, the selected font and its glyph positions.
#include "font/fonttable.h"

#include "graf/error.h"
#include "graf/state.h"
#include "machine/word.h"

namespace font {

FontState F;

namespace {

constexpr uint8_t SpaceCode = 32;

bool SameHeader(const FontHeader& a, const FontHeader& b) {
  return a.size == b.size && a.last == b.last && a.first == b.first && a.width == b.width &&
         a.height == b.height && a.bytesPerGlyph == b.bytesPerGlyph;
}

// A header's codes and glyph size (all but its size word) into a slot's
// header or the current font.
template <class To>
void CopyShape(To& to, const FontHeader& h) {
  to.last = h.last;
  to.first = h.first;
  to.width = h.width;
  to.height = h.height;
  to.bytesPerGlyph = h.bytesPerGlyph;
}

// Codes outside the font take the space's glyph; when the space is missing
// too they have none, rather than a position outside the block.
void BuildGlyphOffsets(std::array<uint16_t, 256>& offsets, const FontHeader& h) {
  const bool spaceInFont = h.first <= SpaceCode && SpaceCode <= h.last;
  const uint16_t outside =
      spaceInFont ? machine::Word(static_cast<int32_t>((SpaceCode - h.first) * h.bytesPerGlyph)) : NoGlyph;
  offsets.fill(outside);
  for (uint32_t i = h.first; i <= h.last; ++i)
    offsets[i] = machine::Word(static_cast<int32_t>((i - h.first) * h.bytesPerGlyph));
}

}  // namespace

void InitFontTable() {
  F = FontState{};
  const FontHeader& sys = graf::G.SystemFontHeader;
  FontSlot& s0 = F.FontTable[0];
  // The system font's stored byte 2 is already its last code (first is 0);
  // the size word stays 0.
  CopyShape(s0.header, sys);
  s0.GlyphBlock = graf::G.SystemGlyphs;
  SelectFont(0);
}

void SelectFont(int16_t n) {
  if (n < 0 || n > 10) graf::GrafError(graf::GrafErrorCode::NoFont);
  const FontSlot& s = F.FontTable[static_cast<std::size_t>(n)];
  if (s.GlyphBlock.IsNil()) graf::GrafError(graf::GrafErrorCode::NoFont);

  CurrentFontState& c = F.CurrentFont;
  const FontHeader& h = s.header;
  CopyShape(c, h);
  c.glyphBlock = s.GlyphBlock;
  c.BytesPerRow = graf::BytesPerRowOf(h.width);
  uint32_t codes = h.first <= h.last ? static_cast<uint32_t>(h.last - h.first + 1) : 0;
  c.glyphBytes = machine::Word(static_cast<int32_t>(codes * h.bytesPerGlyph));

  // The positions follow from the header alone. The editor selects a slot
  // several times a redraw, mostly the one already selected: positions built
  // from the same header and block are kept.
  if (!c.offsetsBuilt || !SameHeader(c.offsetsHeader, h) || c.offsetsBlock != s.GlyphBlock) {
    SlotOffsets& kept = F.slotOffsets[static_cast<std::size_t>(n)];
    if (!kept.built || !SameHeader(kept.header, h) || kept.block != s.GlyphBlock) {
      BuildGlyphOffsets(kept.offsets, h);
      kept.built = true;
      kept.header = h;
      kept.block = s.GlyphBlock;
    }
    c.GlyphOffsets = kept.offsets;
    c.offsetsBuilt = true;
    c.offsetsHeader = h;
    c.offsetsBlock = s.GlyphBlock;
  }

  c.direction = n == 0 ? 2 : 1;
  c.slot = n;
}

FontProblem LastLoadProblem() { return F.lastLoadProblem; }

}  // namespace font
