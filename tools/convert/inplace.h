// Rewriting a font file's glyphs where they stand: the bytes of the file as
// it was read, with the pixels of some glyphs replaced and every other byte
// (the header, the properties, comments, the other glyphs, a Unicode table)
// as it was. tegn saves the fonts it opens this way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/convert/formats.h"
#include "tools/convert/model.h"

namespace convert {

// A glyph as the editor left it: the font's glyph it was drawn from and its
// pixels drawn in the cell that the editor showed it in.
struct GlyphEdit {
  const Glyph* glyph = nullptr;  // a glyph of the font
  Bitmap pixels;                 // cell.width x cell.height
};

// A glyph drawn at a code the font has none for.
struct GlyphAdd {
  uint32_t code = 0;
  Bitmap pixels;  // cell.width x cell.height
};

// True for the formats whose glyphs are rewritten in place: .set, BDF, PSF
// and yaff.
bool RewritesInPlace(Format f);

// The bytes of src (not packed), which read as format f gave font, with each
// edited glyph's pixels in place of its own, and the added glyphs after the
// last (BDF and yaff; CHARS counts them). A BDF glyph whose pixels leave its
// box gets a box that holds them; a yaff glyph's pixels must stay in its rows.
// The result is read back and compared with the font and the edits before it
// is returned. Fails (ExitData) naming the glyph that cannot be rewritten.
std::string RewriteGlyphs(Format f, const Source& src, const Font& font, const Cell& cell,
                          const std::vector<GlyphEdit>& edits, const std::vector<GlyphAdd>& added,
                          const Settings& s);

}  // namespace convert
