// PSF fonts of the Linux console. PSF 1: 36 04, a mode byte (1: 512 glyphs,
// 2 and 4: a Unicode table) and the glyph height; glyphs 8 pixels wide. PSF 2:
// 72 B5 4A 86 and seven 32-bit little-endian words (version 0, header size,
// flags with bit 0 for a Unicode table, glyph count, bytes per glyph, height,
// width). Glyph rows run from the top down, each row starting on a byte, the
// leftmost pixel in the most significant bit. The Unicode table follows the
// glyphs: for each glyph its characters, then each sequence after a
// separator, then a terminator (PSF 1: 16-bit words, FFFE and FFFF; PSF 2:
// UTF-8, FE and FF). This is the reader; psfwrite.cpp writes.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "machine/codepage.h"
#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/psf/psflayout.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

using namespace psf;

uint8_t At(const Source& src, std::size_t i) { return static_cast<uint8_t>(src.bytes[i]); }

uint32_t Word32(const Source& src, std::size_t i) {
  return static_cast<uint32_t>(At(src, i)) | static_cast<uint32_t>(At(src, i + 1)) << 8 |
         static_cast<uint32_t>(At(src, i + 2)) << 16 | static_cast<uint32_t>(At(src, i + 3)) << 24;
}

void ReadGlyphs(const Source& src, Font& font, std::size_t at, std::size_t count, int width, int height) {
  font.glyphs.resize(count);
  const std::size_t bytes = static_cast<std::size_t>(RowBytes(width)) * static_cast<std::size_t>(height);
  std::size_t spare = 0;
  for (std::size_t i = 0; i < count; ++i, at += bytes) {
    Glyph& g = font.glyphs[i];
    g.code = static_cast<uint32_t>(i);
    g.bitmap.width = width;
    g.bitmap.height = height;
    const auto* rows = reinterpret_cast<const uint8_t*>(src.bytes.data()) + at;
    g.bitmap.bits.assign(rows, rows + bytes);
    if (ClearSpareBits(g.bitmap)) ++spare;
  }
  if (spare) {
    font.notes.push_back(src.name + ": " + Num(spare) +
                         " glyphs had bits set beyond the width; they are not pixels and were dropped");
  }
}

[[noreturn]] void TableEnds(const Source& src, std::size_t glyph, std::size_t count) {
  FailAtByte(src, src.bytes.size(),
             "the Unicode table ends inside the entry of glyph " + Num(glyph) + " of " + Num(count));
}

// Counts the entries and characters of a Unicode table against the limit.
void CountCharacter(const Source& src, std::size_t at, std::size_t& characters) {
  if (++characters > MaxCharacters) {
    FailAtByte(src, at, "the Unicode table stands for more than " + CharacterLimitText());
  }
}

// A glyph's entry as read: its characters in order, each separator as
// `Mark` (no character has that value). The entry is gathered first so that
// the glyph's list is made once at its size.
constexpr char32_t Mark = 0xFFFFFFFFu;

// Sets a glyph's characters from its entry: each character before the first
// separator on its own, after each separator one sequence; an empty sequence
// is dropped. (A character may stand in the entries of two glyphs: each
// keeps its place, which is its code.)
void SetTable(std::vector<std::u32string>& table, std::u32string_view entry) {
  // The entries are counted first, the list then made at its size.
  std::size_t entries = 0;
  bool inSequence = false, started = false;
  for (const char32_t c : entry) {
    if (c == Mark) {
      inSequence = true;
      started = false;
    } else if (!inSequence || !started) {
      ++entries;
      started = inSequence;
    }
  }
  if (entries == 0) return;
  table.reserve(entries);
  std::size_t at = 0;
  for (; at < entry.size() && entry[at] != Mark; ++at) table.emplace_back(1, entry[at]);
  while (at < entry.size()) {
    const std::size_t from = ++at;  // past the separator
    while (at < entry.size() && entry[at] != Mark) ++at;
    if (at > from) table.emplace_back(entry.substr(from, at - from));
  }
}

