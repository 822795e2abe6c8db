#include "hosts/core/systemfont.h"

namespace hosts {
namespace {

// font_8x8font_glyphs: the glyphs of fonts/8x8font.yaff as tegn-convert writes
// them for C, made by the build beside 8x8font.SET.
#include "8x8font.h"

static_assert(FONT_8X8FONT_WIDTH == 8 && FONT_8X8FONT_HEIGHT == 8 && FONT_8X8FONT_BYTES_PER_GLYPH == 8,
              "the system font is 8 x 8 pixels, one byte a row");
static_assert(FONT_8X8FONT_FIRST == 0 && FONT_8X8FONT_COUNT == 256, "the system font has all 256 codes");

}  // namespace

const GlyphSet& SystemGlyphs() {
  static const GlyphSet glyphs = [] {
    GlyphSet g{};
    for (std::size_t code = 0; code < g.size(); ++code) {
      for (std::size_t row = 0; row < g[code].size(); ++row) g[code][row] = font_8x8font_glyphs[code][row];
    }
    return g;
  }();
  return glyphs;
}

}  // namespace hosts
