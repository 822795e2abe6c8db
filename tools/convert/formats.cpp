/*
 * Routes a conversion through one table that ties a format's names to its reader and writer, and
 * holds the steps these share. The format is found from a name, a path's ending or the content,
 * and ReadFormat and WriteFormat call through its row. Complete belongs between the two: it
 * settles the baseline and the characters of byte codes that later steps use. The output helpers
 * then pick an encoding, size the cell and refuse what is too large, while changes and guesses are
 * gathered as notes.
 */
#include "tools/convert/formats.h"

#include <algorithm>

#include "graf/fontheader.h"
#include "tools/convert/byteview.h"
#include "tools/convert/freetype/freetype.h"
#include "tools/convert/properties.h"
#include "tools/convert/sfnt/sfnt.h"
#include "tools/convert/textlines.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

// These wrappers drop the settings that their readers do not take, so that the functions fit the
// table's FontReader type.
Font ReadSetFile(const Source& src, const Settings&) { return ReadSet(src); }
Font ReadBdfFile(const Source& src, const Settings&) { return ReadBdf(src); }
Font ReadPsfFile(const Source& src, const Settings&) { return ReadPsf(src); }
Font ReadYaffFile(const Source& src, const Settings&) { return ReadYaff(src); }

// Whether every glyph of the list spans the same pixels across (or up and
// down): then the font's shape, not one glyph, makes the cell.
bool Uniform(const std::vector<const Glyph*>& glyphs, bool across) {
  // all_of is true for an empty list without calling the lambda, so front() is reached only when
  // there is a glyph.
  return std::all_of(glyphs.begin(), glyphs.end(), [&](const Glyph* g) {
    const Glyph* f = glyphs.front();
    return across ? g->xoff == f->xoff && g->bitmap.width == f->bitmap.width && g->advance == f->advance
                  : g->yoff == f->yoff && g->bitmap.height == f->bitmap.height;
  });
}

// Names the glyph to blame for a cell that is too large. The text is empty when no glyph is given
// or when all have the same extent, since no single one is then the cause.
std::string Reach(const Glyph* g, const std::vector<const Glyph*>& glyphs, bool across) {
  if (!g || Uniform(glyphs, across)) return "";
  const int from = across ? g->xoff : g->yoff;
  // Across, the advance counts too, as it can end beyond the pixels: xoff 1, width 5 and advance 8
  // give "from 1 to 8", not 6.
  const int to = across ? std::max(from + g->bitmap.width, g->advance) : from + g->bitmap.height;
  return " (glyph " + GlyphLabel(*g) + " reaches from " + Num(from) + " to " + Num(to) +
         (across ? " across the origin)" : " around the baseline)");
}

// The names of a row, one at a time.
template <typename Visit>
void ForEachName(const FormatRow& row, Visit visit) {
  std::string_view names = row.names;
  while (!names.empty()) {
    const std::size_t space = names.find(' ');
    visit(names.substr(0, space));
    // The last name has no space after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (space == std::string_view::npos) break;
    names.remove_prefix(space + 1);
  }
}

}  // namespace

const std::vector<FormatRow>& FormatTable() {
  // Built on the first call and kept for the whole run, so references to rows stay valid and
  // FormatNames can tell rows apart by address.
  static const std::vector<FormatRow> table = {
      {Format::Set, "set", ".set", "the editor's fonts", ReadSetFile, WriteSet, "set"},
      {Format::Bdf, "bdf", "BDF", "BDF 2.1 (X11, most font editors)", ReadBdfFile, WriteBdf, "bdf"},
      {Format::Psf2, "psf psf2 psfu", "PSF 2", "PSF 1 or 2 to read, PSF 2 to write (the Linux console)",
       ReadPsfFile, WritePsf2, "psf"},
      {Format::Psf1, "psf1", "PSF 1", "PSF 1 (the Linux console, 8 pixels wide)", ReadPsfFile, WritePsf1, "psf"},
      {Format::Png, "png", "PNG sheet", "PNG sheets, 16 glyphs a row (--cell WxH for sheets made elsewhere)",
       ReadPng, WritePng, "png"},
      {Format::Yaff, "yaff", "yaff", "yaff (glyphs drawn with . and @)", ReadYaffFile, WriteYaff, "yaff"},
      {Format::CSource, "h c", "C source", "C source, one byte array", nullptr, WriteCSource, "h"},
      {Format::Ttf, "ttf", "TrueType", "TrueType: outlines of the pixels and a bitmap strike", ReadFreetypeFile,
       WriteTtfFile, "ttf"},
      {Format::Otb, "otb", "OpenType bitmap", "OpenType bitmap (GTK, Pango, fontconfig terminals)",
       ReadFreetypeFile, WriteOtbFile, "otb"},
      {Format::Freetype, "otf ttc pcf fon fnt pfb pfa woff woff2 freetype", "FreeType font",
       "any other font FreeType opens (--size N pixels)", ReadFreetypeFile, nullptr, nullptr},
  };
  return table;
}

