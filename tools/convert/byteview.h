// A font seen as a .set font sees it: at most one glyph for each byte code,
// the codes first to last.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "tools/convert/encodings.h"
#include "tools/convert/formats.h"
#include "tools/convert/model.h"

namespace convert {

struct ByteView {
  int first = 0;
  int last = -1;  // below first when no glyph has a byte code
  std::array<const Glyph*, 256> glyphs{};
  std::size_t skipped = 0;  // glyphs of the font left out
};

// Where a font carries Unicode, the byte of a glyph is the code its
// characters have in the encoding (a glyph of several characters may fill
// several bytes); a glyph without characters keeps its own code where the
// encoding has no character for that byte. A font without Unicode, or any
// font with the encoding none, keeps its glyphs' own codes. The first glyph
// to claim a byte keeps it. Blank glyphs without characters (a console
// font's unused places) are not counted as skipped.
ByteView ViewAsBytes(const Font& font, Encoding e, std::optional<std::pair<int, int>> range);

// What a writer of byte codes (.set, C source) puts out: the font seen as
// bytes in the output's encoding (OutputEncoding) within --range, and the
// glyphs that have a place there (none when no glyph has a byte code). A
// range beyond the byte codes is refused, naming them as `codes` says ("a
// .set font's codes").
struct ByteGlyphs {
  Encoding encoding = Encoding::Auto;
  ByteView view;
  std::vector<const Glyph*> placed;
};
ByteGlyphs ByteGlyphsOf(const Font& font, const Settings& s, const char* codes);

}  // namespace convert
