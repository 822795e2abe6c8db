// The font formats: one table with a row for each, naming it, telling it by
// the file name and giving its reader and writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/convert/encodings.h"
#include "tools/convert/errors.h"
#include "tools/convert/limits.h"
#include "tools/convert/model.h"

namespace convert {

// The choices of the command line that readers and writers follow.
struct Settings {
  Encoding encoding = Encoding::Auto;             // the input's, where it declares none (or instead of its own)
  std::optional<Encoding> outputEncoding;          // a byte-coded output's; else as --encoding, or auto
  std::optional<std::pair<int, int>> range;  // the codes of a .set or C output
  std::optional<std::pair<int, int>> cell;   // a sheet's cell, width and height
  bool grid = false;                         // a sheet's one-pixel separators
  std::optional<int> descent;                // the baseline of a cell font
  std::string output;                        // the output's name, for messages and names
  std::optional<int> size;                   // the pixel size to draw an outline font at, or a strike's
  std::string family;                        // the family name of a TrueType or OpenType output
  bool quiet = false;                        // no notes on standard error
};


enum class Format : uint8_t { Set, Bdf, Psf1, Psf2, Png, Yaff, CSource, Ttf, Otb, Freetype };

// A reader makes the font of a file's bytes; a writer the bytes of a font,
// with notes for standard error about what it changed or guessed.
using FontReader = Font (*)(const Source& src, const Settings& s);
using FontWriter = std::string (*)(const Font& font, const Settings& s, std::vector<std::string>& notes);

// One format: everything the tool knows about it is its row of the table.
struct FormatRow {
  Format format;
  // The names --from and --to take, which are also the file endings that
  // name the format, separated by spaces; the first is the one the usage
  // text shows first.
  std::string_view names;
  const char* title;  // in messages: "PSF 2", "C source"
  const char* about;  // the usage text's line
  FontReader read;    // null for a format that is only written
  FontWriter write;   // null for a format that is only read
  const char* ending;  // what --out-dir names the outputs with: "psf"; null for one only read
};

// Every format, in the order the usage text lists them.
const std::vector<FormatRow>& FormatTable();
const FormatRow& RowOf(Format f);
const char* FormatName(Format f);

// The format a --from or --to names, and the one a file name's ending
// names (".psf.gz" is PSF; whether it is packed is the file's own matter).
std::optional<Format> FormatByName(std::string_view name);
std::optional<Format> FormatOfPath(std::string_view path);
// The format that a file's bytes (unpacked) show by their start: a font's
// magic number, BDF's STARTFONT, a sound .set font header, yaff's rows of
// '.' and '@'; none when they show none (standard input without --from).
std::optional<Format> FormatOfContent(std::string_view bytes);
// True for a name that ends in ".gz": the output is packed with gzip.
bool IsGzipPath(std::string_view path);
// The name --out-dir gives the output of the input at path: its file name
// without its folder, without ".gz" and without its last ending, then "."
// and the format's ending ("fonts/Lat2-Terminus16.psf.gz" gives
// "Lat2-Terminus16.bdf" for BDF).
std::string OutputNameOf(std::string_view path, Format to);
// The names of the formats that can be read, or written, for messages:
// "set, bdf, psf, ...".
std::string FormatNames(bool readable);

// The font of a file's bytes by the format's reader, or a usage failure
// for a format that is only written.
Font ReadFormat(Format f, const Source& src, const Settings& s);
// The bytes of the font in the format, not packed, with the note of what
// the format cannot hold of what the font says about itself.
std::string WriteFormat(Format f, const Font& font, const Settings& s, std::vector<std::string>& notes);
void NoteWhatIsLeftOut(Format f, const Font& font, const Settings& s, std::vector<std::string>& notes);

Font ReadSet(const Source& src);
Font ReadBdf(const Source& src);
Font ReadPsf(const Source& src);
Font ReadPng(const Source& src, const Settings& s);
Font ReadYaff(const Source& src);

std::string WriteSet(const Font& font, const Settings& s, std::vector<std::string>& notes);
std::string WriteBdf(const Font& font, const Settings& s, std::vector<std::string>& notes);
std::string WritePsf1(const Font& font, const Settings& s, std::vector<std::string>& notes);
std::string WritePsf2(const Font& font, const Settings& s, std::vector<std::string>& notes);
std::string WritePng(const Font& font, const Settings& s, std::vector<std::string>& notes);
std::string WriteYaff(const Font& font, const Settings& s, std::vector<std::string>& notes);
std::string WriteCSource(const Font& font, const Settings& s, std::vector<std::string>& notes);

// What follows every reader: a cell font gets its baseline (--descent or a
// guess), and a font of byte codes gets its characters from the encoding.
void Complete(Font& font, const Settings& s);

// For a reader whose font declares a charset that no encoding here maps
// (declaredCharset): the glyphs keep their codes without characters, and
// one note and --info say so.
void NoteUnmappedCharset(Font& font, const std::string& file);

// The font with the glyphs whose codes lie in --range only, for an output
// other than a .set font or C source; refused when none does.
Font GlyphsInRange(const Font& font, const Settings& s);

// The encoding of the byte codes of a .set or C output: --out-encoding,
// else --encoding, or for auto the one the output's shape calls for.
Encoding OutputEncoding(const Font& font, const Settings& s);

// The cell that a cell format's writer puts every glyph in, refused when
// the glyphs would make it larger than maxWidth x maxHeight or the output
// larger than MaxOutputBytes.
Cell OutputCell(const Font& font, const std::vector<const Glyph*>& glyphs, const Settings& s,
                const char* format, int maxWidth, int maxHeight);

// For a writer of one cell for every glyph: a note when the glyphs' advances
// differ (a proportional font), which the cell makes one width.
void NoteOneWidth(const std::vector<const Glyph*>& glyphs, const Cell& cell, const Settings& s,
                  const char* format, std::vector<std::string>& notes);

// Refuses an output of more than MaxOutputBytes: a writer calls it with what
// the font will take at least, before it builds the output, and with the
// output's size when it is done.
void CheckOutputSize(const Settings& s, const char* format, uint64_t bytes);

// For a writer whose format records the baseline: a note when that of a
// cell font was guessed.
void NoteGuessedBaseline(const Font& font, const Settings& s, std::vector<std::string>& notes);

// A name for C identifiers and font names, from the output's file name.
std::string StemOf(std::string_view path);

}  // namespace convert