const FormatRow& RowOf(Format f) {
  for (const FormatRow& row : FormatTable()) {
    if (row.format == f) return row;
  }
  return FormatTable().front();  // every format has its row
}

const char* FormatName(Format f) { return RowOf(f).title; }

// Only the given name is lowered, so the names in the table must be lower case. The visit cannot
// be stopped early; the test of found makes the first match win.
std::optional<Format> FormatByName(std::string_view name) {
  const std::string lower = Lower(name);
  std::optional<Format> found;
  for (const FormatRow& row : FormatTable()) {
    ForEachName(row, [&](std::string_view n) {
      if (!found && n == lower) found = row.format;
    });
  }
  return found;
}

std::string FormatNames(bool readable) {
  std::string out;
  for (const FormatRow& row : FormatTable()) {
    if (readable ? !row.read : !row.write) continue;
    // A reader shared by several rows is named once.
    bool named = false;
    // Only the rows before this one are compared, so the first row of a shared reader gives the
    // name. The readable list is "set, bdf, psf, png, yaff, ttf": psf1 falls to psf, and otb and
    // otf to ttf. Writers are not merged, so psf1 is listed among them.
    for (const FormatRow& other : FormatTable()) {
      if (&other == &row) break;
      if (readable && other.read == row.read) named = true;
    }
    if (named) continue;
    std::string_view first = row.names.substr(0, row.names.find(' '));
    if (!out.empty()) out += ", ";
    out += first;
  }
  return out;
}

bool IsGzipPath(std::string_view path) { return EndsWith(Lower(path), ".gz"); }

std::string OutputNameOf(std::string_view path, Format to) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the comparison uses lower case; name remains a view of the path, so the output keeps the
  // input's capitals.
  if (EndsWith(Lower(name), ".gz")) name.remove_suffix(3);
  const std::size_t dot = name.find_last_of('.');
  // A dot in first place belongs to the name: ".psf" is not cut and becomes ".psf.bdf" for BDF.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  // Only a format that is written has an ending; the name of its input then stays.
  const char* ending = RowOf(to).ending;
  return ending ? std::string(name) + "." + ending : std::string(name);
}

std::optional<Format> FormatOfPath(std::string_view path) {
  std::string lower = Lower(path);
  if (EndsWith(lower, ".gz")) lower.resize(lower.size() - 3);
  const std::size_t slash = lower.find_last_of('/');
  const std::size_t dot = lower.find_last_of('.');
  // A last dot before the last slash is part of a folder's name, so "fonts.d/readme" has no
  // ending.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return FormatByName(std::string_view(lower).substr(dot + 1));
}

