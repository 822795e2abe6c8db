// The system's own 8 x 8 glyphs (fonts/8x8font.yaff, built into the host), for
// drawing the text screen: 256 glyphs of 8 rows, the leftmost pixel in bit 7.
#pragma once

#include <array>
#include <cstdint>

namespace hosts {

using Glyph8 = std::array<uint8_t, 8>;
using GlyphSet = std::array<Glyph8, 256>;

const GlyphSet& SystemGlyphs();

}  // namespace hosts
