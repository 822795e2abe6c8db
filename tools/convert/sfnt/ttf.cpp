// The two sfnt fonts tegn-convert writes. A .ttf has the pixels as outlines
// for every size and program, and the same glyphs as a strike at the font's
// own size, which rasterisers that prefer bitmaps take there. A .otb is the
// strike alone, as the X11 OpenType bitmap fonts are: a 'glyf' of no bytes
// (FreeType takes a table of length 0 as absent, so the font is a bitmap
// font at one size) and a 'loca' of empty glyphs.
#include <algorithm>

#include "tools/convert/limits.h"
#include "tools/convert/sfnt/sfnt.h"
#include "tools/convert/words.h"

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

// The whole file against the output cap, for what the least did not count.
void CheckOutput(const sfnt::Layout& l, const char* format, std::size_t bytes) {
  if (bytes > MaxOutputBytes) {
    FailFont(l.output, std::string(format) + " of the font would take " + Num(bytes) + " bytes, more than " +
                           OutputLimitText());
  }
}

// Before any glyph is traced: which glyphs have more outline than an
// outline may have (left to the strike, or the font refused when it can
// have none), and whether the least the font would take passes the output
// cap, so that a font too large for one ends before the work. The pixels
// are counted only where the most their size allows would pass a limit.
sfnt::OutlinePlan PlanOutlines(const sfnt::Layout& l) {
  sfnt::OutlinePlan plan;
  plan.strikeProblem = sfnt::StrikeProblem(l);
  plan.traced.assign(l.glyphs.size(), true);
  const uint64_t others = sfnt::LeastGlyphTableBytes(l) + (plan.strikeProblem.empty() ? sfnt::StrikeBytes(l) : 0);
  uint64_t most = 0;
  for (const Glyph* g : l.glyphs) {
    if (g) most += sfnt::MostRecordBytes(sfnt::MostPoints(g->bitmap));
  }
  const bool mayPassTheCap = others + most > MaxOutputBytes;
  uint64_t least = others;
  if (mayPassTheCap) most = 0;
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    const Glyph* g = l.glyphs[i];
    if (!g) continue;
    const std::size_t mostPoints = sfnt::MostPoints(g->bitmap);
    if (!mayPassTheCap && mostPoints <= sfnt::MaxOutlinePoints && mostPoints / 4 <= sfnt::MaxOutlineContours) {
      continue;
    }
    const sfnt::OutlineSize size = sfnt::SizeOfOutline(g->bitmap);
    if (size.points <= sfnt::MaxOutlinePoints && size.leastContours <= sfnt::MaxOutlineContours) {
      least += sfnt::LeastRecordBytes(size);
      if (mayPassTheCap) most += sfnt::MostRecordBytes(size.points);
      continue;
    }
    if (!plan.strikeProblem.empty()) {
      FailFont(l.output, "glyph " + GlyphLabel(*g) + " has an outline of " + Num(size.points) +
                             " points and at least " + Num(size.leastContours) + " contours, more than " +
                             sfnt::OutlineLimitText() + ", and no bitmap strike can hold it: " +
                             plan.strikeProblem);
    }
    plan.traced[i] = false;
  }
  sfnt::CheckLeastOutput(l, "TrueType", least);
  plan.mostGlyfBytes = static_cast<std::size_t>(MaxOutputBytes - others);
  plan.reserveGlyfBytes = static_cast<std::size_t>(std::min<uint64_t>(most, plan.mostGlyfBytes));
  return plan;
}

}  // namespace

std::string WriteTtf(const Font& font, const SfntOptions& o, std::vector<std::string>& notes) {
  const sfnt::Layout l = sfnt::LayoutOf(font, o, notes);
  const sfnt::OutlinePlan plan = PlanOutlines(l);
  sfnt::Outlines outlines = sfnt::OutlinesOf(l, plan);
  std::vector<sfnt::Table> tables = sfnt::CommonTables(l, outlines);
  tables.push_back({"glyf", std::move(outlines.glyf)});
  tables.push_back({"loca", std::move(outlines.loca)});
  tables.push_back({"prep", std::string(reinterpret_cast<const char*>(Prep), sizeof Prep)});
  if (plan.strikeProblem.empty()) {
    sfnt::Strike strike = sfnt::StrikeOf(l);
    tables.push_back({"EBLC", std::move(strike.eblc)});
    tables.push_back({"EBDT", std::move(strike.ebdt)});
  } else {
    notes.push_back(o.output + ": no bitmap strike, only outlines: " + plan.strikeProblem);
  }
  if (!outlines.strikeOnly.empty()) {
    const std::size_t n = outlines.strikeOnly.size();
    notes.push_back(o.output + ": " + (n == 1 ? "glyph " : Num(n) + " glyphs, the first ") +
                    GlyphLabel(*l.glyphs[outlines.strikeOnly.front()]) + (n == 1 ? " has" : ", have") +
                    " more outline than " + sfnt::OutlineLimitText() + "; only the bitmap strike draws " +
                    (n == 1 ? "it" : "them") + ", at " + Num(l.ppem) + " pixels");
  }
  std::string out = sfnt::Assemble(std::move(tables));
  CheckOutput(l, "TrueType", out.size());
  return out;
}

std::string WriteOtb(const Font& font, const SfntOptions& o, std::vector<std::string>& notes) {
  const sfnt::Layout l = sfnt::LayoutOf(font, o, notes);
  const std::string problem = sfnt::StrikeProblem(l);
  if (!problem.empty()) FailFont(o.output, problem);
  sfnt::CheckLeastOutput(l, "OpenType bitmap", sfnt::LeastGlyphTableBytes(l) + sfnt::StrikeBytes(l));
  const sfnt::Outlines none = sfnt::NoOutlines(l);
  sfnt::Strike strike = sfnt::StrikeOf(l);
  std::vector<sfnt::Table> tables = sfnt::CommonTables(l, none);
  tables.push_back({"glyf", ""});
  tables.push_back({"loca", none.loca});
  tables.push_back({"EBLC", std::move(strike.eblc)});
  tables.push_back({"EBDT", std::move(strike.ebdt)});
  std::string out = sfnt::Assemble(std::move(tables));
  CheckOutput(l, "OpenType bitmap", out.size());
  return out;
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