// The tests run from the most to the least specific: magic numbers, then a .set header that must
// pass its check, then a search of the text for a yaff row.
std::optional<Format> FormatOfContent(std::string_view bytes) {
  // substr stops at the end of the data, so input shorter than the magic compares unequal instead
  // of being read too far.
  const auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
  if (starts("STARTFONT")) return Format::Bdf;
  // Psf2 answers for both PSF magics, because the rows of both versions share ReadPsfFile.
  if (starts(std::string_view("\x36\x04", 2)) || starts("\x72\xB5\x4A\x86")) return Format::Psf2;
  if (starts("\x89PNG\r\n\x1A\n")) return Format::Png;
  // The length is given because a plain literal would end at its leading zero byte, and an empty
  // magic matches everything. "\x01" stands apart from "fcp" because f and c would otherwise be
  // read as hex digits of the escape.
  if (starts(std::string_view("\x00\x01\x00\x00", 4)) || starts("true") || starts("OTTO") || starts("ttcf") ||
      starts("wOFF") || starts("wOF2") || starts("\x01" "fcp") || starts("MZ") || starts("%!")) {
    return Format::Freetype;
  }
  if (bytes.size() >= graf::FontHeaderSize) {
    const graf::FontHeader h = graf::DecodeFontHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
    // The data must hold the whole font and may run on for at most 127 bytes: a header size of
    // 4096 accepts 4096 to 4223 bytes.
    if (graf::CheckFont(h) == graf::FontProblem::None && bytes.size() >= h.size && bytes.size() < h.size + 128u) {
      return Format::Set;
    }
  }
  // yaff: text whose glyphs are rows of '.' and '@' under their labels.
  if (bytes.find('\0') == std::string_view::npos) {
    // One row of only '.' and '@' is enough. A last line without a newline ends at the data's end,
    // and at then moves past it and ends the loop.
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t end = bytes.find('\n', at);
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = Trim(bytes.substr(at, end - at));
      if (!line.empty() && line.find_first_not_of(".@") == std::string_view::npos) return Format::Yaff;
      at = end + 1;
    }
  }
  return std::nullopt;
}

Font ReadFormat(Format f, const Source& src, const Settings& s) {
  const FormatRow& row = RowOf(f);
  if (!row.read) Fail(ExitUsage, std::string(row.title) + " can be written but not read (see --help)");
  return row.read(src, s);
}

std::string WriteFormat(Format f, const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const FormatRow& row = RowOf(f);
  if (!row.write) Fail(ExitUsage, std::string(row.title) + " can be read but not written (see --help)");
  std::string bytes = row.write(font, s, notes);
  // Runs after the writer, so these notes follow the writer's own and none is added when the
  // writer fails.
  NoteWhatIsLeftOut(f, font, s, notes);
  return bytes;
}

void NoteWhatIsLeftOut(Format f, const Font& font, const Settings& s, std::vector<std::string>& notes) {
  switch (f) {
    case Format::Bdf:
      NoteLeftOut(font, s.output, "BDF", Keeps::All, {}, false, notes);
      return;
    case Format::Yaff:
      return;  // keeps everything
    case Format::CSource:
      NoteLeftOut(font, s.output, FormatName(f), Keeps::Some, {"COPYRIGHT", "NOTICE"}, false, notes);
      return;
    case Format::Ttf:
    case Format::Otb:
      NoteLeftOut(font, s.output, FormatName(f), Keeps::Some, sfnt::KeptProperties(), false, notes);
      return;
    default:
      NoteLeftOut(font, s.output, FormatName(f), Keeps::None, {}, false, notes);
      return;
  }
}

void CheckOutputSize(const Settings& s, const char* format, uint64_t bytes) {
  if (bytes > MaxOutputBytes) {
    FailFont(s.output, std::string(format) + " of the font would take " + Num(bytes) + " bytes, more than " +
                           OutputLimitText());
  }
}

void NoteGuessedBaseline(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  if (!font.baselineGuessed) return;
  notes.push_back(s.output + ": the baseline lies " + Num(font.descent) + (font.descent == 1 ? " row" : " rows") +
                  " above the bottom of the cell, a guess; --descent N sets it");
}

