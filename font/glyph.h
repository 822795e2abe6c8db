// Glyph drawing in the selected font and the character mapping.
#pragma once

#include <cstdint>

#include "graf/charmapping.h"
#include "machine/text.h"

namespace font {

using graf::ApplyCharMapping;

void DrawGlyph(int16_t x, int16_t y, uint16_t p);
// For each i below n whose code is not 0: DrawGlyph at (x, y + i * dy) of the
// code's GlyphOffsets entry, in that order (a column of the editor's grid).
void DrawGlyphColumn(int16_t x, int16_t y, int16_t dy, const uint8_t* codes, int n);
void DrawString(int16_t x, int16_t y, machine::Str t);
void DrawStringAt(double x, double y, machine::Str t);

}  // namespace font
