// The glyphs of a font file rewritten where they stand: a PSF or .set glyph's
// bytes at its place, a BDF glyph's BITMAP rows (and its BBX when its pixels
// leave the box), a yaff glyph's rows. Only the rows that changed are
// written; everything else keeps its bytes.
#include "tools/convert/inplace.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string_view>

#include "tools/convert/psf/psflayout.h"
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

// Glyph offsets count up from the baseline to the bitmap's bottom, while cell rows count down from
// the top, so y is the cell's top edge less the glyph's. With a cell bottom of -4 and height 16, a
// glyph at yoff 0 and 10 rows high starts at row 12 - 10 = 2.
BoxInCell BoxOf(const Glyph& g, const Cell& cell) {
  return {g.xoff - cell.left, (cell.bottom + cell.height) - (g.yoff + g.bitmap.height), g.bitmap.width,
          g.bitmap.height};
}

// A position outside the bitmap reads as unset, which lets Crop take a box that reaches past the
// cell.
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
  // The scan runs over the cell rather than the box, so an empty box passes only when the cell has
  // no set pixel.
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      if (Pixel(pixels, x, y) && (x < box.x || y < box.y || x >= box.x + box.width || y >= box.y + box.height))
        return false;
  return true;
}

// The smallest box that holds the given box and every set pixel of the cell.
BoxInCell Grown(const Bitmap& pixels, BoxInCell box) {
  // An empty box has a position but covers nothing. The first set pixel therefore replaces it
  // instead of stretching it, or the result would reach back to the empty box's corner.
  bool any = box.width > 0 && box.height > 0;
  int left = box.x, top = box.y, right = box.x + box.width, bottom = box.y + box.height;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      if (!Pixel(pixels, x, y)) continue;
      if (!any) {
        left = x, top = y, right = x + 1, bottom = y + 1;
        any = true;
      }
      // Right and bottom are one past the last pixel, so the size is a plain difference: a lone
      // pixel at x = 3 gives left 3, right 4 and width 1.
      left = std::min(left, x), top = std::min(top, y);
      right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
  if (!any) return {0, 0, 0, 0};
  return {left, top, right - left, bottom - top};
}

const uint8_t* Row(const Bitmap& b, int y) {
  return b.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(RowBytes(b.width));
}

// Compares whole packed bytes, so both bitmaps must have the same width and hold row y. The
// callers ensure this by cropping to the box of the glyph they compare with.
bool SameRow(const Bitmap& a, const Bitmap& b, int y) {
  return std::memcmp(Row(a, y), Row(b, y), static_cast<std::size_t>(RowBytes(a.width))) == 0;
}

// One piece of the file replaced by another text.
struct Splice {
  // Offsets count in the bytes as they were read, before any other splice is applied. Length 0
  // inserts without removing anything.
  std::size_t at = 0;
  std::size_t length = 0;
  std::string text;
};

// Works from the end of the file to its start, so a text of another length does not move the
// places still to be replaced. With splices at 50 and 10, the one at 50 goes first and offset 10
// still holds. The pieces must not overlap.
std::string Applied(std::string bytes, std::vector<Splice> splices) {
  std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.at > b.at; });
  for (const Splice& s : splices) bytes.replace(s.at, s.length, s.text);
  return bytes;
}

// Being noreturn, it can end a branch of a function that must return a value, as the place lambda
// in BinarySplices does.
[[noreturn]] void Cannot(const Source& src, const Glyph& g, const std::string& why) {
  FailFont(src.name, "glyph " + GlyphLabel(g) + " cannot be saved in place: " + why);
}

// Reads the least significant byte first. The cast through uint8_t keeps bytes of 0x80 and above
// from being sign-extended. The caller must have checked that four bytes are there.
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