void Complete(Font& font, const Settings& s) {
  if (font.baselineGuessed && !font.glyphs.empty()) {
    // The first glyph's size is taken for the whole font, so a reader that sets baselineGuessed
    // must give cells of one size.
    const int width = font.glyphs.front().bitmap.width;
    const int height = font.glyphs.front().bitmap.height;
    // A descent equal to the height is allowed: 16 in a cell of 16 rows puts the baseline at the
    // top.
    if (s.descent && *s.descent > height) {
      Fail(ExitUsage, "--descent " + Num(*s.descent) + " is more than the glyphs' height " + Num(height));
    }
    PlaceCells(font, width, height, s.descent ? *s.descent : GuessDescent(font, height));
    // Stays set only when the descent was a guess, which is what NoteGuessedBaseline tests.
    font.baselineGuessed = !s.descent;
  }
  if (font.charsetCodes && s.encoding != Encoding::Auto) {
    // --encoding names the mapping of the codes instead of the charset the
    // font declares.
    for (Glyph& g : font.glyphs) {
      // Cleared before the mapping, so a code that the chosen encoding lacks does not keep its
      // character from the declared charset.
      g.unicode.clear();
      if (!g.code) continue;
      if (auto u = CharacterOf(s.encoding, *g.code)) g.unicode.emplace_back(1, *u);
    }
    font.charsetCodes = false;
    // Worked out anew: a single glyph without a code, or with one above 255, makes this false.
    font.byteCoded = std::all_of(font.glyphs.begin(), font.glyphs.end(),
                                 [](const Glyph& g) { return g.code && *g.code <= 255; });
    font.encoding = s.encoding == Encoding::None ? std::nullopt : std::optional<Encoding>(s.encoding);
    font.charset = EncodingTitle(s.encoding) + " (by --encoding; the font says " + font.declaredCharset + ")";
    // The codes have had their mapping; the step for byte codes below must not run on them as
    // well.
    return;
  }
  if (font.byteCoded && s.encoding != Encoding::None && !CarriesUnicode(font)) {
    Encoding e = s.encoding;
    if (e == Encoding::Auto) {
      // The font's shape says which it is: the system font's is the
      // machine's code page, any other the loadable fonts' mapping.
      uint32_t first = 255, last = 0;
      for (const Glyph& g : font.glyphs) {
        if (!g.code) continue;
        first = std::min(first, *g.code);
        last = std::max(last, *g.code);
      }
      const Bitmap& b = font.glyphs.front().bitmap;
      e = AutoEncoding(b.width, b.height, static_cast<int>(first), static_cast<int>(last));
    }
    for (Glyph& g : font.glyphs) {
      // The cast to a byte below would turn code 256 into 0 and give the glyph a wrong character.
      if (!g.code || *g.code > 255) continue;
      if (auto u = ToUnicode(e, static_cast<uint8_t>(*g.code))) {
        g.unicode.push_back(std::u32string(1, *u));
      }
    }
    font.encoding = e;
    // A description that the reader has already set is kept.
    if (font.charset.empty()) font.charset = EncodingTitle(e);
  }
}

// Works on a copy, so the caller's font keeps its glyphs; without a range the copy is complete.
// Both ends are included: 32-126 keeps code 126 and drops 127. Glyphs without a code are dropped
// too.
Font GlyphsInRange(const Font& font, const Settings& s) {
  Font part = font;
  if (!s.range) return part;
  const auto low = s.range->first;
  const auto high = s.range->second;
  std::erase_if(part.glyphs, [&](const Glyph& g) {
    return !g.code || *g.code < static_cast<uint32_t>(low) || *g.code > static_cast<uint32_t>(high);
  });
  if (part.glyphs.empty()) {
    FailFont(s.output, "no glyph has a code in the range " + Num(low) + "-" + Num(high));
  }
  return part;
}

void NoteUnmappedCharset(Font& font, const std::string& file) {
  // The caller must have set declaredCharset by now, as both texts are built from it. Any charset
  // text set earlier is replaced.
  font.charset = font.declaredCharset + " (a charset tegn-convert does not map: codes without characters)";
  font.notes.push_back(file + ": the charset " + font.declaredCharset +
                       " is not one tegn-convert maps to Unicode; the glyphs keep their codes without "
                       "characters (--encoding NAME gives them a mapping)");
}

