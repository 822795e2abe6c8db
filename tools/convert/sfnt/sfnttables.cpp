// The tables every sfnt font carries, made from the font model: the glyph
// order, the scale and the character map first (the Layout), then head,
// hhea, hmtx, maxp, OS/2, name, post and cmap from it.
//
// One pixel is `unit` font units and the em is the font's pixel size
// (ascent + descent), so that at that size, and at its multiples, every
// pixel edge falls on a pixel edge of the screen.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <map>

#include "machine/codepage.h"
#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/sfnt/sfnt.h"
#include "tools/convert/words.h"

namespace convert::sfnt {

namespace {

constexpr int TargetEm = 2048;
constexpr int MaxGlyphs = 0xFFFF;
constexpr int MaxFword = 32767;  // the largest coordinate, and step between points, of 16 bits
// Format 2 of 'post' names a glyph by an index from 258 (past the Macintosh
// standard names) to 32767, the largest it defines: as many names besides
// .notdef's.
constexpr std::size_t MaxGlyphNames = 32767 - 258 + 1;
constexpr uint32_t Version1 = 0x00010000;
constexpr uint32_t HeadMagic = 0x5F0F3CF5;
// Baseline at y 0, left side bearing at x 0, whole pixel sizes only (the
// outlines are exact at those).
constexpr uint16_t HeadFlags = 0x0001 | 0x0002 | 0x0008;
constexpr uint16_t SelectionItalic = 0x0001;
constexpr uint16_t SelectionBold = 0x0020;
constexpr uint16_t SelectionRegular = 0x0040;
constexpr uint16_t SelectionOblique = 0x0200;
constexpr uint16_t SelectionTypoMetrics = 0x0080;
constexpr uint16_t WindowsPlatform = 3;
constexpr uint16_t WindowsUnicodeBmp = 1;
constexpr uint16_t WindowsUnicodeFull = 10;
constexpr uint16_t UnicodePlatform = 0;
constexpr uint16_t UnicodeBmp = 3;
constexpr uint16_t UnicodeFull = 4;
constexpr uint16_t EnglishUs = 0x0409;
// Seconds from 1904, the sfnt epoch, to 1970.
constexpr int64_t EpochOffset = 2082844800;

// Adobe's names of the printable ASCII characters, from the space on.
// clang-format off
constexpr std::array<const char*, 95> AsciiNames = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "colon", "semicolon", "less", "equal", "greater", "question", "at",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "braceleft", "bar", "braceright", "asciitilde",
};

// OS/2 ulUnicodeRange bits of the blocks bitmap fonts draw most.
struct RangeBit { char32_t from, to; int bit; };
constexpr std::array<RangeBit, 28> UnicodeRanges = {{
    {0x0000, 0x007F, 0}, {0x0080, 0x00FF, 1}, {0x0100, 0x017F, 2}, {0x0180, 0x024F, 3},
    {0x0250, 0x02AF, 4}, {0x0370, 0x03FF, 7}, {0x0400, 0x052F, 9}, {0x0530, 0x058F, 10},
    {0x0590, 0x05FF, 11}, {0x0600, 0x06FF, 13}, {0x0E00, 0x0E7F, 24}, {0x10A0, 0x10FF, 26},
    {0x1E00, 0x1EFF, 29}, {0x2000, 0x206F, 31}, {0x20A0, 0x20CF, 33}, {0x2100, 0x214F, 35},
    {0x2150, 0x218F, 36}, {0x2190, 0x21FF, 37}, {0x2200, 0x22FF, 38}, {0x2300, 0x23FF, 39},
    {0x2500, 0x257F, 43}, {0x2580, 0x259F, 44}, {0x25A0, 0x25FF, 45}, {0x2600, 0x26FF, 46},
    {0x2700, 0x27BF, 47}, {0xE000, 0xF8FF, 60}, {0xFB50, 0xFDFF, 63}, {0xFE70, 0xFEFF, 67},
}};
// clang-format on

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

std::string Hex(char32_t u, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string s;
  for (int d = digits - 1; d >= 0; --d) s += Digits[(u >> (4 * d)) & 15];
  return s;
}

std::string NameOf(const Glyph& g, std::size_t index) {
  for (const std::u32string& u : g.unicode) {
    if (u.size() != 1) continue;
    const char32_t c = u[0];
    if (c >= 0x20 && c <= 0x7E) return AsciiNames[c - 0x20];
    return c <= 0xFFFF ? "uni" + Hex(c, 4) : "u" + Hex(c, c <= 0xFFFFF ? 5 : 6);
  }
  if (!g.name.empty() && g.name.size() <= 40 && g.name[0] != '.' &&
      std::all_of(g.name.begin(), g.name.end(), IsNameCharacter) && !(g.name[0] >= '0' && g.name[0] <= '9')) {
    return g.name;
  }
  return "glyph" + Num(static_cast<long long>(index));
}

std::string Utf16(const std::string& utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t at = i;
    auto u = machine::DecodeUtf8(utf8, i);
    char32_t c = u ? *u : static_cast<unsigned char>(utf8[at]);
    if (!u) i = at + 1;
    if (c > 0xFFFF) {
      c -= 0x10000;
      U16(out, 0xD800 + (c >> 10));
      U16(out, 0xDC00 + (c & 0x3FF));
    } else {
      U16(out, c);
    }
  }
  return out;
}

