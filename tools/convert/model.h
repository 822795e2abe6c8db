// The font as tegn-convert holds it between reading and writing: wide enough
// for every format it knows, so that any reader's font goes to any writer.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/convert/encodings.h"

namespace convert {

// The largest glyph side and offset a reader accepts, in pixels. Real fonts
// stay far below it; it keeps every sum of sides and offsets far from overflow.
constexpr int MaxSide = 4096;

// The largest code a glyph may have: a 32-bit signed number, as BDF's
// ENCODING and a sheet's first-code hold it.
constexpr uint32_t MaxCode = 0x7FFFFFFF;

// A glyph's pixels: rows from the top down, each row RowBytes(width) bytes
// with the leftmost pixel in the most significant bit; the bits beyond the
// width are always clear.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;
};

constexpr int RowBytes(int width) { return (width + 7) / 8; }
Bitmap MakeBitmap(int width, int height);
bool Pixel(const Bitmap& b, int x, int y);
void SetPixel(Bitmap& b, int x, int y);
bool IsBlank(const Bitmap& b);
// Clears the bits beyond the width; true when any was set.
bool ClearSpareBits(Bitmap& b);

struct Glyph {
  // The glyph's code in the font's own numbering: the byte of a .set font or
  // a sheet, a BDF ENCODING, the position in a PSF font.
  std::optional<uint32_t> code;
  // The characters it shows, in the font's order; a string of more than one
  // character is a sequence (a letter with its combining marks).
  std::vector<std::u32string> unicode;
  std::string name;  // a BDF glyph name or a yaff tag
  Bitmap bitmap;
  // The bitmap's lower-left corner from the glyph's origin on the baseline,
  // x to the right and y upwards, and the distance to the next origin.
  int xoff = 0;
  int yoff = 0;
  int advance = 0;
  // Where a text reader found the glyph in its bytes, for rewriting it there:
  // the offset of each bitmap row's first character, and in BDF the offset
  // of the BBX line and of the line after BITMAP. Empty in a binary format.
  struct Place {
    std::vector<std::size_t> rows;
    std::size_t box = 0;
    std::size_t bitmap = 0;
  } source;
};

struct Font {
  std::string format;  // what the input was, for --info: "PSF 2", "BDF 2.1" ...
  std::string name;
  std::string charset;  // what its codes are, for --info: "ISO10646-1", "Unicode table" ...
  // The encoding that gave its byte codes their characters, when one did.
  std::optional<Encoding> encoding;
  // What the file says its codes are, as it says it ("KOI8-R", "SunOLglyph-1");
  // empty when it says nothing.
  std::string declaredCharset;
  // The glyphs' characters are what the declared charset gives their codes,
  // or none where it maps nothing (a BDF or PCF font of a charset other than
  // Unicode): --encoding may name another mapping, and a writer may keep
  // the charset's codes.
  bool charsetCodes = false;
  std::vector<Glyph> glyphs;
  int ascent = 0;   // rows above the baseline
  int descent = 0;  // rows below it
  // The codes are byte codes whose characters the --encoding names (a .set
  // font, a sheet, a PSF font without a Unicode table).
  bool byteCoded = false;
  // A cell format read the font; its baseline is a guess unless --descent
  // gave it.
  bool baselineGuessed = false;
  // What the font says about itself, kept to be written back as it was read.
  // Its BDF properties (a PCF font's as BDF writes them, a FreeType font's
  // from its name table), every one in the file's order, unknown ones
  // included: the name, and the value as BDF writes it ("\"Adobe\"", "12").
  std::vector<std::pair<std::string, std::string>> properties;
  std::string xlfd;  // the X11 font name: BDF's FONT line, a PCF font's FONT property
  std::string size;  // BDF's SIZE line after the keyword: "12 75 75"
  std::vector<std::string> comments;  // the header's COMMENT lines after the keyword, or yaff's
  // yaff's properties that no field above holds, key and value as written.
  std::vector<std::pair<std::string, std::string>> yaffProperties;
  // Things the reader changed or dropped, for standard error.
  std::vector<std::string> notes;
};

bool CarriesUnicode(const Font& font);

// A reader's record of the codes and characters that more than one glyph
// claims: the first glyph keeps each; the first few repeats are noted by
// place ("in.bdf:12: code 65 appears twice; the first is kept"), the rest
// counted in one note.
struct Repeats {
  std::unordered_set<uint32_t> codes;
  std::set<std::u32string> characters;
  std::size_t count = 0;
  // True when the code (or character) was claimed before; then noted.
  bool Code(Font& font, const std::string& place, uint32_t code);
  // The same, with the place made only when there is a repeat to note.
  template <std::invocable Place>
  bool Code(Font& font, Place place, uint32_t code) {
    return !codes.insert(code).second && Code(font, place(), code);
  }
  bool Characters(Font& font, const std::string& place, const std::u32string& chars);
  // The count of the repeats not noted one by one.
  void Finish(Font& font, const std::string& file) const;
};

// The one cell that holds every glyph of a list in its place: width and
// height, and its lower-left corner from the origin. The cell spans at least
// the font's ascent and descent and every glyph's advance.
struct Cell {
  int width = 0;
  int height = 0;
  int left = 0;
  int bottom = 0;
  // The glyphs that pushed each side out beyond the font's own line (null
  // when the line itself reaches that far), to name in a message.
  const Glyph* widest = nullptr;
  const Glyph* tallest = nullptr;
};
Cell CellOf(const Font& font, const std::vector<const Glyph*>& glyphs);
std::vector<const Glyph*> AllGlyphs(const Font& font);
// The glyphs of a list of places (byte codes, PSF positions) that have one, in order.
std::vector<const Glyph*> Present(std::span<const Glyph* const> places);
// The glyph drawn into the cell at its place; pixels that fall outside it
// (there are none when the cell is CellOf the glyph's font) are dropped.
Bitmap InCell(const Glyph& g, const Cell& cell);

// The union of the glyphs' boxes (the BDF font bounding box): width,
// height and lower-left corner from the origin.
struct Bounds {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
};
Bounds BoundsOf(const Font& font);

// True when every glyph is the same full cell at the same place, moving the
// origin by its width: the glyph boxes then say nothing the cell does not.
bool IsCellFont(const Font& font);

// Makes a font read from cells: every glyph a width x height cell whose
// bottom row lies descent rows below the baseline.
void PlaceCells(Font& font, int width, int height, int descent);
// The descent of a cell font where its format does not tell: the rows below
// the lowest pixel of its "H" (or "X", "E"), else a quarter of the height.
int GuessDescent(const Font& font, int height);

// A name for a glyph in messages: its Unicode, its code, its name.
std::string GlyphLabel(const Glyph& g);
std::string UnicodeName(char32_t u);  // "U+00E6"

}  // namespace convert
