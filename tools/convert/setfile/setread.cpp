// .set font files: the 7-byte header (size word, last - first, first, width,
// height, bytes per glyph), the glyphs of codes first to last with their rows
// from the top down, and zeros to a whole number of 128-byte records. The
// rules of a sound font are the editor's own (font::CheckFont). This is the
// reader; setwrite.cpp writes.
#include <string>

#include "font/fonttable.h"
#include "graf/fontheader.h"
#include "tools/convert/byteview.h"
#include "tools/convert/formats.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

// Turns the bytes of a .set file into a Font, with one Glyph for each code from first to last.
// ReadSet decodes the header, has font::CheckFont judge it and holds the file's length against the
// size word before it copies a glyph, so the copying loop needs no bounds test of its own.
// Refusals go through FailAtByte with a byte offset.
constexpr std::size_t HeaderSize = graf::FontHeaderSize;
constexpr int MaxSetSide = font::MaxGlyphSide;

// The cast keeps bytes from 0x80 up positive where char is signed. The index is not checked, so
// the length must be tested first.
uint8_t Byte(const Source& src, std::size_t at) { return static_cast<uint8_t>(src.bytes[at]); }

}  // namespace

Font ReadSet(const Source& src) {
  if (src.bytes.size() < HeaderSize) {
    FailAtByte(src, src.bytes.size(), "the file ends inside the 7-byte font header");
  }
  const graf::FontHeader h = graf::DecodeFontHeader(reinterpret_cast<const uint8_t*>(src.bytes.data()));
  const int stored = Byte(src, graf::headerbyte::CodeSpan);
  // Tested in int on the stored span, before h.last is relied on: first 200 with a span of 100
  // would end at 300.
  if (h.first + stored > 255) {
    FailAtByte(src, graf::headerbyte::CodeSpan,
               Num(stored + 1) + " codes from first code " + Num(h.first) + " run past code 255");
  }
  const int rowBytes = RowBytes(h.width);
  const long long codes = stored + 1;
  // The failing cases have no break: the switch relies on FailAtByte not returning.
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
    // For example, 96 glyphs of 16 bytes need a size word of 96 * 16 + 7 = 1543.
    case font::FontProblem::Size:
      FailAtByte(src, graf::headerbyte::SizeLow,
                 "size word " + Num(h.size) + ", " + Num(codes) + " glyphs of " + Num(h.bytesPerGlyph) +
                     " bytes make " + Num(codes * h.bytesPerGlyph + static_cast<long long>(HeaderSize)));
    default:
      FailAtByte(src, 0, font::FontProblemText(font::CheckFont(h)));
  }
  // Only a shorter file is refused; bytes past the size word, such as the record padding, stay
  // unread.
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
  std::size_t at = HeaderSize;
  std::size_t spare = 0;
  // An int counter lets the loop end even when last is 255.
  for (int code = h.first; code <= h.last; ++code) {
    Glyph g;
    g.code = static_cast<uint32_t>(code);
    g.bitmap = MakeBitmap(h.width, h.height);
    for (uint8_t& b : g.bitmap.bits) b = Byte(src, at++);
    // Counts glyphs, not bits. At width 12 a row takes two bytes, and the last four bits are
    // spare.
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

}  // namespace convert