// The top row of a letter's pixels above the baseline, or 0.
int TopOf(const Layout& l, char32_t letter) {
  for (const Glyph* g : l.glyphs) {
    if (!g || std::find(g->unicode.begin(), g->unicode.end(), std::u32string(1, letter)) == g->unicode.end()) {
      continue;
    }
    for (int y = 0; y < g->bitmap.height; ++y) {
      for (int x = 0; x < g->bitmap.width; ++x) {
        if (Pixel(g->bitmap, x, y)) return g->yoff + g->bitmap.height - y;
      }
    }
  }
  return 0;
}

bool FixedPitch(const Layout& l) {
  if (l.naming.fixedPitch) return *l.naming.fixedPitch;  // as SPACING says
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    if (Advance(l, i) != Advance(l, 0)) return false;
  }
  return true;
}

// When the font was made: SOURCE_DATE_EPOCH's seconds when it is set (the
// reproducible-builds convention, so that the same font converted twice gives
// the same bytes), else the time now. A value that is not a count of seconds
// is refused rather than quietly replaced by the clock.
int64_t MadeAt() {
  const char* given = std::getenv("SOURCE_DATE_EPOCH");
  if (!given) return static_cast<int64_t>(std::time(nullptr));
  constexpr int64_t Latest = int64_t{1} << 40;  // far beyond any real date, still inside 64-bit sfnt time
  int64_t seconds = 0;
  bool digits = *given != '\0';
  for (const char* c = given; *c && digits; ++c) {
    digits = *c >= '0' && *c <= '9';
    if (digits) seconds = seconds * 10 + (*c - '0');
    if (seconds > Latest) digits = false;
  }
  if (!digits)
    Fail(ExitUsage, "SOURCE_DATE_EPOCH is not a count of seconds since 1970: \"" + Shown(given) + "\"");
  return seconds;
}

std::string Head(const Layout& l, const Outlines& o) {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool any = false;
  for (const Extent& e : o.extents) {
    if (e.empty) continue;
    xMin = any ? std::min(xMin, e.xMin) : e.xMin;
    yMin = any ? std::min(yMin, e.yMin) : e.yMin;
    xMax = any ? std::max(xMax, e.xMax) : e.xMax;
    yMax = any ? std::max(yMax, e.yMax) : e.yMax;
    any = true;
  }
  const auto now = static_cast<uint64_t>(MadeAt() + EpochOffset);
  std::string t;
  U32(t, Version1);
  U32(t, Version1);  // fontRevision 1.0
  U32(t, 0);         // checkSumAdjustment, set once the file is whole
  U32(t, HeadMagic);
  U16(t, HeadFlags);
  U16(t, static_cast<uint32_t>(l.ppem * l.unit));
  for (int i = 0; i < 2; ++i) {  // created, modified
    U32(t, static_cast<uint32_t>(now >> 32));
    U32(t, static_cast<uint32_t>(now));
  }
  I16(t, xMin);
  I16(t, yMin);
  I16(t, xMax);
  I16(t, yMax);
  // macStyle: bold, italic, condensed, extended.
  U16(t, (l.naming.bold ? 1u : 0u) | (l.naming.italic ? 2u : 0u) | (l.naming.width < 5 ? 0x20u : 0u) |
             (l.naming.width > 5 ? 0x40u : 0u));
  U16(t, static_cast<uint32_t>(l.ppem));
  I16(t, 2);  // fontDirectionHint
  I16(t, 1);  // indexToLocFormat: 32-bit offsets
  I16(t, 0);
  return t;
}

