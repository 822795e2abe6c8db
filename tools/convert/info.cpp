/*
 * Builds the text report on a font, one line for each property. One pass over the glyphs finds the
 * range of codes, and a second counts the characters and finds their range. The font is only read.
 */
#include <algorithm>
#include <string>

#include "tools/convert/tool.h"

namespace convert {

std::string InfoOf(const Font& font) {
  std::string out = "format: " + font.format + "\n";
  out += "glyphs: " + std::to_string(font.glyphs.size()) + "\n";
  const Bounds b = BoundsOf(font);
  if (IsCellFont(font) && !font.glyphs.empty()) {
    out += "cell: " + std::to_string(font.glyphs.front().bitmap.width) + " x " +
           std::to_string(font.glyphs.front().bitmap.height) + "\n";
  } else {
    out += "bounding box: " + std::to_string(b.width) + " x " + std::to_string(b.height) + " at " +
           std::to_string(b.x) + ", " + std::to_string(b.y) + "\n";
  }
  std::optional<uint32_t> low, high;
  for (const Glyph& g : font.glyphs) {
    if (!g.code) continue;
    // value_or makes the first code both ends of the range, so low and high are set together.
    low = std::min(low.value_or(*g.code), *g.code);
    high = std::max(high.value_or(*g.code), *g.code);
  }
  out +=
      "codes: " + (low ? std::to_string(*low) + " to " + std::to_string(*high) : std::string("none")) + "\n";
  std::size_t characters = 0;
  std::optional<char32_t> first, last;
  for (const Glyph& g : font.glyphs) {
    for (const std::u32string& t : g.unicode) {
      ++characters;
      // A sequence of several characters counts in the total but has no single code point to widen
      // the range with.
      if (t.size() != 1) continue;
      first = std::min(first.value_or(t[0]), t[0]);
      last = std::max(last.value_or(t[0]), t[0]);
    }
  }
  out += "encoding: " + (font.charset.empty() ? std::string("none") : font.charset);
  if (characters) {
    out += ", " + std::to_string(characters) + " character" + (characters == 1 ? "" : "s");
    // Empty when the font has only sequences; the count then stands alone.
    if (first) out += " from " + UnicodeName(*first) + " to " + UnicodeName(*last);
  }
  out += "\n";
  return out;
}

}  // namespace convert
