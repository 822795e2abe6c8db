/*
 * Holds the pixel arithmetic and the geometry that turn glyphs with their own boxes and offsets
 * into one shared cell. Glyph coordinates run upwards from the baseline while bitmap rows run
 * downwards from the top, and the conversion between the two happens when a glyph is drawn into a
 * cell. A cell is first measured over a list of glyph pointers, then each glyph is drawn into it.
 * Those pointers, also kept in the measured cell, refer into the font's glyph vector, so they last
 * only while that vector is not resized. Repeated codes and characters are collected during
 * reading and summed up by a closing call.
 */
#include "tools/convert/model.h"

#include <algorithm>
#include <cstdio>

#include "tools/convert/errors.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

// Rows start on whole bytes. At width 10 a row takes 2 bytes, so pixel (9, 1) is in byte 1 * 2 + 9
// / 8 = 3, under the mask 0x80 >> 1 = 0x40.
std::size_t BitIndex(const Bitmap& b, int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(RowBytes(b.width)) +
         static_cast<std::size_t>(x / 8);
}

uint8_t BitOf(int x) { return static_cast<uint8_t>(0x80u >> (x % 8)); }

bool HasBox(const Glyph& g) { return g.bitmap.width > 0 && g.bitmap.height > 0; }

}  // namespace

Bitmap MakeBitmap(int width, int height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.bits.assign(static_cast<std::size_t>(RowBytes(width)) * static_cast<std::size_t>(height), 0);
  return b;
}

// Neither this nor SetPixel checks its coordinates; the caller keeps x and y inside the bitmap.
bool Pixel(const Bitmap& b, int x, int y) { return (b.bits[BitIndex(b, x, y)] & BitOf(x)) != 0; }

void SetPixel(Bitmap& b, int x, int y) { b.bits[BitIndex(b, x, y)] |= BitOf(x); }

// Looks at whole bytes, so a set bit beyond the width would count as ink; the answer relies on
// those bits being clear.
bool IsBlank(const Bitmap& b) {
  return std::all_of(b.bits.begin(), b.bits.end(), [](uint8_t v) { return v == 0; });
}

bool ClearSpareBits(Bitmap& b) {
  const int used = b.width % 8;
  if (used == 0 || b.height == 0) return false;
  // At width 10 two bits of the last byte are used, and 0xFF >> 2 = 0x3F covers the six spare
  // ones.
  const auto spare = static_cast<uint8_t>(0xFFu >> used);
  const auto stride = static_cast<std::size_t>(RowBytes(b.width));
  bool any = false;
  for (std::size_t at = stride - 1; at < b.bits.size(); at += stride) {
    if (b.bits[at] & spare) {
      any = true;
      b.bits[at] = static_cast<uint8_t>(b.bits[at] & ~spare);
    }
  }
  return any;
}

bool CarriesUnicode(const Font& font) {
  return std::any_of(font.glyphs.begin(), font.glyphs.end(),
                     [](const Glyph& g) { return !g.unicode.empty(); });
}

namespace {

constexpr std::size_t NotedRepeats = 8;

// The count goes on rising after the notes stop, because Finish works out the remainder from it:
// 11 repeats give 8 notes and one line for 3 more.
void NoteRepeat(Repeats& r, Font& font, const std::string& place, const std::string& what) {
  if (++r.count <= NotedRepeats) font.notes.push_back(place + ": " + what + " appears twice; the first is kept");
}

}  // namespace

bool Repeats::Code(Font& font, const std::string& place, uint32_t code) {
  if (codes.insert(code).second) return false;
  NoteRepeat(*this, font, place, "code " + std::to_string(code));
  return true;
}

bool Repeats::Characters(Font& font, const std::string& place, const std::u32string& chars) {
  if (characters.insert(chars).second) return false;
  std::string name;
  for (char32_t u : chars) name += (name.empty() ? "" : ",") + UnicodeName(u);
  NoteRepeat(*this, font, place, name);
  return true;
}

void Repeats::Finish(Font& font, const std::string& file) const {
  if (count <= NotedRepeats) return;
  font.notes.push_back(file + ": " + std::to_string(count - NotedRepeats) +
                       " more codes or characters appear twice; the first of each is kept");
}

std::vector<const Glyph*> AllGlyphs(const Font& font) {
  std::vector<const Glyph*> all;
  all.reserve(font.glyphs.size());
  for (const Glyph& g : font.glyphs) all.push_back(&g);
  return all;
}

std::vector<const Glyph*> Present(std::span<const Glyph* const> places) {
  std::vector<const Glyph*> present;
  for (const Glyph* g : places) {
    if (g) present.push_back(g);
  }
  return present;
}

namespace {

// How far the cell reaches on one side, and the glyph that reaches there
// (null while the line alone does).
struct Edge {
  int at = 0;
  const Glyph* glyph = nullptr;
  // Moves the edge out to v where v lies beyond it: below it for a lower
  // edge, above for an upper one.
  void Reach(int v, bool lower, const Glyph* g) {
    // The comparison is strict, so among glyphs reaching equally far the first is the one named.
    if (lower ? v < at : v > at) {
      at = v;
      glyph = g;
    }
  }
};

}  // namespace