// Each edit becomes one splice over all the glyph's rows, changed or not. The new bytes are as
// many as they replace, so nothing else in the file moves.
std::vector<Splice> BinarySplices(Format f, const Source& src, const Cell& cell, const std::vector<GlyphEdit>& edits) {
  const std::string& b = src.bytes;
  auto place = [&](const Glyph& g) -> BinaryPlace {
    if (!g.code) Cannot(src, g, "it has no place in the file");
    const uint32_t code = *g.code;
    if (f == Format::Set) {
      if (b.size() < 7) Cannot(src, g, "the file has no header");
      // Bytes 3 to 6 hold the first code, the width, the height and the bytes per glyph. With
      // first code 32 and 16 bytes per glyph, code 65 lies at 7 + 33 * 16 = 535.
      const int first = static_cast<uint8_t>(b[3]);
      const int width = static_cast<uint8_t>(b[4]), height = static_cast<uint8_t>(b[5]);
      const std::size_t per = static_cast<uint8_t>(b[6]);
      // Must come before the subtraction below, which is unsigned and would wrap to a huge offset.
      if (code < static_cast<uint32_t>(first)) Cannot(src, g, "its code is before the font's first");
      return {7 + (code - static_cast<uint32_t>(first)) * per, width, height};
    }
    // The magic in the bytes, not the format passed in, decides between the two PSF versions.
    if (b.size() >= psf::Psf2HeaderSize && std::memcmp(b.data(), psf::Psf2Magic, 4) == 0) {
      // The glyphs start where the header says it ends, so a header longer than the usual one is
      // skipped correctly. Glyph size, height and width stand at 20, 24 and 28.
      const std::size_t header = Word32(b, 8);
      const std::size_t per = Word32(b, 20);
      return {header + code * per, static_cast<int>(Word32(b, 28)), static_cast<int>(Word32(b, 24))};
    }
    // PSF1 glyphs are 8 pixels wide, one byte a row, so the height is also the number of bytes per
    // glyph.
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
    // The stored rows have no box of their own, so a glyph of any other size could not be laid
    // over them byte for byte.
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

// Gives the end of the line's text, before a CR LF or LF, so that a replacement up to here keeps
// the line break. A last line without a break ends at the file's size.
std::size_t LineEnd(const std::string& b, std::size_t at) {
  std::size_t end = b.find('\n', at);
  if (end == std::string::npos) end = b.size();
  if (end > at && b[end - 1] == '\r') --end;
  return end;
}

// Only the letters a to f tell the case. A glyph whose rows hold digits alone, or capitals, is
// written in capitals.
bool WritesLowerHex(const std::string& b, const Glyph& g) {
  for (std::size_t at : g.source.rows)
    for (std::size_t i = at; i < LineEnd(b, at); ++i)
      if (b[i] >= 'a' && b[i] <= 'f') return true;
  return false;
}

// Takes one of two ways for each edit: while the pixels fit the old box, changed rows are
// overwritten at equal length; otherwise the BBX line and the whole block of rows are replaced.
// The glyph's other lines, its advance among them, stay as they are.
std::vector<Splice> BdfSplices(const Source& src, const Cell& cell, const std::vector<GlyphEdit>& edits) {
  const std::string& b = src.bytes;
  std::vector<Splice> out;
  for (const GlyphEdit& e : edits) {
    const Glyph& g = *e.glyph;
    // The positions come from reading the file. One is needed for each bitmap row, and a box
    // position of 0 means that no BBX line was recorded.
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
        // Two hex digits stand for each byte, and only those characters are replaced, so whatever
        // follows on the line is kept.
        out.push_back({at, 2 * static_cast<std::size_t>(RowBytes(rows.width)), HexRow(rows, y, lower)});
      }
      continue;
    }
    // The pixels leave the box: a box that holds them, and every row.
    const BoxInCell grown = Grown(e.pixels, box);
    const Bitmap rows = Crop(e.pixels, grown);
    // The reverse of BoxOf, from cell rows back to baseline offsets. With a cell bottom of -4 and
    // height 16, a box at row 1 and 13 high gets yoff 12 - 14 = -2.
    const int xoff = cell.left + grown.x;
    const int yoff = cell.bottom + cell.height - (grown.y + grown.height);
    const std::size_t boxEnd = LineEnd(b, g.source.box);
    out.push_back({g.source.box, boxEnd - g.source.box,
                   "BBX " + Num(grown.width) + " " + Num(grown.height) + " " + Num(xoff) + " " + Num(yoff)});
    // The rows begin right after the BITMAP line's break, so a CR two bytes before them shows that
    // the line ends in CR LF.
    const bool crlf = g.source.bitmap >= 2 && b[g.source.bitmap - 2] == '\r';
    std::string text;
    for (int y = 0; y < rows.height; ++y) text += HexRow(rows, y, lower) + (crlf ? "\r\n" : "\n");
    // Without old rows the end stays at the start, and the new rows are inserted without removing
    // anything.
    std::size_t end = g.source.bitmap;
    if (!g.source.rows.empty()) {
      end = b.find('\n', g.source.rows.back());
      end = end == std::string::npos ? b.size() : end + 1;
      // When the file stops at the last row with no line break, the new text drops its own last
      // break too.
      if (end == b.size() && b.back() != '\n' && !text.empty()) text.resize(text.size() - (crlf ? 2 : 1));
    }
    out.push_back({g.source.bitmap, end - g.source.bitmap, text});
  }
  return out;
}

