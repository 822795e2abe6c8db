#include "tools/convert/byteview.h"

#include <vector>

namespace convert {

ByteView ViewAsBytes(const Font& font, Encoding e, std::optional<std::pair<int, int>> range) {
  ByteView v;
  std::vector<bool> placed(font.glyphs.size(), false);
  auto claim = [&](std::size_t i, uint32_t code) {
    if (code > 255 || v.glyphs[code]) return;
    v.glyphs[code] = &font.glyphs[i];
    placed[i] = true;
  };
  if (e == Encoding::None || !CarriesUnicode(font)) {
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
      if (font.glyphs[i].code) claim(i, *font.glyphs[i].code);
    }
  } else {
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
      for (const std::u32string& chars : font.glyphs[i].unicode) {
        if (chars.size() != 1) continue;
        if (auto b = FromUnicode(e, chars[0])) claim(i, *b);
      }
    }
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
      const Glyph& g = font.glyphs[i];
      if (g.unicode.empty() && g.code && *g.code <= 255 && !ToUnicode(e, static_cast<uint8_t>(*g.code))) {
        claim(i, *g.code);
      }
    }
  }
  if (range) {
    for (int code = 0; code < 256; ++code) {
      if (code < range->first || code > range->second) v.glyphs[static_cast<std::size_t>(code)] = nullptr;
    }
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) placed[i] = false;
    for (const Glyph* g : v.glyphs) {
      if (g) placed[static_cast<std::size_t>(g - font.glyphs.data())] = true;
    }
    v.first = range->first;
    v.last = range->second;
  } else {
    v.first = 256;
    v.last = -1;
    for (int code = 0; code < 256; ++code) {
      if (!v.glyphs[static_cast<std::size_t>(code)]) continue;
      if (v.first > code) v.first = code;
      v.last = code;
    }
  }
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& g = font.glyphs[i];
    if (!placed[i] && !(g.unicode.empty() && IsBlank(g.bitmap))) ++v.skipped;
  }
  return v;
}

}  // namespace convert