// What stands at a place of a Unicode table: the end of a glyph's entry,
// a separator, or a character.
enum class TableMark : uint8_t { End, Separator, Character };

// PSF 1's table: 16-bit little-endian words.
struct Psf1Coding {
  static constexpr std::size_t MarkBytes = 2;
  static char32_t WordAt(const Source& src, std::size_t at) {
    return At(src, at) | static_cast<char32_t>(At(src, at + 1)) << 8;
  }
  static TableMark MarkAt(const Source& src, std::size_t at, std::size_t glyph, std::size_t count) {
    if (at + 2 > src.bytes.size()) TableEnds(src, glyph, count);
    const char32_t v = WordAt(src, at);
    return v == Psf1End ? TableMark::End : v == Psf1Separator ? TableMark::Separator : TableMark::Character;
  }
  static char32_t CharacterAt(const Source& src, std::size_t& at, std::size_t glyph) {
    const char32_t v = WordAt(src, at);
    if (!IsCharacter(v)) {
      FailAtByte(src, at, UnicodeName(v) + " in the Unicode table of glyph " + Num(glyph) + " is not a character");
    }
    at += 2;
    return v;
  }
};

// PSF 2's table: UTF-8, with marks of one byte that UTF-8 never holds.
struct Psf2Coding {
  static constexpr std::size_t MarkBytes = 1;
  static TableMark MarkAt(const Source& src, std::size_t at, std::size_t glyph, std::size_t count) {
    if (at >= src.bytes.size()) TableEnds(src, glyph, count);
    const uint8_t b = At(src, at);
    return b == Psf2End ? TableMark::End : b == Psf2Separator ? TableMark::Separator : TableMark::Character;
  }
  static char32_t CharacterAt(const Source& src, std::size_t& at, std::size_t glyph) {
    std::size_t next = at;
    const auto u = machine::DecodeUtf8(src.bytes, next);
    if (!u) FailAtByte(src, at, "malformed UTF-8 in the Unicode table of glyph " + Num(glyph));
    at = next;
    return *u;
  }
};

// The Unicode table from at: an entry for each glyph, in glyph order.
template <typename Coding>
void ReadTable(const Source& src, Font& font, std::size_t at) {
  const std::size_t count = font.glyphs.size();
  std::size_t characters = 0;
  std::u32string entry;
  for (std::size_t i = 0; i < count; ++i) {
    entry.clear();
    for (;;) {
      const TableMark mark = Coding::MarkAt(src, at, i, count);
      if (mark == TableMark::End) break;
      CountCharacter(src, at, characters);
      if (mark == TableMark::Separator) {
        entry += Mark;
        at += Coding::MarkBytes;
      } else {
        entry += Coding::CharacterAt(src, at, i);
      }
    }
    at += Coding::MarkBytes;
    SetTable(font.glyphs[i].unicode, entry);
  }
}

Font ReadPsf1(const Source& src) {
  if (src.bytes.size() < Psf1HeaderSize) {
    FailAtByte(src, src.bytes.size(), "the file ends inside the 4-byte PSF 1 header");
  }
  const uint8_t mode = At(src, 2);
  const int height = At(src, 3);
  if (mode > (Psf1Has512 | Psf1HasTable | Psf1HasSequences)) {
    FailAtByte(src, 2, "mode " + Num(mode) + " has bits that PSF 1 does not know");
  }
  if (height == 0) FailAtByte(src, 3, "the glyph height is 0");
  const std::size_t count = (mode & Psf1Has512) ? 512 : 256;
  const std::size_t need = Psf1HeaderSize + count * static_cast<std::size_t>(height);
  if (src.bytes.size() < need) {
    FailAtByte(src, src.bytes.size(),
               "the file ends after " + Num(src.bytes.size()) + " bytes; " + Num(count) + " glyphs of " +
                   Num(static_cast<unsigned>(height)) + " bytes need " + Num(need));
  }
  Font font;
  font.format = "PSF 1";
  ReadGlyphs(src, font, Psf1HeaderSize, count, 8, height);
  if (mode & (Psf1HasTable | Psf1HasSequences)) {
    ReadTable<Psf1Coding>(src, font, need);
    font.charset = "Unicode table";
  } else {
    font.byteCoded = true;
  }
  font.baselineGuessed = true;
  return font;
}