std::string Hhea(const Layout& l, const Outlines& o) {
  int advanceMax = 0, minLeft = 0, minRight = 0, maxExtent = 0;
  bool any = false;
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    const int advance = Advance(l, i) * l.unit;
    advanceMax = std::max(advanceMax, advance);
    const Extent& e = o.extents[i];
    if (e.empty) continue;
    minLeft = any ? std::min(minLeft, e.xMin) : e.xMin;
    minRight = any ? std::min(minRight, advance - e.xMax) : advance - e.xMax;
    maxExtent = any ? std::max(maxExtent, e.xMax) : e.xMax;
    any = true;
  }
  std::string t;
  U32(t, Version1);
  I16(t, l.font->ascent * l.unit);
  I16(t, -l.font->descent * l.unit);
  I16(t, 0);  // lineGap
  U16(t, static_cast<uint32_t>(advanceMax));
  I16(t, minLeft);
  I16(t, minRight);
  I16(t, maxExtent);
  I16(t, 1);  // caret upright
  I16(t, 0);
  I16(t, 0);
  for (int i = 0; i < 4; ++i) I16(t, 0);
  I16(t, 0);  // metricDataFormat
  U16(t, static_cast<uint32_t>(l.glyphs.size()));
  return t;
}

std::string Hmtx(const Layout& l, const Outlines& o) {
  std::string t;
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    U16(t, static_cast<uint32_t>(Advance(l, i) * l.unit));
    I16(t, o.extents[i].empty ? 0 : o.extents[i].xMin);
  }
  return t;
}

std::string Maxp(const Layout& l, const Outlines& o) {
  std::string t;
  U32(t, Version1);
  U16(t, static_cast<uint32_t>(l.glyphs.size()));
  U16(t, static_cast<uint32_t>(o.maxPoints));
  U16(t, static_cast<uint32_t>(o.maxContours));
  U16(t, 0);  // composite points
  U16(t, 0);  // composite contours
  U16(t, 2);  // zones
  U16(t, 0);  // twilight points
  U16(t, 0);  // storage
  U16(t, 0);  // function definitions
  U16(t, 0);  // instruction definitions
  U16(t, 1);  // stack: the control value program pushes one value at a time
  U16(t, 0);  // glyph instructions: none
  U16(t, 0);  // component elements
  U16(t, 0);  // component depth
  return t;
}

