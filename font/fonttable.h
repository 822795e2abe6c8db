// The font table of eleven slots, selection of the current font, and loading
// and saving of font files.
#pragma once

#include <array>
#include <cstdint>

#include "graf/types.h"
#include "machine/text.h"

namespace font {

using graf::FarPtr;
using graf::FontHeader;

struct FontSlot {
  FontHeader header;  // in-memory form: byte 2 is the last code
  FarPtr GlyphBlock;  // Nil: the slot is empty
};

// A GlyphOffsets entry for a code that has no glyph to draw (outside the
// font's range while code 32 is outside it too): DrawGlyph draws nothing.
constexpr uint16_t NoGlyph = 0xFFFF;

// The rules of a sound font (graf/fontheader.h).
using graf::CheckFont;
using graf::FontProblem;
using graf::FontProblemText;
using graf::MaxGlyphSide;

struct CurrentFontState {
  uint8_t last = 0, first = 0, width = 0, height = 0, bytesPerGlyph = 0;
  FarPtr glyphBlock;
  uint8_t BytesPerRow = 0;
  std::array<uint16_t, 256> GlyphOffsets{};
  // The glyph bytes of codes first..last: every glyph DrawGlyph draws lies
  // within them.
  uint16_t glyphBytes = 0;
  uint8_t direction = 2;  // CharMapping direction
  int16_t slot = 0;
  // The slot header and glyph block GlyphOffsets were last built from
  // (offsetsBuilt false: not built yet); SelectFont builds them again only
  // when the selected slot's differ.
  bool offsetsBuilt = false;
  FontHeader offsetsHeader;
  FarPtr offsetsBlock;
};

// A slot's glyph positions as SelectFont last built them, and what from.
struct SlotOffsets {
  bool built = false;
  FontHeader header;
  FarPtr block;
  std::array<uint16_t, 256> offsets{};
};

struct FontState {
  std::array<FontSlot, 11> FontTable{};
  CurrentFontState CurrentFont;
  // Kept per slot, so that selecting slots in turn (the editor alternates
  // its font and its cell font) builds nothing again.
  std::array<SlotOffsets, 11> slotOffsets{};
  FontProblem lastLoadProblem = FontProblem::None;
};

extern FontState F;

void InitFontTable();
void SelectFont(int16_t n);
// Loads a font file into slot n (1..10). failed is true when the file could
// not be opened or read whole, or breaks the rules of a sound font: the slot
// is then unchanged. A block the slot held before is released when the new
// font replaces it.
void LoadFont(int16_t n, machine::Str name, bool& failed);
// The problem of the last LoadFont that failed on the file's content.
FontProblem LastLoadProblem();
// Writes slot n (a sound font) to the file FontFileName(name). failed is true
// when the slot is empty or not sound, or the file could not be created or
// written whole: the old file then stays as it was.
void SaveFont(int16_t n, machine::Str name, bool& failed);
machine::Str FontFileName(machine::Str name);

}  // namespace font
