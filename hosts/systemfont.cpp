/*
 * Turns glyph text built into the program into a table of 256 bitmaps. SystemGlyphs parses it on
 * its first call and returns that same table afterwards, while ParseGlyphText steps through the
 * text with NextLine, whose index carries the position from a header to its rows.
 */
#include "hosts/systemfont.h"

#include <charconv>
#include <string>

namespace hosts {
namespace {

#include "systemfont_data.inc"  // SystemFontSource: fonts/8x8font.txt

std::string_view NextLine(std::string_view text, std::size_t& i) {
  std::size_t end = text.find('\n', i);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(i, end - i);
  i = end < text.size() ? end + 1 : end;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

GlyphSet ParseGlyphText(std::string_view text) {
  GlyphSet glyphs{};
  std::size_t i = 0;
  while (i < text.size()) {
    std::string_view line = NextLine(text, i);
    if (line.substr(0, 5) != "code ") continue;
    std::string_view num = line.substr(5);
    unsigned code = 0;
    auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), code);
    // A number that can't be read or exceeds 255 drops the header; its rows then go by as lines
    // without "code ".
    if (ec != std::errc{} || end == num.data() || code > 255) continue;
    Glyph8 g{};
    for (auto& row : g) {
      std::string_view bits = NextLine(text, i);
      // Column 0 lands in bit 7, so "#......#" gives 0x80 | 0x01 = 0x81; a short line leaves its
      // remaining pixels blank.
      for (std::size_t x = 0; x < 8 && x < bits.size(); ++x)
        if (bits[x] == '#') row = static_cast<uint8_t>(row | (0x80 >> x));
    }
    glyphs[code] = g;
  }
  return glyphs;
}

const GlyphSet& SystemGlyphs() {
  static const GlyphSet glyphs = ParseGlyphText(
      std::string_view(reinterpret_cast<const char*>(SystemFontSource), sizeof SystemFontSource));
  return glyphs;
}

}  // namespace hosts
