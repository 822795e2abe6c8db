// .set font files: the 7-byte header (size word, last - first, first, width,
// height, bytes per glyph), the glyphs of codes first to last with their rows
// from the top down, and zeros to a whole number of 128-byte records. The
// rules of a sound font are the editor's own (font::CheckFont).
#include <string>

#include "font/fonttable.h"
#include "graf/fontheader.h"
#include "tools/convert/byteview.h"
#include "tools/convert/formats.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

constexpr std::size_t HeaderSize = graf::FontHeaderSize;
constexpr std::size_t RecordSize = 128;
constexpr int MaxSetSide = font::MaxGlyphSide;

// Does no bounds check: callers compare the file's length first. The cast keeps bytes from 0x80 up
// from turning negative.
uint8_t Byte(const Source& src, std::size_t at) { return static_cast<uint8_t>(src.bytes[at]); }

}  // namespace

// Checks the header in full before reading a glyph: its length, the code range, font::CheckFont's
// rules, then the file's length against the size word. Each failure names the byte at fault.
Font ReadSet(const Source& src) {
  // DecodeFontHeader gets a bare pointer without a length, so this test has to come before it.
  if (src.bytes.size() < HeaderSize) {
    FailAtByte(src, src.bytes.size(), "the file ends inside the 7-byte font header");
  }
  const graf::FontHeader h = graf::DecodeFontHeader(reinterpret_cast<const uint8_t*>(src.bytes.data()));
  const int stored = Byte(src, graf::headerbyte::CodeSpan);
  // Added as int from the stored byte: first code 200 with a span of 100 makes 300 and fails,
  // where a byte would wrap to 44.
  if (h.first + stored > 255) {
    FailAtByte(src, graf::headerbyte::CodeSpan,
               Num(stored + 1) + " codes from first code " + Num(h.first) + " run past code 255");
  }
  const int rowBytes = RowBytes(h.width);
  // The header stores last - first, so a span of 0 is one glyph and 255 is 256 glyphs.
  const long long codes = stored + 1;
  // The failing cases need no break, since FailAtByte does not return.
  switch (font::CheckFont(h)) {
    case font::FontProblem::None:
      break;
    case font::FontProblem::ZeroWidth:
    case font::FontProblem::TooWide:
      FailAtByte(src, graf::headerbyte::Width, "width " + Num(h.width) + " is outside 1 to " + Num(MaxSetSide));
    case font::FontProblem::ZeroHeight:
    case font::FontProblem::TooHigh:
      FailAtByte(src, graf::headerbyte::Height, "height " + Num(h.height) + " is outside 1 to " + Num(MaxSetSide));
    case font::FontProblem::BytesPerGlyph:
      FailAtByte(src, graf::headerbyte::BytesPerGlyph,
                 "bytes per glyph " + Num(h.bytesPerGlyph) + ", a " + Num(h.width) + " x " + Num(h.height) +
                     " glyph takes " + Num(h.height * rowBytes));
    case font::FontProblem::Size:
      FailAtByte(src, graf::headerbyte::SizeLow,
                 "size word " + Num(h.size) + ", " + Num(codes) + " glyphs of " + Num(h.bytesPerGlyph) +
                     " bytes make " + Num(codes * h.bytesPerGlyph + static_cast<long long>(HeaderSize)));
    default:
      FailAtByte(src, 0, font::FontProblemText(font::CheckFont(h)));
  }
  // The size word covers header and glyphs but not the padding, so a longer file passes and its
  // tail goes unread. The glyph loop below relies on this test.
  if (src.bytes.size() < h.size) {
    FailAtByte(src, src.bytes.size(),
               "the file ends after " + Num(static_cast<long long>(src.bytes.size())) +
                   " bytes, its size word says " + Num(h.size));
  }
  Font font;
  font.format = ".set";
  font.byteCoded = true;
  font.baselineGuessed = true;
  font.glyphs.reserve(static_cast<std::size_t>(codes));
  // Runs on through all glyphs without a reset: their rows follow each other with no gap.
  std::size_t at = HeaderSize;
  std::size_t spare = 0;
  // An int counter, because a byte could not pass a last code of 255 and the loop would not end.
  for (int code = h.first; code <= h.last; ++code) {
    Glyph g;
    g.code = static_cast<uint32_t>(code);
    g.bitmap = MakeBitmap(h.width, h.height);
    for (uint8_t& b : g.bitmap.bits) b = Byte(src, at++);
    // Counts glyphs, not bits, so the font gets one note however many rows were cleared.
    if (ClearSpareBits(g.bitmap)) ++spare;
    font.glyphs.push_back(std::move(g));
  }
  if (spare) {
    font.notes.push_back(src.name + ": " + Num(static_cast<long long>(spare)) +
                         " glyphs had bits set beyond the width; they are not pixels and were dropped");
  }
  PlaceCells(font, h.width, h.height, 0);
  return font;
}

// Picks the glyphs by byte code, fits them to one cell, builds and checks the header, and only
// then writes header, glyphs and padding. ReadSet takes the codes back from the glyphs' positions.
std::string WriteSet(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const auto [encoding, view, chosen] = ByteGlyphsOf(font, s, "a .set font's codes");
  if (chosen.empty()) {
    FailFont(s.output, s.range ? "no glyph has a code in the range " + Num(s.range->first) + "-" +
                                     Num(s.range->second) + " (encoding " + EncodingName(encoding) + ")"
                               : std::string("no glyph has a code from 0 to 255 (encoding ") +
                                     EncodingName(encoding) + ")");
  }
  const Cell cell = OutputCell(font, chosen, s, "a .set font", MaxSetSide, MaxSetSide);
  graf::FontHeader h;
  h.first = static_cast<uint8_t>(view.first);
  h.last = static_cast<uint8_t>(view.last);
  h.width = static_cast<uint8_t>(cell.width);
  h.height = static_cast<uint8_t>(cell.height);
  h.bytesPerGlyph = static_cast<uint8_t>(cell.height * RowBytes(cell.width));
  // Codes 32 to 126 at 8 bytes a glyph make 7 + 95 * 8 = 767.
  const std::size_t size =
      HeaderSize + static_cast<std::size_t>(view.last - view.first + 1) * h.bytesPerGlyph;
  h.size = static_cast<uint16_t>(size);
  // The same rules as in ReadSet, applied before any output is built, so a header that CheckFont
  // refuses there is not written here.
  if (size > 0xFFFF || font::CheckFont(h) != font::FontProblem::None) {
    FailFont(s.output,
             std::string("the glyphs make no sound .set font: ") + font::FontProblemText(font::CheckFont(h)));
  }
  std::string out;
  // Rounds up to whole records: 767 + 127 = 894, which holds 6 full records, so 768 bytes.
  out.reserve((size + RecordSize - 1) / RecordSize * RecordSize);
  const graf::FontHeaderBytes header = graf::EncodeFontHeader(h);
  out.append(header.begin(), header.end());
  for (int code = view.first; code <= view.last; ++code) {
    // view.glyphs is indexed by the code itself, not by its distance from view.first.
    const Glyph* g = view.glyphs[static_cast<std::size_t>(code)];
    if (!g) {
      // A code without a glyph still takes its full space in zeros; left out, each later glyph
      // would move to a lower code.
      out.append(h.bytesPerGlyph, '\0');
      continue;
    }
    const Bitmap b = InCell(*g, cell);
    out.append(b.bits.begin(), b.bits.end());
  }
  // The zeros come after the glyphs and are not counted in h.size. A length that is already a
  // multiple of 128 gets none.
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
