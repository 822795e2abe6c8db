// TrueType and OpenType bitmap fonts (the sfnt container): the writers of
// .ttf (outlines of the pixels plus a bitmap strike) and .otb (the strike
// alone) and the pieces they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/convert/errors.h"
#include "tools/convert/formats.h"
#include "tools/convert/model.h"

namespace convert {

struct SfntOptions {
  std::string family;  // the family name; empty: the output's file name
  std::string output;  // the output's name, for messages
};

// A TrueType font: every glyph's set pixels as squares merged into contours,
// scaled so that one pixel is a whole number of font units and the font's
// pixel size is a whole em, and the same glyphs as an embedded bitmap strike
// at that size.
std::string WriteTtf(const Font& font, const SfntOptions& o, std::vector<std::string>& notes);
// An OpenType bitmap-only font: the strike alone, with an empty 'glyf'.
std::string WriteOtb(const Font& font, const SfntOptions& o, std::vector<std::string>& notes);

// The rows of the format table: --name or the output's name as the family.
std::string WriteTtfFile(const Font& font, const Settings& s, std::vector<std::string>& notes);
std::string WriteOtbFile(const Font& font, const Settings& s, std::vector<std::string>& notes);

namespace sfnt {

// Big-endian values appended to a table.
void U8(std::string& t, uint32_t v);
void U16(std::string& t, uint32_t v);
void I16(std::string& t, int v);
void U32(std::string& t, uint32_t v);
void I8(std::string& t, int v);
void PutU32(std::string& t, std::size_t at, uint32_t v);

struct Table {
  std::string tag;  // four characters
  std::string bytes;
};

// The font file: the table directory (tables in tag order, each starting on
// four bytes), every table's checksum, and head's checkSumAdjustment.
std::string Assemble(std::vector<Table> tables);
uint32_t Checksum(std::string_view bytes);

// What the name, OS/2, head and post tables say of the font, from its
// properties (sfntnames.cpp).
struct Naming {
  std::string family;         // name 1: the family and any style words but bold
  std::string subfamily;      // name 2: Regular, Bold, Italic or Bold Italic
  std::string typoFamily;     // name 16, where 1 and 2 do not say the whole style
  std::string typoSubfamily;  // name 17: the whole style
  std::string full;           // name 4
  std::string postscript;     // name 6
  std::string copyright;      // name 0
  std::string licence;        // name 13
  std::string trademark;      // name 7: a notice that is no licence
  uint16_t weight = 400;      // OS/2 usWeightClass
  uint16_t width = 5;         // OS/2 usWidthClass
  bool bold = false;
  bool italic = false;
  bool oblique = false;
  std::optional<bool> fixedPitch;  // what SPACING says
};
// The family is --name's, else FAMILY_NAME, else the output's file name; a
// given --name also makes the full name. A name longer than the table can
// hold beside the others is cut, with a note.
Naming NamingOf(const Font& font, const std::string& familyOption, const std::string& output,
                std::vector<std::string>& notes);
// The BDF properties that the tables hold.
const std::vector<std::string_view>& KeptProperties();

// The font as the sfnt tables see it. Glyph 0 is .notdef (blank); glyph
// i + 1 is the font's glyph i.
struct Layout {
  const Font* font = nullptr;
  std::string output;  // for messages
  int ppem = 0;  // the pixel size: ascent + descent
  int unit = 0;  // font units per pixel
  std::vector<const Glyph*> glyphs;
  std::vector<std::string> names;                         // PostScript glyph names
  std::vector<std::pair<char32_t, uint16_t>> characters;  // the cmap, by character
  bool format4 = true;  // the cmap's first plane fits a format 4 subtable
  int notdefAdvance = 0;                                  // pixels
  std::string family;
  std::string psName;
  Naming naming;
  // The union of every glyph's pixel box, in pixels from the origin.
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

Layout LayoutOf(const Font& font, const SfntOptions& o, std::vector<std::string>& notes);
int Advance(const Layout& l, std::size_t glyph);  // pixels

// A glyph's extent in font units, as 'glyf' and 'hmtx' state it.
struct Extent {
  bool empty = true;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The most one glyph's outline may have. FreeType, which draws TrueType for
// most programs, takes fewer than 4095 contours in a glyph and reads their
// last points as signed 16-bit numbers, with four points of its own added.
constexpr std::size_t MaxOutlineContours = 4094;
constexpr std::size_t MaxOutlinePoints = 32763;

// The size of the outline that TracePixels walks, counted from the pixels
// alone: a point at a grid corner where one or three of the four pixels
// around it are set, two where two set pixels meet only there; and the
// fewest contours it can have.
struct OutlineSize {
  std::size_t points = 0;
  std::size_t leastContours = 0;
};
OutlineSize SizeOfOutline(const Bitmap& b);
// The fewest bytes a glyph record of that size takes, and the most one of
// that many points takes.
std::size_t LeastRecordBytes(const OutlineSize& size);
std::size_t MostRecordBytes(std::size_t points);
// The most points the outline of a bitmap of its size can have.
std::size_t MostPoints(const Bitmap& b);
// "the 4094 contours and 32763 points a TrueType glyph may have"
std::string OutlineLimitText();

// 'glyf' and 'loca' of the pixels' outlines, and each glyph's extent;
// maxPoints and maxContours for 'maxp'. A glyph whose outline has more than
// an outline may have is left empty and listed in strikeOnly.
struct Outlines {
  std::string glyf;
  std::string loca;
  std::vector<Extent> extents;
  int maxPoints = 0;
  int maxContours = 0;
  std::vector<std::size_t> strikeOnly;
};
// What OutlinesOf is to make: the glyphs to trace (false: left to the
// strike already), whether the font has a strike to leave a glyph to (else
// a glyph beyond the limits is refused, with strikeProblem as the reason),
// and the most bytes 'glyf' may take before the output passes its cap.
struct OutlinePlan {
  std::vector<bool> traced;
  std::string strikeProblem;
  std::size_t mostGlyfBytes = 0;
  std::size_t reserveGlyfBytes = 0;  // room made at the start, so that 'glyf' is not moved as it grows
};
Outlines OutlinesOf(const Layout& l, const OutlinePlan& plan);
// The same tables for a font of bitmaps alone: no outline, every glyph empty.
Outlines NoOutlines(const Layout& l);

// The tables that both writers carry: head, hhea, hmtx, maxp, OS/2, name,
// post and cmap.
std::vector<Table> CommonTables(const Layout& l, const Outlines& o);

// The contours of a glyph's pixels: their corners in pixels from the
// bitmap's top-left corner (x right, y down), the set pixels on the
// right-hand side, one contour after another.
struct Contours {
  std::vector<std::pair<int, int>> points;
  std::vector<std::size_t> ends;  // one past each contour's last point
  std::vector<uint8_t> grid, edges, left;  // room for the walk, kept from glyph to glyph
};
void TracePixels(const Bitmap& b, Contours& out);

// 'EBLC' and 'EBDT' of one strike at the font's pixel size; empty with a
// reason when a glyph does not fit the strike's byte-sized metrics.
struct Strike {
  std::string eblc;
  std::string ebdt;
  std::string problem;
};
Strike StrikeOf(const Layout& l);
// Why the font can have no strike, or "" when it can.
std::string StrikeProblem(const Layout& l);
// The bytes of the strike's two tables, from the glyphs' sizes.
uint64_t StrikeBytes(const Layout& l);

// The fewest bytes the tables that grow with the glyphs take besides 'glyf'
// and the strike: 'hmtx', 'loca' and the glyph names of 'post'.
uint64_t LeastGlyphTableBytes(const Layout& l);
// Refuses the output when even the least it would take is more than an
// output may take: "FILE: TrueType of the font would take at least N bytes".
void CheckLeastOutput(const Layout& l, const char* format, uint64_t least);

}  // namespace sfnt

}  // namespace convert