std::string Os2(const Layout& l) {
  const int em = l.ppem * l.unit;
  long long sum = 0, count = 0;
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    if (Advance(l, i) > 0) {
      sum += Advance(l, i) * l.unit;
      ++count;
    }
  }
  uint32_t ranges[4] = {0, 0, 0, 0};
  bool latinLetters = false;
  for (const auto& [u, glyph] : l.characters) {
    for (const RangeBit& r : UnicodeRanges) {
      if (u >= r.from && u <= r.to) ranges[r.bit / 32] |= 1u << (r.bit % 32);
    }
    if (u > 0xFFFF) ranges[1] |= 1u << (57 - 32);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) latinLetters = true;
  }
  const int xHeight = TopOf(l, U'x');
  const int capHeight = TopOf(l, U'H');
  const int ascent = l.font->ascent, descent = l.font->descent;
  const bool fixed = FixedPitch(l);
  std::string t;
  U16(t, 4);
  I16(t, count ? static_cast<int>((sum + count / 2) / count) : 0);
  U16(t, l.naming.weight);
  U16(t, l.naming.width);
  U16(t, 0);  // fsType: installable, so documents may carry the font
  I16(t, em * 65 / 100);  // subscript size and offset
  I16(t, em * 60 / 100);
  I16(t, 0);
  I16(t, em * 7 / 100);
  I16(t, em * 65 / 100);  // superscript
  I16(t, em * 60 / 100);
  I16(t, 0);
  I16(t, em * 35 / 100);
  I16(t, l.unit);                                                       // strikeout: one pixel
  I16(t, (xHeight > 0 ? (xHeight + 1) / 2 : (ascent + 2) / 3) * l.unit);  // through the middle of "x"
  I16(t, 0);  // sFamilyClass
  // PANOSE: Latin text, monospaced or any proportion.
  const uint8_t panose[10] = {2, 0, 0, static_cast<uint8_t>(fixed ? 9 : 0), 0, 0, 0, 0, 0, 0};
  for (uint8_t p : panose) U8(t, p);
  for (uint32_t r : ranges) U32(t, r);
  t += "NONE";
  U16(t, (l.naming.italic ? SelectionItalic : 0) | (l.naming.bold ? SelectionBold : 0) |
             (!l.naming.italic && !l.naming.bold ? SelectionRegular : 0) | SelectionTypoMetrics |
             (l.naming.oblique ? SelectionOblique : 0));
  const char32_t first = l.characters.empty() ? 0 : l.characters.front().first;
  const char32_t last = l.characters.empty() ? 0 : l.characters.back().first;
  U16(t, std::min<uint32_t>(first, 0xFFFF));
  U16(t, std::min<uint32_t>(last, 0xFFFF));
  I16(t, ascent * l.unit);
  I16(t, -descent * l.unit);
  I16(t, 0);
  U16(t, static_cast<uint32_t>(std::max(ascent, l.yMax) * l.unit));
  U16(t, static_cast<uint32_t>(std::max(descent, -l.yMin) * l.unit));
  U32(t, latinLetters ? 1u : 0u);  // code page 1252
  U32(t, 0);
  I16(t, xHeight * l.unit);
  I16(t, capHeight * l.unit);
  U16(t, 0);   // usDefaultChar
  U16(t, 32);  // usBreakChar
  U16(t, 0);   // usMaxContext: no substitutions
  return t;
}

std::string Name(const Layout& l) {
  const Naming& n = l.naming;
  std::vector<std::pair<uint16_t, std::string>> names = {
      {0, n.copyright},  {1, n.family},       {2, n.subfamily},      {3, l.psName + " 1.000 tegn-convert"},
      {4, n.full},       {5, "Version 1.000"}, {6, l.psName},         {7, n.trademark},
      {13, n.licence},   {16, n.typoFamily},   {17, n.typoSubfamily},
  };
  // A name the font does not have is left out; the records stay in order.
  names.erase(std::remove_if(names.begin(), names.end(), [](const auto& r) { return r.second.empty(); }),
              names.end());
  std::string strings;
  std::string t;
  U16(t, 0);
  U16(t, static_cast<uint32_t>(names.size()));
  U16(t, static_cast<uint32_t>(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    const std::string utf16 = Utf16(text);
    U16(t, WindowsPlatform);
    U16(t, WindowsUnicodeBmp);
    U16(t, EnglishUs);
    U16(t, id);
    U16(t, static_cast<uint32_t>(utf16.size()));
    U16(t, static_cast<uint32_t>(strings.size()));
    strings += utf16;
  }
  return t + strings;
}

// Format 2 names the glyphs, or format 3 leaves them unnamed (LayoutOf
// named none: more than the table's indices reach).
std::string Post(const Layout& l) {
  std::string t;
  U32(t, l.names.empty() ? 0x00030000 : 0x00020000);
  U32(t, 0);  // italicAngle
  I16(t, -std::max(1, (l.font->descent + 1) / 2) * l.unit);
  I16(t, l.unit);
  U32(t, FixedPitch(l) ? 1 : 0);
  for (int i = 0; i < 4; ++i) U32(t, 0);
  if (l.names.empty()) return t;
  U16(t, static_cast<uint32_t>(l.glyphs.size()));
  std::string strings;
  uint32_t next = 258;  // past the Macintosh standard names
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    if (i == 0) {
      U16(t, 0);  // .notdef, the first standard name
      continue;
    }
    U16(t, next++);
    U8(strings, static_cast<uint32_t>(l.names[i].size()));
    strings += l.names[i];
  }
  return t + strings;
}