// The edges start at the origin and the font's own line and only move outwards. With ascent 12 and
// descent 4, a glyph 10 rows high at yoff -6 lowers the bottom to -6 and leaves the top at 12,
// giving a height of 18.
Cell CellOf(const Font& font, const std::vector<const Glyph*>& glyphs) {
  // Every bound is within a few times MaxSide, so int sums cannot overflow.
  Edge left{0}, right{0}, bottom{-font.descent}, top{font.ascent};
  for (const Glyph* g : glyphs) {
    if (HasBox(*g)) {
      left.Reach(g->xoff, true, g);
      right.Reach(g->xoff + g->bitmap.width, false, g);
      bottom.Reach(g->yoff, true, g);
      top.Reach(g->yoff + g->bitmap.height, false, g);
    }
    // Outside the box test, so that a glyph without pixels, such as a space, still widens the cell
    // by its advance.
    right.Reach(g->advance, false, g);
  }
  Cell c;
  c.width = right.at - left.at;
  c.height = top.at - bottom.at;
  c.left = left.at;
  c.bottom = bottom.at;
  c.widest = right.glyph ? right.glyph : left.glyph;
  c.tallest = top.glyph ? top.glyph : bottom.glyph;
  return c;
}

Bitmap InCell(const Glyph& g, const Cell& cell) {
  Bitmap out = MakeBitmap(cell.width, cell.height);
  const Bitmap& b = g.bitmap;
  const int dx = g.xoff - cell.left;
  // For a cell with bottom -4 and height 16, the top is at 12; a glyph 9 rows high at yoff 0 then
  // starts 12 - 9 = 3 rows down.
  const int dy = (cell.bottom + cell.height) - (g.yoff + b.height);  // rows from the cell's top
  // A glyph that fills the cell exactly has the same row stride, so its bytes are copied whole.
  if (dx == 0 && b.width == cell.width && dy == 0 && b.height == cell.height) {
    out.bits = b.bits;
    return out;
  }
  for (int y = 0; y < b.height; ++y) {
    const int oy = y + dy;
    if (oy < 0 || oy >= cell.height) continue;
    for (int x = 0; x < b.width; ++x) {
      const int ox = x + dx;
      if (ox >= 0 && ox < cell.width && Pixel(b, x, y)) SetPixel(out, ox, oy);
    }
  }
  return out;
}

Bounds BoundsOf(const Font& font) {
  int left = 0, bottom = 0, right = 0, top = 0;
  bool any = false;
  for (const Glyph& g : font.glyphs) {
    if (!HasBox(g)) continue;
    // The first box seeds the union; starting from zeros would pull the origin into it. With no
    // boxes at all the result stays all zero.
    if (!any) {
      left = g.xoff;
      bottom = g.yoff;
      right = g.xoff + g.bitmap.width;
      top = g.yoff + g.bitmap.height;
      any = true;
      continue;
    }
    left = std::min(left, g.xoff);
    bottom = std::min(bottom, g.yoff);
    right = std::max(right, g.xoff + g.bitmap.width);
    top = std::max(top, g.yoff + g.bitmap.height);
  }
  return Bounds{right - left, top - bottom, left, bottom};
}

bool IsCellFont(const Font& font) {
  if (font.glyphs.empty()) return true;
  const Glyph& f = font.glyphs.front();
  // Comparing each glyph with the first is enough for equal sizes; an empty font passes above,
  // before front() is called.
  return std::all_of(font.glyphs.begin(), font.glyphs.end(), [&](const Glyph& g) {
    return g.bitmap.width == f.bitmap.width && g.bitmap.height == f.bitmap.height && g.xoff == 0 &&
           g.yoff == -font.descent && g.advance == f.bitmap.width &&
           f.bitmap.height == font.ascent + font.descent;
  });
}

// Bitmaps are left alone, so they must already be width x height. Height 16 with descent 4 gives
// ascent 12 and yoff -4.
void PlaceCells(Font& font, int width, int height, int descent) {
  font.descent = descent;
  font.ascent = height - descent;
  for (Glyph& g : font.glyphs) {
    g.xoff = 0;
    g.yoff = -descent;
    g.advance = width;
  }
}

int GuessDescent(const Font& font, int height) {
  // All glyphs are searched for one letter before the next is tried; a blank or wrongly sized
  // match is passed over.
  for (char32_t letter : {U'H', U'X', U'E'}) {
    for (const Glyph& g : font.glyphs) {
      const bool named = g.unicode.empty() ? g.code == static_cast<uint32_t>(letter)
                                           : std::find(g.unicode.begin(), g.unicode.end(),
                                                       std::u32string(1, letter)) != g.unicode.end();
      if (!named || g.bitmap.height != height) continue;
      for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < g.bitmap.width; ++x) {
          // Rows are scanned from the bottom: in a 16-row cell with the lowest ink in row 11, the
          // descent is 16 - 1 - 11 = 4.
          if (Pixel(g.bitmap, x, y)) return height - 1 - y;
        }
      }
    }
  }
  return height / 4;
}

std::string UnicodeName(char32_t u) {
  std::string text = "U+";
  // At least four digits, more while higher ones are nonzero: 0x1F600 gives five. Stopping at
  // eight keeps the shift below 32 bits.
  int digits = 4;
  while (digits < 8 && (u >> (4 * digits)) != 0) ++digits;
  for (int d = digits - 1; d >= 0; --d) text += HexDigits[(u >> (4 * d)) & 15];
  return text;
}

// Only the first character or sequence is shown, and the code only when there is none; a name is
// added to either.
std::string GlyphLabel(const Glyph& g) {
  std::string label;
  if (!g.unicode.empty()) {
    for (char32_t u : g.unicode.front()) {
      if (!label.empty()) label += ",";
      label += UnicodeName(u);
    }
  } else if (g.code) {
    label = "code " + std::to_string(*g.code);
  }
  if (!g.name.empty()) label += (label.empty() ? "'" : " '") + Shown(g.name) + "'";
  return label.empty() ? "a glyph without a code" : label;
}

}  // namespace convert
