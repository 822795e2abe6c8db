#include "tools/convert/byteview.h"

#include <algorithm>
#include <vector>

#include "tools/convert/words.h"

namespace convert {

namespace {

// The bytes claimed so far, and which of the font's glyphs have one.
struct Claims {
  const Font& font;
  ByteView& v;
  std::vector<bool> placed;
  // The first glyph to claim a byte keeps it.
  void Claim(std::size_t i, uint32_t code) {
    if (code > 255 || v.glyphs[code]) return;
    v.glyphs[code] = &font.glyphs[i];
    placed[i] = true;
  }
};

void ClaimBytes(Claims& c, Encoding e) {
  const Font& font = c.font;
  if (e == Encoding::None || !CarriesUnicode(font)) {
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
      if (font.glyphs[i].code) c.Claim(i, *font.glyphs[i].code);
    }
    return;
  }
  // A glyph whose own code has one of its characters keeps that place;
  // then each glyph takes the first byte of each of its characters that
  // is still free. (The loadable fonts' Danish letters have a second
  // place, filled once the range is known.)
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& g = font.glyphs[i];
    if (!g.code || *g.code > 255) continue;
    const auto own = ToUnicode(e, static_cast<uint8_t>(*g.code));
    if (own && std::find(g.unicode.begin(), g.unicode.end(), std::u32string(1, *own)) != g.unicode.end()) {
      c.Claim(i, *g.code);
    }
  }
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    for (const std::u32string& chars : font.glyphs[i].unicode) {
      if (chars.size() != 1) continue;
      const std::vector<uint8_t> bytes = BytesOf(e, chars[0]);
      if (!bytes.empty()) c.Claim(i, bytes.front());
    }
  }
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& g = font.glyphs[i];
    if (g.unicode.empty() && g.code && *g.code <= 255 && !ToUnicode(e, static_cast<uint8_t>(*g.code))) {
      c.Claim(i, *g.code);
    }
  }
}

// The free bytes lo to hi whose character the encoding also has at another
// byte get the glyph of that other byte, where it has the character.
void FillSecondPlaces(ByteView& v, Encoding e, int lo, int hi) {
  if (e == Encoding::None) return;
  for (int code = lo; code <= hi; ++code) {
    if (v.glyphs[static_cast<std::size_t>(code)]) continue;
    const auto u = ToUnicode(e, static_cast<uint8_t>(code));
    if (!u) continue;
    const std::vector<uint8_t> bytes = BytesOf(e, *u);
    if (bytes.size() > 1 && bytes.front() != code && v.glyphs[bytes.front()]) {
      const Glyph* g = v.glyphs[bytes.front()];
      if (std::find(g->unicode.begin(), g->unicode.end(), std::u32string(1, *u)) != g->unicode.end()) {
        v.glyphs[static_cast<std::size_t>(code)] = g;
      }
    }
  }
}

// The view cut to the range: the glyphs outside it are no longer placed.
void KeepRange(Claims& c, Encoding e, std::pair<int, int> range) {
  ByteView& v = c.v;
  FillSecondPlaces(v, e, std::max(range.first, 0), std::min(range.second, 255));
  for (int code = 0; code < 256; ++code) {
    if (code < range.first || code > range.second) v.glyphs[static_cast<std::size_t>(code)] = nullptr;
  }
  for (std::size_t i = 0; i < c.font.glyphs.size(); ++i) c.placed[i] = false;
  for (const Glyph* g : v.glyphs) {
    if (g) c.placed[static_cast<std::size_t>(g - c.font.glyphs.data())] = true;
  }
  v.first = range.first;
  v.last = range.second;
}

// Without a range the view runs from the first byte claimed to the last.
void KeepClaimed(ByteView& v, Encoding e) {
  v.first = 256;
  v.last = -1;
  for (int code = 0; code < 256; ++code) {
    if (!v.glyphs[static_cast<std::size_t>(code)]) continue;
    if (v.first > code) v.first = code;
    v.last = code;
  }
  if (v.first <= v.last) FillSecondPlaces(v, e, v.first, v.last);
}

}  // namespace

ByteView ViewAsBytes(const Font& font, Encoding e, std::optional<std::pair<int, int>> range) {
  ByteView v;
  Claims c{font, v, std::vector<bool>(font.glyphs.size(), false)};
  ClaimBytes(c, e);
  if (range) {
    KeepRange(c, e, *range);
  } else {
    KeepClaimed(v, e);
  }
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& g = font.glyphs[i];
    if (!c.placed[i] && !(g.unicode.empty() && IsBlank(g.bitmap))) ++v.skipped;
  }
  return v;
}

ByteGlyphs ByteGlyphsOf(const Font& font, const Settings& s, const char* codes) {
  if (s.range && (s.range->first > s.range->second || s.range->second > 255)) {
    Fail(ExitUsage, s.output + ": --range " + Num(s.range->first) + "-" + Num(s.range->second) + " does not fit " +
                        codes + ", 0 to 255 (see --help)");
  }
  ByteGlyphs b;
  b.encoding = OutputEncoding(font, s);
  if (!IsByteEncoding(b.encoding)) {
    Fail(ExitUsage, std::string("the encoding ") + EncodingName(b.encoding) + " is a charset of two bytes; " + codes +
                        " are single bytes (--out-encoding NAME names a charset of bytes)");
  }
  b.view = ViewAsBytes(font, b.encoding, s.range);
  b.placed = Present(b.view.glyphs);
  return b;
}

}  // namespace convert