// Format 4: segments of consecutive characters, each mapped by a delta
// where its glyphs run on with the characters, else through the glyph id
// array; the last segment is the required one of 0xFFFF. Empty when it
// would be larger than its 16-bit length.
std::string Format4(const Layout& l) {
  struct Segment {
    char32_t start, end;
    bool delta;
    std::size_t first;  // index into the characters
  };
  std::vector<Segment> segments;
  const auto& c = l.characters;
  std::size_t i = 0;
  while (i < c.size() && c[i].first <= 0xFFFF) {
    std::size_t j = i;
    bool delta = true;
    while (j + 1 < c.size() && c[j + 1].first <= 0xFFFF && c[j + 1].first == c[j].first + 1) {
      if (c[j + 1].second != c[j].second + 1) delta = false;
      ++j;
    }
    segments.push_back({c[i].first, c[j].first, delta, i});
    i = j + 1;
  }
  segments.push_back({0xFFFF, 0xFFFF, true, c.size()});
  const auto n = static_cast<uint32_t>(segments.size());
  uint32_t power = 1, log2 = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log2;
  }
  std::string ends, starts, deltas, offsets, ids;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const Segment& s = segments[k];
    U16(ends, s.end);
    U16(starts, s.start);
    if (s.start == 0xFFFF) {
      U16(deltas, 1);
      U16(offsets, 0);
    } else if (s.delta) {
      U16(deltas, (c[s.first].second - s.start) & 0xFFFF);
      U16(offsets, 0);
    } else {
      U16(deltas, 0);
      // From this segment's idRangeOffset word to its first id.
      U16(offsets, static_cast<uint32_t>(2 * (segments.size() - k) + ids.size()));
      for (char32_t u = s.start; u <= s.end; ++u) U16(ids, c[s.first + (u - s.start)].second);
    }
  }
  const std::size_t length = 16 + 8 * segments.size() + ids.size();
  if (length > 0xFFFF) return "";
  std::string t;
  U16(t, 4);
  U16(t, static_cast<uint32_t>(length));
  U16(t, 0);  // language
  U16(t, 2 * n);
  U16(t, 2 * power);
  U16(t, log2);
  U16(t, 2 * n - 2 * power);
  t += ends;
  U16(t, 0);  // reservedPad
  t += starts + deltas + offsets + ids;
  return t;
}

// Format 12: groups of consecutive characters on consecutive glyphs.
std::string Format12(const Layout& l) {
  std::string groups;
  uint32_t count = 0;
  const auto& c = l.characters;
  for (std::size_t i = 0; i < c.size();) {
    std::size_t j = i;
    while (j + 1 < c.size() && c[j + 1].first == c[j].first + 1 && c[j + 1].second == c[j].second + 1) ++j;
    U32(groups, c[i].first);
    U32(groups, c[j].first);
    U32(groups, c[i].second);
    ++count;
    i = j + 1;
  }
  std::string t;
  U16(t, 12);
  U16(t, 0);
  U32(t, static_cast<uint32_t>(16 + groups.size()));
  U32(t, 0);  // language
  U32(t, count);
  return t + groups;
}

