// The system's own 8 x 8 glyphs (fonts/8x8font.txt, built into the host), for
// drawing the text screen: 256 glyphs of 8 rows, the leftmost pixel in bit 7.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace hosts {

using Glyph8 = std::array<uint8_t, 8>;
using GlyphSet = std::array<Glyph8, 256>;

const GlyphSet& SystemGlyphs();

// Reads glyphs from the font source form ("code N" and 8 rows of '.' and
// '#'); codes that it lacks stay blank.
GlyphSet ParseGlyphText(std::string_view text);

}  // namespace hosts