Encoding OutputEncoding(const Font& font, const Settings& s) {
  // An explicit --out-encoding auto counts as given: it overrides --encoding, skips the declared
  // charset below and lets the shape decide.
  const Encoding given = s.outputEncoding.value_or(s.encoding);
  if (given != Encoding::Auto) return given;
  // A font of a charset of bytes keeps its codes, unless auto is asked for.
  if (!s.outputEncoding && font.charsetCodes && font.encoding && IsByteEncoding(*font.encoding)) {
    return *font.encoding;
  }
  // The system font's shape is the machine's code page; any other .set
  // font is a loadable one.
  const ByteView view = ViewAsBytes(font, Encoding::Cp865, s.range);
  const std::vector<const Glyph*> chosen = Present(view.glyphs);
  // Without glyphs there is no cell to measure.
  if (chosen.empty()) return Encoding::Loadable;
  const Cell c = CellOf(font, chosen);
  return AutoEncoding(c.width, c.height, view.first, view.last);
}

Cell OutputCell(const Font& font, const std::vector<const Glyph*>& glyphs, const Settings& s,
                const char* format, int maxWidth, int maxHeight) {
  const Cell c = CellOf(font, glyphs);
  if (c.width > maxWidth || c.height > maxHeight) {
    std::string culprit;
    // Each side that is over its limit adds its own glyph, so the message can name two.
    if (c.width > maxWidth) culprit += Reach(c.widest, glyphs, true);
    if (c.height > maxHeight) culprit += Reach(c.tallest, glyphs, false);
    FailFont(s.output, "the glyphs need a cell of " + Num(c.width) + " x " + Num(c.height) + " pixels" +
                           culprit + "; " + format + " holds at most " + Num(maxWidth) + " x " +
                           Num(maxHeight));
  }
  if (c.width <= 0 || c.height <= 0) {
    FailFont(s.output, "the glyphs make a cell of " + Num(c.width) + " x " + Num(c.height) +
                           " pixels: they have no pixels, advance, ascent or descent to size it by");
  }
  // Widened to size_t before multiplying, so that the product is not formed in int. With rows of
  // one byte, 256 glyphs 16 rows high take 256 x 1 x 16 = 4096 bytes.
  const std::size_t bytes =
      glyphs.size() * static_cast<std::size_t>(RowBytes(c.width)) * static_cast<std::size_t>(c.height);
  if (bytes > MaxOutputBytes) {
    FailFont(s.output, Num(glyphs.size()) + " glyphs of " + Num(c.width) + " x " + Num(c.height) +
                           " pixels would take " + Num(bytes) + " bytes, more than " + OutputLimitText());
  }
  return c;
}

void NoteOneWidth(const std::vector<const Glyph*>& glyphs, const Cell& cell, const Settings& s,
                  const char* format, std::vector<std::string>& notes) {
  if (glyphs.empty()) return;
  // On an empty list both results would be the end iterator, which must not be dereferenced; hence
  // the return above.
  const auto [narrowest, widest] = std::minmax_element(
      glyphs.begin(), glyphs.end(), [](const Glyph* a, const Glyph* b) { return a->advance < b->advance; });
  // Equal extremes mean that all advances are equal, and the cell changes no spacing worth a note.
  if ((*narrowest)->advance == (*widest)->advance) return;
  notes.push_back(s.output + ": the glyphs' advances of " + Num((*narrowest)->advance) + " to " +
                  Num((*widest)->advance) + " pixels are made one width, " + Num(cell.width) + " pixels: " + format +
                  " has one width for every glyph");
}

std::string StemOf(std::string_view path) {
  std::string name(path);
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // Takes off known endings one by one and stops at the first unknown one: "Lat2-1.5.psf.gz" loses
  // "gz", then "psf", and stays "Lat2-1.5" because "5" names no format. OutputNameOf instead cuts
  // one ending, whatever it is.
  for (;;) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) break;
    const std::string ext = Lower(std::string_view(name).substr(dot + 1));
    if (ext != "gz" && !FormatByName(ext)) break;
    name.resize(dot);
  }
  // A path that ends in a slash leaves no name, and the result must not be empty.
  return name.empty() ? "font" : name;
}

}  // namespace convert