// Format 4 for the first plane and format 12 for all of Unicode where
// characters lie beyond it; format 12 alone where format 4 cannot hold the
// first plane's (LayoutOf noted it).
std::string Cmap(const Layout& l) {
  const std::string bmp = l.format4 ? Format4(l) : std::string();
  const bool full = !l.format4 || (!l.characters.empty() && l.characters.back().first > 0xFFFF);
  const std::string all = full ? Format12(l) : std::string();
  std::vector<std::pair<uint16_t, uint16_t>> records = {{UnicodePlatform, UnicodeBmp},
                                                        {WindowsPlatform, WindowsUnicodeBmp}};
  if (!l.format4) {
    records = {{UnicodePlatform, UnicodeFull}, {WindowsPlatform, WindowsUnicodeFull}};
  } else if (full) {
    records = {{UnicodePlatform, UnicodeBmp},
               {UnicodePlatform, UnicodeFull},
               {WindowsPlatform, WindowsUnicodeBmp},
               {WindowsPlatform, WindowsUnicodeFull}};
  }
  std::string t;
  U16(t, 0);
  U16(t, static_cast<uint32_t>(records.size()));
  const auto bmpAt = static_cast<uint32_t>(4 + 8 * records.size());
  const auto allAt = static_cast<uint32_t>(bmpAt + bmp.size());
  for (const auto& [platform, encoding] : records) {
    U16(t, platform);
    U16(t, encoding);
    U32(t, encoding == UnicodeFull || encoding == WindowsUnicodeFull ? allAt : bmpAt);
  }
  return t + bmp + all;
}

// The glyph order (.notdef first), the union of the glyphs' boxes, the
// font units a pixel takes and .notdef's advance.
void PlaceGlyphs(Layout& l, const Font& font, const SfntOptions& o) {
  l.glyphs.push_back(nullptr);
  std::map<int, int> advances;
  bool anyBox = false;
  // The farthest any point, advance or line lies from the origin, and the
  // widest step between two points of a glyph, in pixels: a pixel is as
  // many font units as keep them all within 16 bits.
  int reach = std::max(std::abs(font.ascent), std::abs(font.descent));
  for (const Glyph& g : font.glyphs) {
    l.glyphs.push_back(&g);
    ++advances[g.advance];
    if (g.advance < 0) {
      FailFont(o.output, "glyph " + GlyphLabel(g) + " has an advance of " + Num(g.advance) +
                             " pixels; a TrueType advance goes to the right");
    }
    reach = std::max({reach, std::abs(g.xoff), std::abs(g.yoff), std::abs(g.xoff + g.bitmap.width),
                      std::abs(g.yoff + g.bitmap.height), g.advance, g.bitmap.width, g.bitmap.height});
    if (g.bitmap.width > 0 && g.bitmap.height > 0) {
      l.xMin = anyBox ? std::min(l.xMin, g.xoff) : g.xoff;
      l.yMin = anyBox ? std::min(l.yMin, g.yoff) : g.yoff;
      l.xMax = anyBox ? std::max(l.xMax, g.xoff + g.bitmap.width) : g.xoff + g.bitmap.width;
      l.yMax = anyBox ? std::max(l.yMax, g.yoff + g.bitmap.height) : g.yoff + g.bitmap.height;
      anyBox = true;
    }
  }
  l.unit = std::min(std::max(1, TargetEm / l.ppem), MaxFword / std::max(reach, 1));
  if (l.unit < 1) {
    FailFont(o.output, "the glyphs reach " + Num(reach) + " pixels from the origin, more than the " +
                           Num(MaxFword) + " font units a point may lie at");
  }
  // .notdef is as wide as most glyphs, so that a font of one width stays so.
  l.notdefAdvance = std::max_element(advances.begin(), advances.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                    })->first;
}

// The glyphs' PostScript names, each once (a repeated name gets ".1",
// ".2" ...), or none when 'post' cannot hold them all.
void NameGlyphs(Layout& l, const Font& font, const SfntOptions& o, std::vector<std::string>& notes) {
  std::map<std::string, int> taken = {{".notdef", 1}};
  if (font.glyphs.size() > MaxGlyphNames) {
    notes.push_back(o.output + ": " + Num(font.glyphs.size()) + " glyphs are more than the " +
                    Num(MaxGlyphNames) + " names a 'post' table holds; the glyphs are left unnamed");
  } else {
    l.names.push_back(".notdef");
  }
  for (std::size_t i = 0; i < font.glyphs.size() && !l.names.empty(); ++i) {
    std::string name = NameOf(font.glyphs[i], i + 1);
    if (int& uses = taken[name]; uses++ > 0) {
      std::string again;
      do {
        again = name + "." + Num(uses++);
      } while (taken.count(again));
      taken[again] = 1;
      name = again;
    }
    l.names.push_back(name);
  }
}