Font ReadPsf2(const Source& src) {
  const std::size_t size = src.bytes.size();
  if (size < Psf2HeaderSize) FailAtByte(src, size, "the file ends inside the 32-byte PSF 2 header");
  const uint32_t version = Word32(src, 4), headerSize = Word32(src, 8), flags = Word32(src, 12);
  const uint32_t count = Word32(src, 16), glyphBytes = Word32(src, 20);
  const uint32_t height = Word32(src, 24), width = Word32(src, 28);
  if (version != 0) FailAtByte(src, 4, "version " + Num(version) + "; PSF 2 has only version 0");
  if (headerSize < Psf2HeaderSize || headerSize > size) {
    FailAtByte(src, 8,
               "header size " + Num(headerSize) + " is outside 32 to the file's " + Num(size) + " bytes");
  }
  if (width == 0 || width > MaxPsfSide) {
    FailAtByte(src, 28, "glyph width " + Num(width) + " is outside 1 to " + Num(MaxPsfSide));
  }
  if (height == 0 || height > MaxPsfSide) {
    FailAtByte(src, 24, "glyph height " + Num(height) + " is outside 1 to " + Num(MaxPsfSide));
  }
  const uint64_t expected =
      static_cast<uint64_t>(height) * static_cast<uint64_t>(RowBytes(static_cast<int>(width)));
  if (glyphBytes != expected) {
    FailAtByte(src, 20,
               "bytes per glyph " + Num(glyphBytes) + ", a " + Num(width) + " x " + Num(height) +
                   " glyph takes " + Num(expected));
  }
  if (count == 0) FailAtByte(src, 16, "the font has no glyphs");
  if (count > MaxGlyphs) FailAtByte(src, 16, Num(count) + " glyphs, more than " + GlyphLimitText());
  if (uint64_t{count} * width * height > MaxFontPixels) {
    FailAtByte(src, 16,
               Num(count) + " glyphs of " + Num(width) + " x " + Num(height) + " pixels, more than " +
                   PixelLimitText());
  }
  const uint64_t need = static_cast<uint64_t>(headerSize) + static_cast<uint64_t>(count) * glyphBytes;
  if (need > size) {
    FailAtByte(src, 16,
               Num(count) + " glyphs of " + Num(glyphBytes) + " bytes need " + Num(need) +
                   " bytes with the header; the file has " + Num(size));
  }
  Font font;
  font.format = "PSF 2";
  ReadGlyphs(src, font, headerSize, count, static_cast<int>(width), static_cast<int>(height));
  if (flags & Psf2HasTable) {
    ReadTable<Psf2Coding>(src, font, static_cast<std::size_t>(need));
    font.charset = "Unicode table";
  } else {
    font.byteCoded = true;
  }
  font.baselineGuessed = true;
  return font;
}

}  // namespace

Font ReadPsf(const Source& src) {
  const std::size_t size = src.bytes.size();
  if (size >= 2 && At(src, 0) == Psf1Magic[0] && At(src, 1) == Psf1Magic[1]) return ReadPsf1(src);
  if (size >= 4 && std::equal(Psf2Magic, Psf2Magic + 4, src.bytes.begin(),
                              [](uint8_t m, char c) { return m == static_cast<uint8_t>(c); })) {
    return ReadPsf2(src);
  }
  std::string start;
  for (std::size_t i = 0; i < std::min<std::size_t>(size, 4); ++i) {
    if (i) start += ' ';
    AppendHexByte(start, At(src, i));
  }
  FailAtByte(src, 0,
             "not a PSF font: it starts with " + (start.empty() ? std::string("nothing") : start) +
                 ", PSF 1 with 36 04 and PSF 2 with 72 B5 4A 86");
}

}  // namespace convert
