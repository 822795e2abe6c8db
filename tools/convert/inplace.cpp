// The glyphs of a font file rewritten where they stand: a PSF or .set glyph's
// bytes at its place, a BDF glyph's BITMAP rows (and its BBX when its pixels
// leave the box), a yaff glyph's rows. Only the rows that changed are
// written; everything else keeps its bytes.
#include "tools/convert/inplace.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "tools/convert/psflayout.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

// A glyph's box in the cell: its top-left pixel, counted from the cell's
// top-left, and its size.
struct BoxInCell {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

BoxInCell BoxOf(const Glyph& g, const Cell& cell) {
  return {g.xoff - cell.left, (cell.bottom + cell.height) - (g.yoff + g.bitmap.height), g.bitmap.width,
          g.bitmap.height};
}

bool CellPixel(const Bitmap& b, int x, int y) {
  return x >= 0 && y >= 0 && x < b.width && y < b.height && Pixel(b, x, y);
}

// The pixels of the cell within the box.
Bitmap Crop(const Bitmap& pixels, const BoxInCell& box) {
  Bitmap out = MakeBitmap(box.width, box.height);
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x)
      if (CellPixel(pixels, box.x + x, box.y + y)) SetPixel(out, x, y);
  return out;
}

// True when no set pixel of the cell lies outside the box.
bool InkInside(const Bitmap& pixels, const BoxInCell& box) {
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      if (Pixel(pixels, x, y) && (x < box.x || y < box.y || x >= box.x + box.width || y >= box.y + box.height))
        return false;
  return true;
}

// The smallest box that holds the given box and every set pixel of the cell.
BoxInCell Grown(const Bitmap& pixels, BoxInCell box) {
  bool any = box.width > 0 && box.height > 0;
  int left = box.x, top = box.y, right = box.x + box.width, bottom = box.y + box.height;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      if (!Pixel(pixels, x, y)) continue;
      if (!any) {
        left = x, top = y, right = x + 1, bottom = y + 1;
        any = true;
      }
      left = std::min(left, x), top = std::min(top, y);
      right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
  if (!any) return {0, 0, 0, 0};
  return {left, top, right - left, bottom - top};
}

const uint8_t* Row(const Bitmap& b, int y) {
  return b.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(RowBytes(b.width));
}

bool SameRow(const Bitmap& a, const Bitmap& b, int y) {
  return std::memcmp(Row(a, y), Row(b, y), static_cast<std::size_t>(RowBytes(a.width))) == 0;
}

// One piece of the file replaced by another text.
struct Splice {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string text;
};

std::string Applied(std::string bytes, std::vector<Splice> splices) {
  std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.at > b.at; });
  for (const Splice& s : splices) bytes.replace(s.at, s.length, s.text);
  return bytes;
}

[[noreturn]] void Cannot(const Source& src, const Glyph& g, const std::string& why) {
  FailFont(src.name, "glyph " + GlyphLabel(g) + " cannot be saved in place: " + why);
}

