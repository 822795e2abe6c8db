/*
 * Draws a line of UTF-8 text into a blank pixel strip, decoding one character at a time and
 * copying its glyph's set bits.
 */
#include "hosts/window/notestrip.h"

#include <optional>

#include "hosts/core/screenimage.h"
#include "hosts/core/systemfont.h"
#include "machine/codepage.h"

namespace hosts {

std::vector<uint32_t> NoteStrip(int width, std::string_view note) {
  std::vector<uint32_t> px(static_cast<std::size_t>(width * NoteStripHeight), PixelOff);
  const GlyphSet& glyphs = SystemGlyphs();
  int x = NoteTextX;
  std::size_t i = 0;
  // Only whole glyphs are drawn: a width of 20 takes those at 4 and 12, but not one at 20.
  // Malformed UTF-8 ends the text early.
  while (i < note.size() && x + 8 <= width) {
    const std::optional<char32_t> u = machine::DecodeUtf8(note, i);
    if (!u) break;
    uint8_t code = '?';
    if (*u >= 32 && *u < 127) code = static_cast<uint8_t>(*u);
    else if (auto c = machine::UnicodeToCp865(*u); c && *c >= 0x80) code = *c;
    const Glyph8& g = glyphs[code];
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (g[static_cast<std::size_t>(row)] & (0x80 >> col))
          px[static_cast<std::size_t>((NoteTextY + row) * width + x + col)] = PixelOn;
    x += 8;
  }
  return px;
}

}  // namespace hosts
