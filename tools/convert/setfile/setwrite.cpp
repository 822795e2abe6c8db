// .set font files out: the header, the glyphs of the chosen codes, zeros to
// whole 128-byte records (setread.cpp reads them, and says what they hold).
#include <string>

#include "font/fonttable.h"
#include "graf/fontheader.h"
#include "tools/convert/byteview.h"
#include "tools/convert/formats.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

// Builds a .set file in memory from those glyphs of a Font that have a byte code. WriteSet picks
// the glyphs, settles one cell size for them all, fills the header and has font::CheckFont pass it
// before any output is built; the bitmaps and the padding follow. Failures end in FailFont, while
// skipped glyphs are only reported in notes.
constexpr std::size_t HeaderSize = graf::FontHeaderSize;
constexpr std::size_t RecordSize = 128;
constexpr int MaxSetSide = font::MaxGlyphSide;

}  // namespace

std::string WriteSet(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const auto [encoding, view, chosen] = ByteGlyphsOf(font, s, "a .set font's codes");
  if (chosen.empty()) {
    FailFont(s.output, s.range ? "no glyph has a code in the range " + Num(s.range->first) + "-" +
                                     Num(s.range->second) + " (encoding " + EncodingName(encoding) + ")"
                               : std::string("no glyph has a code from 0 to 255 (encoding ") +
                                     EncodingName(encoding) + ")");
  }
  const Cell cell = OutputCell(font, chosen, s, "a .set font", MaxSetSide, MaxSetSide);
  NoteOneWidth(chosen, cell, s, "a .set font", notes);
  graf::FontHeader h;
  h.first = static_cast<uint8_t>(view.first);
  h.last = static_cast<uint8_t>(view.last);
  h.width = static_cast<uint8_t>(cell.width);
  h.height = static_cast<uint8_t>(cell.height);
  h.bytesPerGlyph = static_cast<uint8_t>(cell.height * RowBytes(cell.width));
  // Each code from first to last takes room, used or not: codes 65 and 70 alone, at 16 bytes a
  // glyph, make 7 + 6 * 16 = 103.
  const std::size_t size =
      HeaderSize + static_cast<std::size_t>(view.last - view.first + 1) * h.bytesPerGlyph;
  h.size = static_cast<uint16_t>(size);
  // ReadSet applies the same CheckFont, so a header it would refuse there is not written.
  if (size > 0xFFFF || font::CheckFont(h) != font::FontProblem::None) {
    FailFont(s.output,
             std::string("the glyphs make no sound .set font: ") + font::FontProblemText(font::CheckFont(h)));
  }
  std::string out;
  out.reserve((size + RecordSize - 1) / RecordSize * RecordSize);
  const graf::FontHeaderBytes header = graf::EncodeFontHeader(h);
  out.append(header.begin(), header.end());
  for (int code = view.first; code <= view.last; ++code) {
    // Indexed by the code itself, not by its distance from first.
    const Glyph* g = view.glyphs[static_cast<std::size_t>(code)];
    if (!g) {
      // The format has no mark for an absent code, so a gap becomes a blank glyph that keeps the
      // later ones in place; ReadSet returns it as a glyph.
      out.append(h.bytesPerGlyph, '\0');
      continue;
    }
    const Bitmap b = InCell(*g, cell);
    out.append(b.bits.begin(), b.bits.end());
  }
  // Rounds up, so 103 bytes become 128 and an exact multiple gains nothing. h.size does not count
  // this padding.
  out.resize((out.size() + RecordSize - 1) / RecordSize * RecordSize, '\0');
  if (view.skipped) {
    notes.push_back(s.output + ": " + Num(static_cast<long long>(view.skipped)) + " glyph" +
                    (view.skipped == 1 ? " was" : "s were") + " skipped: no code " +
                    (s.range ? "in the range " + Num(s.range->first) + "-" + Num(s.range->second)
                             : std::string("from 0 to 255")) +
                    " in " + EncodingName(encoding));
  }
  return out;
}

}  // namespace convert
