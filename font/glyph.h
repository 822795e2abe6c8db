// Glyph drawing in the selected font and the character mapping.
#pragma once

#include <cstdint>

#include "graf/charmapping.h"
#include "machine/text.h"

namespace font {

using graf::ApplyCharMapping;

void DrawGlyph(int16_t x, int16_t y, uint16_t p);
void DrawString(int16_t x, int16_t y, machine::Str t);
void DrawStringAt(double x, double y, machine::Str t);

}  // namespace font