// The character map: each glyph's characters (its code, where the font
// names none), and whether format 4 holds the first plane's.
void MapCharacters(Layout& l, const Font& font, const SfntOptions& o, std::vector<std::string>& notes) {
  std::map<char32_t, uint16_t> characters;
  const bool unicode = CarriesUnicode(font);
  std::size_t unmappable = 0;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& g = font.glyphs[i];
    const auto id = static_cast<uint16_t>(i + 1);
    if (!unicode) {
      if (g.code && IsCharacter(*g.code) && *g.code != 0xFFFF) characters.emplace(static_cast<char32_t>(*g.code), id);
      continue;
    }
    for (const std::u32string& u : g.unicode) {
      // U+FFFF closes the character map's last segment; a noncharacter anyway.
      if (u.size() != 1 || u[0] == 0xFFFF) continue;
      characters.emplace(u[0], id);
    }
    if (g.unicode.empty()) ++unmappable;
  }
  l.characters.assign(characters.begin(), characters.end());
  if (l.characters.empty()) {
    FailFont(o.output, "no glyph stands for a character that a character map can hold, so no program could "
                       "select one");
  }
  if (Format4(l).empty()) {
    l.format4 = false;
    notes.push_back(o.output + ": the characters run apart too often for a character map of format 4 (its " +
                    "65535 bytes); they are mapped by format 12 alone, which some older programs do not read");
  }
  if (!unicode) {
    notes.push_back(o.output + ": the font names no characters; its codes are mapped as Unicode as they are");
  } else if (unmappable) {
    notes.push_back(o.output + ": " + Num(static_cast<long long>(unmappable)) +
                    " glyphs stand for no character; they are in the font but no character selects them");
  }
}

}  // namespace

int Advance(const Layout& l, std::size_t glyph) {
  return l.glyphs[glyph] ? l.glyphs[glyph]->advance : l.notdefAdvance;
}

Layout LayoutOf(const Font& font, const SfntOptions& o, std::vector<std::string>& notes) {
  Layout l;
  l.font = &font;
  l.output = o.output;
  l.ppem = font.ascent + font.descent;
  if (l.ppem <= 0) {
    FailFont(o.output, "the font has no height: ascent " + Num(font.ascent) + " and descent " +
                           Num(font.descent) + " make its pixel size");
  }
  if (font.glyphs.size() >= static_cast<std::size_t>(MaxGlyphs)) {
    FailFont(o.output, Num(static_cast<long long>(font.glyphs.size())) + " glyphs; a font file holds at most " +
                           Num(MaxGlyphs - 1) + " besides .notdef");
  }
  if (l.ppem > 16384) {
    FailFont(o.output, "a pixel size of " + Num(l.ppem) + " is more than the 16384 units an em may have");
  }
  PlaceGlyphs(l, font, o);
  NameGlyphs(l, font, o, notes);
  MapCharacters(l, font, o, notes);
  l.naming = NamingOf(font, o.family, o.output, notes);
  l.family = l.naming.family;
  l.psName = l.naming.postscript;
  return l;
}

uint64_t LeastGlyphTableBytes(const Layout& l) {
  uint64_t bytes = 4 * uint64_t{l.glyphs.size()} + 4 * (uint64_t{l.glyphs.size()} + 1);  // hmtx, loca
  for (const std::string& name : l.names) bytes += 2 + 1 + name.size();
  return bytes;
}

void CheckLeastOutput(const Layout& l, const char* format, uint64_t least) {
  if (least > MaxOutputBytes) {
    FailFont(l.output, std::string(format) + " of the font would take at least " + Num(least) +
                           " bytes, more than " + OutputLimitText());
  }
}

std::vector<Table> CommonTables(const Layout& l, const Outlines& o) {
  const std::string cmap = Cmap(l);
  return {
      {"head", Head(l, o)}, {"hhea", Hhea(l, o)}, {"hmtx", Hmtx(l, o)}, {"maxp", Maxp(l, o)},
      {"OS/2", Os2(l)},     {"name", Name(l)},    {"post", Post(l)},    {"cmap", cmap},
  };
}

}  // namespace convert::sfnt