// Rows are overwritten at equal length, one character a pixel. The box cannot grow here, so ink
// outside it is refused rather than cut off.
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

// A single CR LF anywhere is enough for added text to use it throughout.
bool UsesCrlf(const std::string& b) { return b.find("\r\n") != std::string::npos; }

// Expects text with bare LF ends; a CR already there would be doubled.
std::string WithLineEnds(std::string text, bool crlf) {
  if (!crlf) return text;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The start of the first line whose first word is `word`, searching from
// the end when `last`; npos when there is none.
std::size_t LineWith(const std::string& b, std::string_view word, bool last) {
  std::size_t found = std::string::npos;
  for (std::size_t at = 0; at < b.size();) {
    std::size_t start = at;
    while (start < b.size() && (b[start] == ' ' || b[start] == '\t')) ++start;
    // The word must be followed by white space or the end of the file, so CHARS does not match a
    // line that begins with CHARSET_REGISTRY.
    if (b.compare(start, word.size(), word) == 0 &&
        (start + word.size() == b.size() || std::isspace(static_cast<unsigned char>(b[start + word.size()])))) {
      // Returns the line's start, indentation included. For the last match the scan simply goes on
      // and keeps the latest find.
      found = at;
      if (!last) return found;
    }
    const std::size_t nl = b.find('\n', at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return found;
}

// The glyphs added, each as the BDF writer writes a glyph of the font (its
// box the pixels' own), before ENDFONT.
Splice BdfAdded(const Source& src, const Font& font, const Cell& cell, const std::vector<GlyphAdd>& added) {
  const std::size_t end = LineWith(src.bytes, "ENDFONT", true);
  if (end == std::string::npos) FailFont(src.name, "no ENDFONT line to add glyphs before");
  // A font of a single glyph, with the real font's metrics and encoding, goes through the ordinary
  // BDF writer. Only the glyph's part is then cut from its output.
  Font one;
  one.name = font.name;
  one.ascent = font.ascent;
  one.descent = font.descent;
  one.encoding = font.encoding;
  one.properties = font.properties;
  std::string text;
  for (const GlyphAdd& a : added) {
    // Starting from an empty box gives the tightest box around the ink; a blank glyph gets a box
    // of 0 x 0.
    const BoxInCell box = Grown(a.pixels, {0, 0, 0, 0});
    Glyph g;
    g.code = a.code;
    g.bitmap = Crop(a.pixels, box);
    g.xoff = cell.left + box.x;
    g.yoff = cell.bottom + cell.height - (box.y + box.height);
    g.advance = cell.width;
    // The encoding maps single bytes, so a code above 255 gets no Unicode value.
    if (font.encoding && a.code <= 255)
      if (auto u = ToUnicode(*font.encoding, static_cast<uint8_t>(a.code))) g.unicode.emplace_back(1, *u);
    one.glyphs = {g};
    Settings s;
    std::vector<std::string> notes;
    const std::string bdf = WriteBdf(one, s, notes);
    const std::size_t from = bdf.find("STARTCHAR"), to = bdf.find("ENDCHAR\n", from);
    if (from == std::string::npos || to == std::string::npos) FailFont(src.name, "the added glyphs cannot be written");
    // The 8 is the length of ENDCHAR and its line break, so the pieces join without further
    // separators.
    text += bdf.substr(from, to + 8 - from);
  }
  return {end, 0, WithLineEnds(text, UsesCrlf(src.bytes))};
}

// CHARS counts the glyphs added too.
Splice BdfCount(const Source& src, std::size_t more) {
  const std::size_t at = LineWith(src.bytes, "CHARS", false);
  if (at == std::string::npos) FailFont(src.name, "no CHARS line to count the added glyphs in");
  const std::size_t end = LineEnd(src.bytes, at);
  std::string_view line(src.bytes.data() + at, end - at);
  const std::size_t word = line.find("CHARS");
  long long count = 0;
  // Gathers the digits after the word and passes over anything else. CHARS 256 with 2 glyphs added
  // becomes CHARS 258.
  for (char c : line.substr(word + 5))
    if (c >= '0' && c <= '9') count = count * 10 + (c - '0');
  return {at + word, end - at - word, "CHARS " + Num(count + static_cast<long long>(more))};
}

// The glyphs added after the last, each labelled with its code and its rows
// the cell's, placed by its own properties whatever the file's defaults are.
Splice YaffAdded(const Source& src, const Font& font, const Cell& cell, const std::vector<GlyphAdd>& added) {
  const std::string& b = src.bytes;
  // The rows are indented as the file's first glyph's are.
  std::string indent = "    ";
  for (const Glyph& g : font.glyphs) {
    if (g.source.rows.empty()) continue;
    // The recorded position is that of the row's first pixel; going back to the line's start
    // leaves exactly the indentation between them.
    std::size_t start = g.source.rows.front();
    while (start > 0 && b[start - 1] != '\n') --start;
    indent = b.substr(start, g.source.rows.front() - start);
    break;
  }
  // If the file's last line has no break, it gets one first, or the added text would run on from
  // it.
  std::string text = !b.empty() && b.back() != '\n' ? "\n" : "";
  for (const GlyphAdd& a : added) {
    text += "\n0x";
    static const char* hex = "0123456789abcdef";
    std::string digits;
    // Digits are taken from the low end and put in front. The test for an empty string makes code
    // 0 give one digit, padded below to 00; code 65 gives 41.
    for (uint32_t v = a.code; v || digits.empty(); v >>= 4) digits.insert(digits.begin(), hex[v & 15]);
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    text += digits + ":\n";
    for (int y = 0; y < a.pixels.height; ++y) {
      text += indent;
      for (int x = 0; x < a.pixels.width; ++x) text += Pixel(a.pixels, x, y) ? '@' : '.';
      text += '\n';
    }
    text += indent + "left-bearing: " + Num(cell.left) + "\n";
    // The advance is left bearing plus row width plus right bearing, so opposite bearings leave
    // the cell's width: -1 + 8 + 1 = 8.
    text += indent + "right-bearing: " + Num(-cell.left) + "\n";
    text += indent + "shift-up: " + Num(cell.bottom) + "\n";
  }
  return {b.size(), 0, WithLineEnds(text, UsesCrlf(b))};
}

bool SameBitmap(const Bitmap& a, const Bitmap& b) {
  return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

// The rewritten file read back: the same glyphs in the same order, the
// edited ones with their new pixels in the cell, the others as they were.
void Check(Format f, const Source& src, const std::string& bytes, const Font& font, const Cell& cell,
           const std::vector<GlyphEdit>& edits, const std::vector<GlyphAdd>& added, const Settings& s) {
  std::map<std::size_t, const Bitmap*> edited;
  // Turns each glyph pointer into its index, so the edits must point into this font's own glyph
  // array, not into a copy.
  for (const GlyphEdit& e : edits) edited[static_cast<std::size_t>(e.glyph - font.glyphs.data())] = &e.pixels;
  Source again{src.name, bytes, src.unpacked};
  Font back;
  try {
    // Reads the result through the format's ordinary reader and completion step, with the same
    // settings, so that it can be compared with the font in memory.
    back = ReadFormat(f, again, s);
    Complete(back, s);
  } catch (const Failure& failure) {
    FailFont(src.name, "the rewritten glyphs do not read back (" + failure.message + ")");
  }
  if (back.glyphs.size() != font.glyphs.size() + added.size())
    FailFont(src.name, "the rewritten file reads back with another number of glyphs");
  for (std::size_t i = 0; i < added.size(); ++i) {
    const Glyph& now = back.glyphs[font.glyphs.size() + i];
    // Added glyphs are expected after all the old ones, in the order given. They are compared in
    // the cell because BDF stores only their ink box.
    if (now.code != added[i].code || !SameBitmap(InCell(now, cell), added[i].pixels))
      FailFont(src.name, "the glyph added at code " + Num(added[i].code) + " does not read back as it was saved");
  }
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& was = font.glyphs[i];
    const Glyph& now = back.glyphs[i];
    const auto e = edited.find(i);
    // An edited glyph may have a new box, so its pixels are compared within the cell. An untouched
    // one must keep its own bitmap and offsets.
    const bool same = was.code == now.code && (e != edited.end()
                                                   ? SameBitmap(InCell(now, cell), *e->second)
                                                   : SameBitmap(was.bitmap, now.bitmap) && was.xoff == now.xoff &&
                                                         was.yoff == now.yoff);
    if (!same) FailFont(src.name, "glyph " + GlyphLabel(was) + " does not read back as it was saved");
  }
}

}  // namespace

// Must name the same formats as the switch in RewriteGlyphs, which fails for the others.
bool RewritesInPlace(Format f) {
  return f == Format::Set || f == Format::Bdf || f == Format::Psf1 || f == Format::Psf2 || f == Format::Yaff;
}

// Gathers all splices against the unchanged source bytes, applies them together and returns the
// result only once Check has read it back. The font must have been read from these same bytes,
// since its recorded row positions are used as offsets into them.
std::string RewriteGlyphs(Format f, const Source& src, const Font& font, const Cell& cell,
                          const std::vector<GlyphEdit>& edits, const std::vector<GlyphAdd>& added,
                          const Settings& s) {
  if (edits.empty() && added.empty()) return src.bytes;
  // The binary formats hold their glyphs in fixed slots, so only the two text formats can take new
  // ones.
  if (!added.empty() && f != Format::Bdf && f != Format::Yaff)
    FailFont(src.name, "code " + Num(added.front().code) + " has no glyph, and a " + FormatName(f) +
                           " file keeps the glyphs it has");
  std::vector<Splice> splices;
  switch (f) {
    case Format::Set:
    case Format::Psf1:
    case Format::Psf2:
      splices = BinarySplices(f, src, cell, edits);
      break;
    case Format::Bdf:
      splices = BdfSplices(src, cell, edits);
      // The glyphs and the count are separate splices, and both are needed: without the second,
      // CHARS would disagree with the glyphs in the file.
      if (!added.empty()) splices.push_back(BdfAdded(src, font, cell, added));
      if (!added.empty()) splices.push_back(BdfCount(src, added.size()));
      break;
    case Format::Yaff:
      splices = YaffSplices(src, cell, edits);
      if (!added.empty()) splices.push_back(YaffAdded(src, font, cell, added));
      break;
    default:
      FailFont(src.name, std::string(FormatName(f)) + " glyphs are not rewritten in place");
  }
  std::string bytes = Applied(src.bytes, std::move(splices));
  Check(f, src, bytes, font, cell, edits, added, s);
  return bytes;
}

}  // namespace convert
