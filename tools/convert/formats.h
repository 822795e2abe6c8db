// The font formats: which file is which, and a reader and a writer for each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/convert/encodings.h"
#include "tools/convert/errors.h"
#include "tools/convert/model.h"

namespace convert {

enum class Format : uint8_t { Set, Bdf, Psf1, Psf2, Png, Yaff, CSource };

// The format a --from or --to names, and the one a file name's extension
// names (".psf.gz" is PSF; whether it is packed is the file's own matter).
std::optional<Format> FormatByName(std::string_view name);
std::optional<Format> FormatOfPath(std::string_view path);
const char* FormatName(Format f);
bool CanRead(Format f);
// True for a name that ends in ".gz": the output is packed with gzip.
bool IsGzipPath(std::string_view path);

// The choices of the command line that readers and writers follow.
struct Settings {
  Encoding encoding = Encoding::Cp865;
  std::optional<std::pair<int, int>> range;  // the codes of a .set or C output
  std::optional<std::pair<int, int>> cell;   // a sheet's cell, width and height
  bool grid = false;                         // a sheet's one-pixel separators
  std::optional<int> descent;                // the baseline of a cell font
  std::string output;                        // the output's name, for messages and names
};

// The most bytes any output may take: a font that would make more is refused
// before anything is built.
constexpr std::size_t MaxOutputBytes = std::size_t{64} << 20;

Font ReadSet(const Source& src);
Font ReadBdf(const Source& src);
Font ReadPsf(const Source& src);
Font ReadPng(const Source& src, const Settings& s);
Font ReadYaff(const Source& src);

std::string WriteSet(const Font& font, const Settings& s, std::vector<std::string>& notes);
std::string WriteBdf(const Font& font, const Settings& s);
std::string WritePsf(const Font& font, const Settings& s, int version);
std::string WritePng(const Font& font, const Settings& s);
std::string WriteYaff(const Font& font, const Settings& s);
std::string WriteCSource(const Font& font, const Settings& s, std::vector<std::string>& notes);

// What follows every reader: a cell font gets its baseline (--descent or a
// guess), and a font of byte codes gets its characters from the encoding.
void Complete(Font& font, const Settings& s);

// The cell that a cell format's writer puts every glyph in, refused when
// the glyphs would make it larger than maxWidth x maxHeight or the output
// larger than MaxOutputBytes.
Cell OutputCell(const Font& font, const std::vector<const Glyph*>& glyphs, const Settings& s,
                const char* format, int maxWidth, int maxHeight);

// A name for C identifiers and font names, from the output's file name.
std::string StemOf(std::string_view path);

}  // namespace convert