uint32_t Word32(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

// Where a binary format keeps glyph `code`'s rows.
struct BinaryPlace {
  std::size_t at = 0;
  int width = 0;
  int height = 0;
};

std::vector<Splice> BinarySplices(Format f, const Source& src, const Cell& cell, const std::vector<GlyphEdit>& edits) {
  const std::string& b = src.bytes;
  auto place = [&](const Glyph& g) -> BinaryPlace {
    if (!g.code) Cannot(src, g, "it has no place in the file");
    const uint32_t code = *g.code;
    if (f == Format::Set) {
      if (b.size() < 7) Cannot(src, g, "the file has no header");
      const int first = static_cast<uint8_t>(b[3]);
      const int width = static_cast<uint8_t>(b[4]), height = static_cast<uint8_t>(b[5]);
      const std::size_t per = static_cast<uint8_t>(b[6]);
      if (code < static_cast<uint32_t>(first)) Cannot(src, g, "its code is before the font's first");
      return {7 + (code - static_cast<uint32_t>(first)) * per, width, height};
    }
    if (b.size() >= psf::Psf2HeaderSize && std::memcmp(b.data(), psf::Psf2Magic, 4) == 0) {
      const std::size_t header = Word32(b, 8);
      const std::size_t per = Word32(b, 20);
      return {header + code * per, static_cast<int>(Word32(b, 28)), static_cast<int>(Word32(b, 24))};
    }
    if (b.size() >= psf::Psf1HeaderSize && std::memcmp(b.data(), psf::Psf1Magic, 2) == 0) {
      const int height = static_cast<uint8_t>(b[3]);
      return {psf::Psf1HeaderSize + code * static_cast<std::size_t>(height), 8, height};
    }
    Cannot(src, g, "the file is not the PSF font it was");
  };
  std::vector<Splice> out;
  for (const GlyphEdit& e : edits) {
    const Glyph& g = *e.glyph;
    const BinaryPlace p = place(g);
    const BoxInCell box = BoxOf(g, cell);
    if (box.width != p.width || box.height != p.height) Cannot(src, g, "its box is not the font's cell");
    if (!InkInside(e.pixels, box)) Cannot(src, g, "pixels outside the font's cell");
    const Bitmap rows = Crop(e.pixels, box);
    if (p.at + rows.bits.size() > b.size()) Cannot(src, g, "its place lies beyond the end of the file");
    out.push_back({p.at, rows.bits.size(), std::string(rows.bits.begin(), rows.bits.end())});
  }
  return out;
}

// A BDF row in hex, as many digits as the row's bytes take, in the case the
// file writes them.
std::string HexRow(const Bitmap& b, int y, bool lower) {
  const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  const uint8_t* row = Row(b, y);
  for (int i = 0; i < RowBytes(b.width); ++i) {
    out += digits[row[i] >> 4];
    out += digits[row[i] & 15];
  }
  return out;
}

std::size_t LineEnd(const std::string& b, std::size_t at) {
  std::size_t end = b.find('\n', at);
  if (end == std::string::npos) end = b.size();
  if (end > at && b[end - 1] == '\r') --end;
  return end;
}

bool WritesLowerHex(const std::string& b, const Glyph& g) {
  for (std::size_t at : g.source.rows)
    for (std::size_t i = at; i < LineEnd(b, at); ++i)
      if (b[i] >= 'a' && b[i] <= 'f') return true;
  return false;
}

std::vector<Splice> BdfSplices(const Source& src, const Cell& cell, const std::vector<GlyphEdit>& edits) {
  const std::string& b = src.bytes;
  std::vector<Splice> out;
  for (const GlyphEdit& e : edits) {
    const Glyph& g = *e.glyph;
    if (g.source.rows.size() != static_cast<std::size_t>(g.bitmap.height) || g.source.box == 0)
      Cannot(src, g, "its rows were not found in the file");
    const BoxInCell box = BoxOf(g, cell);
    const bool lower = WritesLowerHex(b, g);
    if (InkInside(e.pixels, box)) {
      // The same box: only the rows that changed are written again.
      const Bitmap rows = Crop(e.pixels, box);
      for (int y = 0; y < rows.height; ++y) {
        if (SameRow(rows, g.bitmap, y)) continue;
        const std::size_t at = g.source.rows[static_cast<std::size_t>(y)];
        out.push_back({at, 2 * static_cast<std::size_t>(RowBytes(rows.width)), HexRow(rows, y, lower)});
      }
      continue;
    }
    // The pixels leave the box: a box that holds them, and every row.
    const BoxInCell grown = Grown(e.pixels, box);
    const Bitmap rows = Crop(e.pixels, grown);
    const int xoff = cell.left + grown.x;
    const int yoff = cell.bottom + cell.height - (grown.y + grown.height);
    const std::size_t boxEnd = LineEnd(b, g.source.box);
    out.push_back({g.source.box, boxEnd - g.source.box,
                   "BBX " + Num(grown.width) + " " + Num(grown.height) + " " + Num(xoff) + " " + Num(yoff)});
    const bool crlf = g.source.bitmap >= 2 && b[g.source.bitmap - 2] == '\r';
    std::string text;
    for (int y = 0; y < rows.height; ++y) text += HexRow(rows, y, lower) + (crlf ? "\r\n" : "\n");
    std::size_t end = g.source.bitmap;
    if (!g.source.rows.empty()) {
      end = b.find('\n', g.source.rows.back());
      end = end == std::string::npos ? b.size() : end + 1;
      if (end == b.size() && b.back() != '\n' && !text.empty()) text.resize(text.size() - (crlf ? 2 : 1));
    }
    out.push_back({g.source.bitmap, end - g.source.bitmap, text});
  }
  return out;
}

std::vector<Splice> YaffSplices(const Source& src, const Cell& cell, const std::vector<GlyphEdit>& edits) {
  std::vector<Splice> out;
  for (const GlyphEdit& e : edits) {
    const Glyph& g = *e.glyph;
    if (g.source.rows.size() != static_cast<std::size_t>(g.bitmap.height))
      Cannot(src, g, "its rows were not found in the file");
    const BoxInCell box = BoxOf(g, cell);
    if (!InkInside(e.pixels, box))
      Cannot(src, g,
             "pixels outside its " + Num(box.width) + " x " + Num(box.height) + " rows (a yaff glyph keeps its rows)");
    const Bitmap rows = Crop(e.pixels, box);
    for (int y = 0; y < rows.height; ++y) {
      if (SameRow(rows, g.bitmap, y)) continue;
      std::string text;
      for (int x = 0; x < rows.width; ++x) text += Pixel(rows, x, y) ? '@' : '.';
      out.push_back({g.source.rows[static_cast<std::size_t>(y)], text.size(), text});
    }
  }
  return out;
}

bool SameBitmap(const Bitmap& a, const Bitmap& b) {
  return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

// The rewritten file read back: the same glyphs in the same order, the
// edited ones with their new pixels in the cell, the others as they were.
void Check(Format f, const Source& src, const std::string& bytes, const Font& font, const Cell& cell,
           const std::vector<GlyphEdit>& edits, const Settings& s) {
  std::map<std::size_t, const Bitmap*> edited;
  for (const GlyphEdit& e : edits) edited[static_cast<std::size_t>(e.glyph - font.glyphs.data())] = &e.pixels;
  Source again{src.name, bytes, src.unpacked};
  Font back;
  try {
    back = ReadFormat(f, again, s);
    Complete(back, s);
  } catch (const Failure& failure) {
    FailFont(src.name, "the rewritten glyphs do not read back (" + failure.message + ")");
  }
  if (back.glyphs.size() != font.glyphs.size())
    FailFont(src.name, "the rewritten file reads back with another number of glyphs");
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& was = font.glyphs[i];
    const Glyph& now = back.glyphs[i];
    const auto e = edited.find(i);
    const bool same = was.code == now.code && (e != edited.end()
                                                   ? SameBitmap(InCell(now, cell), *e->second)
                                                   : SameBitmap(was.bitmap, now.bitmap) && was.xoff == now.xoff &&
                                                         was.yoff == now.yoff);
    if (!same) FailFont(src.name, "glyph " + GlyphLabel(was) + " does not read back as it was saved");
  }
}

}  // namespace

bool RewritesInPlace(Format f) {
  return f == Format::Set || f == Format::Bdf || f == Format::Psf1 || f == Format::Psf2 || f == Format::Yaff;
}

std::string RewriteGlyphs(Format f, const Source& src, const Font& font, const Cell& cell,
                          const std::vector<GlyphEdit>& edits, const Settings& s) {
  if (edits.empty()) return src.bytes;
  std::vector<Splice> splices;
  switch (f) {
    case Format::Set:
    case Format::Psf1:
    case Format::Psf2:
      splices = BinarySplices(f, src, cell, edits);
      break;
    case Format::Bdf:
      splices = BdfSplices(src, cell, edits);
      break;
    case Format::Yaff:
      splices = YaffSplices(src, cell, edits);
      break;
    default:
      FailFont(src.name, std::string(FormatName(f)) + " glyphs are not rewritten in place");
  }
  std::string bytes = Applied(src.bytes, std::move(splices));
  Check(f, src, bytes, font, cell, edits, s);
  return bytes;
}

}  // namespace convert
