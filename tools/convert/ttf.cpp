// The two sfnt fonts tegn-convert writes. A .ttf has the pixels as outlines
// for every size and program, and the same glyphs as a strike at the font's
// own size, which rasterisers that prefer bitmaps take there. A .otb is the
// strike alone, as the X11 OpenType bitmap fonts are: a 'glyf' of no bytes
// (FreeType takes a table of length 0 as absent, so the font is a bitmap
// font at one size) and a 'loca' of empty glyphs.
#include "tools/convert/sfnt.h"

namespace convert {

namespace {

// The control value program: dropout control at every size (smart, without
// stubs), which keeps thin strokes when the font is drawn below its own
// size; at its size and multiples no span falls between pixel centres, so
// it changes nothing there. A font with no instructions at all would be
// auto-hinted by FreeType, which moves the grid-exact points.
constexpr unsigned char Prep[] = {
    0xB8, 0x01, 0xFF,  // PUSHW[0] 511: every size, rotated too
    0x85,              // SCANCTRL
    0xB0, 0x05,        // PUSHB[0] 5
    0x8D,              // SCANTYPE
};

}  // namespace

std::string WriteTtf(const Font& font, const SfntOptions& o, std::vector<std::string>& notes) {
  const sfnt::Layout l = sfnt::LayoutOf(font, o, notes);
  const sfnt::Outlines outlines = sfnt::OutlinesOf(l);
  std::vector<sfnt::Table> tables = sfnt::CommonTables(l, outlines);
  tables.push_back({"glyf", outlines.glyf});
  tables.push_back({"loca", outlines.loca});
  tables.push_back({"prep", std::string(reinterpret_cast<const char*>(Prep), sizeof Prep)});
  const sfnt::Strike strike = sfnt::StrikeOf(l);
  if (strike.problem.empty()) {
    tables.push_back({"EBLC", strike.eblc});
    tables.push_back({"EBDT", strike.ebdt});
  } else {
    notes.push_back(o.output + ": no bitmap strike, only outlines: " + strike.problem);
  }
  return sfnt::Assemble(std::move(tables));
}

std::string WriteOtb(const Font& font, const SfntOptions& o, std::vector<std::string>& notes) {
  const sfnt::Layout l = sfnt::LayoutOf(font, o, notes);
  const sfnt::Outlines none = sfnt::NoOutlines(l);
  const sfnt::Strike strike = sfnt::StrikeOf(l);
  if (!strike.problem.empty()) FailFont(o.output, strike.problem);
  std::vector<sfnt::Table> tables = sfnt::CommonTables(l, none);
  tables.push_back({"glyf", ""});
  tables.push_back({"loca", none.loca});
  tables.push_back({"EBLC", strike.eblc});
  tables.push_back({"EBDT", strike.ebdt});
  return sfnt::Assemble(std::move(tables));
}

std::string WriteTtfFile(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  NoteGuessedBaseline(font, s, notes);
  return WriteTtf(font, SfntOptions{s.family, s.output}, notes);
}

std::string WriteOtbFile(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  NoteGuessedBaseline(font, s, notes);
  return WriteOtb(font, SfntOptions{s.family, s.output}, notes);
}

}  // namespace convert
