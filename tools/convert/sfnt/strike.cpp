// The embedded bitmap strike: one size, one bit a pixel, every glyph.
//
// EBLC: version 2.0 and one BitmapSize record (the offset and size of its
// index, one index subtable, line metrics across and down, the first and
// last glyph, the pixel size, bit depth 1, horizontal metrics), then the
// index subtable array (first and last glyph, the subtable's offset from the
// array) and one subtable of index format 1 (image format 6, the images'
// offset in EBDT, then a 32-bit offset per glyph and one past the last).
// EBDT: version 2.0, then per glyph its big metrics (height, width, bearing
// x and y and advance across, then down) and its rows, each from a byte,
// the leftmost pixel in the most significant bit: the model's own layout.
// Every metric is a byte, which limits what a strike can hold.
#include <algorithm>

#include "tools/convert/sfnt/sfnt.h"
#include "tools/convert/words.h"

namespace convert::sfnt {

namespace {

constexpr uint32_t Version2 = 0x00020000;
constexpr uint32_t BitmapSizeBytes = 48;
constexpr uint32_t HeaderBytes = 8;
constexpr uint32_t ArrayEntryBytes = 8;
constexpr uint16_t IndexFormat = 1;
constexpr uint16_t ImageFormat = 6;  // big metrics, byte-aligned rows
constexpr uint32_t EbdtHeaderBytes = 4;
constexpr uint32_t BigMetricsBytes = 8;
constexpr int FlagHorizontalMetrics = 0x01;

bool Fits8(int v) { return v >= -128 && v <= 127; }
bool FitsU8(int v) { return v >= 0 && v <= 255; }

struct Box {
  int width = 0, height = 0, left = 0, top = 0, advance = 0;
};

void LineMetrics(std::string& t, const Layout& l, const std::vector<Box>& boxes) {
  int widthMax = 0, minOrigin = 127, minAdvanceSide = 127, maxBefore = -128, minAfter = 127;
  for (const Box& b : boxes) {
    widthMax = std::max(widthMax, b.width);
    minOrigin = std::min(minOrigin, b.left);
    minAdvanceSide = std::min(minAdvanceSide, b.advance - (b.left + b.width));
    maxBefore = std::max(maxBefore, b.top);
    minAfter = std::min(minAfter, b.top - b.height);
  }
  I8(t, l.font->ascent);
  I8(t, -l.font->descent);
  U8(t, static_cast<uint32_t>(widthMax));
  I8(t, 1);  // caret slope: upright
  I8(t, 0);
  I8(t, 0);  // caret offset
  I8(t, std::max(minOrigin, -128));
  I8(t, std::max(minAdvanceSide, -128));
  I8(t, std::min(maxBefore, 127));
  I8(t, std::max(minAfter, -128));
  I8(t, 0);
  I8(t, 0);
}

Box BoxOf(const Layout& l, std::size_t i) {
  const Glyph* g = l.glyphs[i];
  if (!g) return Box{0, 0, 0, 0, l.notdefAdvance};
  return Box{g->bitmap.width, g->bitmap.height, g->xoff, g->yoff + g->bitmap.height, g->advance};
}

}  // namespace

std::string StrikeProblem(const Layout& l) {
  if (l.ppem > 255 || !Fits8(l.font->ascent) || !Fits8(-l.font->descent)) {
    return "a strike of " + Num(l.ppem) + " pixels (ascent " + Num(l.font->ascent) + ", descent " +
           Num(l.font->descent) + ") is more than its byte-sized metrics hold";
  }
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    const Box b = BoxOf(l, i);
    if (!FitsU8(b.width) || !FitsU8(b.height) || !Fits8(b.left) || !Fits8(b.top) || !FitsU8(b.advance)) {
      const Glyph* g = l.glyphs[i];
      return "glyph " + (g ? GlyphLabel(*g) : std::string(".notdef")) + " (" + Num(b.width) + " x " +
             Num(b.height) + " pixels at " + Num(b.left) + ", " + Num(b.top - b.height) + ", advance " +
             Num(b.advance) + ") is more than a strike's byte-sized metrics hold";
    }
  }
  return "";
}

uint64_t StrikeBytes(const Layout& l) {
  uint64_t ebdt = EbdtHeaderBytes;
  for (const Glyph* g : l.glyphs) ebdt += BigMetricsBytes + (g ? g->bitmap.bits.size() : 0);
  const uint64_t eblc = HeaderBytes + BitmapSizeBytes + ArrayEntryBytes + 8 + 4 * (uint64_t{l.glyphs.size()} + 1);
  return ebdt + eblc;
}

Strike StrikeOf(const Layout& l) {
  Strike s;
  s.problem = StrikeProblem(l);
  if (!s.problem.empty()) return s;
  std::vector<Box> boxes(l.glyphs.size());
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) boxes[i] = BoxOf(l, i);
  std::string& d = s.ebdt;
  d.reserve(static_cast<std::size_t>(StrikeBytes(l)));
  U32(d, Version2);
  std::vector<uint32_t> offsets;
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    offsets.push_back(static_cast<uint32_t>(d.size() - EbdtHeaderBytes));
    const Box& b = boxes[i];
    U8(d, static_cast<uint32_t>(b.height));
    U8(d, static_cast<uint32_t>(b.width));
    I8(d, b.left);
    I8(d, b.top);
    U8(d, static_cast<uint32_t>(b.advance));
    I8(d, -b.width / 2);  // down: centred on the vertical origin
    I8(d, 0);
    U8(d, static_cast<uint32_t>(std::min(l.ppem, 255)));
    if (l.glyphs[i]) d += std::string(l.glyphs[i]->bitmap.bits.begin(), l.glyphs[i]->bitmap.bits.end());
  }
  offsets.push_back(static_cast<uint32_t>(d.size() - EbdtHeaderBytes));

  const auto last = static_cast<uint32_t>(l.glyphs.size() - 1);
  const auto subtableBytes = static_cast<uint32_t>(8 + 4 * offsets.size());
  std::string& t = s.eblc;
  U32(t, Version2);
  U32(t, 1);
  U32(t, HeaderBytes + BitmapSizeBytes);  // the index subtable array
  U32(t, ArrayEntryBytes + subtableBytes);
  U32(t, 1);
  U32(t, 0);  // colorRef
  LineMetrics(t, l, boxes);
  LineMetrics(t, l, boxes);
  U16(t, 0);
  U16(t, last);
  U8(t, static_cast<uint32_t>(l.ppem));
  U8(t, static_cast<uint32_t>(l.ppem));
  U8(t, 1);  // bit depth
  I8(t, FlagHorizontalMetrics);
  U16(t, 0);
  U16(t, last);
  U32(t, ArrayEntryBytes);
  U16(t, IndexFormat);
  U16(t, ImageFormat);
  U32(t, EbdtHeaderBytes);
  for (uint32_t o : offsets) U32(t, o);
  return s;
}

}  // namespace convert::sfnt
