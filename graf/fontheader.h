// The font header of a .set file and of a font slot, its 7 bytes in the file,
// and the rules of a sound font. Header-only, so that the tools can read and
// write headers the way the editor does without linking the units.
//
// The file stores: the size word (low byte first), last - first, first,
// width, height, bytes per glyph. In memory byte 2 is the last code itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace graf {

struct FontHeader {
  uint16_t size = 0;  // 7 + the number of glyph bytes
  uint8_t last = 0;
  uint8_t first = 0;
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t bytesPerGlyph = 0;
};
constexpr uint16_t FontHeaderSize = 7;

// Where each field lies in the file's header.
namespace headerbyte {
constexpr std::size_t SizeLow = 0;
constexpr std::size_t SizeHigh = 1;
constexpr std::size_t CodeSpan = 2;  // last - first
constexpr std::size_t First = 3;
constexpr std::size_t Width = 4;
constexpr std::size_t Height = 5;
constexpr std::size_t BytesPerGlyph = 6;
}  // namespace headerbyte
static_assert(headerbyte::SizeHigh == headerbyte::SizeLow + 1 && headerbyte::CodeSpan == headerbyte::SizeHigh + 1 &&
                  headerbyte::First == headerbyte::CodeSpan + 1 && headerbyte::Width == headerbyte::First + 1 &&
                  headerbyte::Height == headerbyte::Width + 1 &&
                  headerbyte::BytesPerGlyph == headerbyte::Height + 1 &&
                  headerbyte::BytesPerGlyph + 1 == FontHeaderSize,
              "the header is seven consecutive bytes: size word, last - first, first, width, height, "
              "bytes per glyph");

using FontHeaderBytes = std::array<uint8_t, FontHeaderSize>;
static_assert(sizeof(FontHeaderBytes) == FontHeaderSize);

// The file's 7 bytes to the in-memory header. A code span that runs past
// code 255 leaves last below first (which CheckFont refuses).
constexpr FontHeader DecodeFontHeader(const uint8_t* b) {
  FontHeader h;
  h.size = static_cast<uint16_t>(b[headerbyte::SizeLow] | b[headerbyte::SizeHigh] << 8);
  h.first = b[headerbyte::First];
  h.last = static_cast<uint8_t>(b[headerbyte::CodeSpan] + b[headerbyte::First]);
  h.width = b[headerbyte::Width];
  h.height = b[headerbyte::Height];
  h.bytesPerGlyph = b[headerbyte::BytesPerGlyph];
  return h;
}

constexpr FontHeaderBytes EncodeFontHeader(const FontHeader& h) {
  FontHeaderBytes b{};
  b[headerbyte::SizeLow] = static_cast<uint8_t>(h.size & 0xFF);
  b[headerbyte::SizeHigh] = static_cast<uint8_t>(h.size >> 8);
  b[headerbyte::CodeSpan] = static_cast<uint8_t>(h.last - h.first);
  b[headerbyte::First] = h.first;
  b[headerbyte::Width] = h.width;
  b[headerbyte::Height] = h.height;
  b[headerbyte::BytesPerGlyph] = h.bytesPerGlyph;
  return b;
}

// The largest glyph width and height of a sound font (the editor's grid).
constexpr uint8_t MaxGlyphSide = 36;

constexpr uint8_t BytesPerRowOf(uint8_t width) { return static_cast<uint8_t>((width + 7) / 8); }

// The header of a font of codes first..last with glyphs of the given size:
// bytes per glyph and the size word follow from them (cut to their bytes as
// the header holds them; CheckFont tells whether the font is sound).
constexpr FontHeader MakeFontHeader(uint8_t width, uint8_t height, uint8_t first, uint8_t last) {
  FontHeader h;
  h.width = width;
  h.height = height;
  h.first = first;
  h.last = last;
  h.bytesPerGlyph = static_cast<uint8_t>(height * BytesPerRowOf(width));
  h.size = static_cast<uint16_t>((last - first + 1) * h.bytesPerGlyph + FontHeaderSize);
  return h;
}

// Which rule of a sound font a header breaks.
enum class FontProblem : uint8_t {
  None,
  ZeroWidth,
  ZeroHeight,
  TooWide,         // width above 36
  TooHigh,         // height above 36
  BytesPerGlyph,   // not height x BytesPerRow, or above 255
  FirstAboveLast,  // in memory form
  Size,            // not (last - first + 1) x bytes per glyph + 7
  ShortFile,       // the file ends before its size word's count, or a read failed
};

// Checks a header in its in-memory form (byte 2 the last code).
constexpr FontProblem CheckFont(const FontHeader& h) {
  if (h.width == 0) return FontProblem::ZeroWidth;
  if (h.height == 0) return FontProblem::ZeroHeight;
  if (h.width > MaxGlyphSide) return FontProblem::TooWide;
  if (h.height > MaxGlyphSide) return FontProblem::TooHigh;
  const uint32_t rowBytes = static_cast<uint32_t>(h.height) * BytesPerRowOf(h.width);
  if (h.bytesPerGlyph != rowBytes || rowBytes > 255) return FontProblem::BytesPerGlyph;
  if (h.first > h.last) return FontProblem::FirstAboveLast;
  const uint32_t size = static_cast<uint32_t>(h.last - h.first + 1) * h.bytesPerGlyph + FontHeaderSize;
  if (h.size != size) return FontProblem::Size;
  return FontProblem::None;
}

constexpr const char* FontProblemText(FontProblem p) {
  switch (p) {
    case FontProblem::None: return "sound";
    case FontProblem::ZeroWidth: return "width 0";
    case FontProblem::ZeroHeight: return "height 0";
    case FontProblem::TooWide: return "width above 36";
    case FontProblem::TooHigh: return "height above 36";
    case FontProblem::BytesPerGlyph: return "bytes per glyph not height x bytes per row";
    case FontProblem::FirstAboveLast: return "first code above last code";
    case FontProblem::Size: return "size word does not match the codes and the glyph size";
    case FontProblem::ShortFile: return "file shorter than its size word";
  }
  return "unknown";
}

// The glyph bytes of the system font: 256 glyphs of 8 rows.
constexpr uint16_t SystemGlyphBytes = 2048;

// The system font must be the 8 x 8 font of all 256 codes: exactly the
// header that fills the system font's glyphs, no more and no less.
constexpr bool IsSystemFontHeader(const FontHeader& h) {
  return h.size == FontHeaderSize + SystemGlyphBytes && h.last == 255 && h.first == 0 && h.width == 8 &&
         h.height == 8 && h.bytesPerGlyph == 8;
}

static_assert(CheckFont(MakeFontHeader(8, 8, 0, 255)) == FontProblem::None);
static_assert(IsSystemFontHeader(MakeFontHeader(8, 8, 0, 255)));
static_assert(DecodeFontHeader(EncodeFontHeader(MakeFontHeader(36, 36, 32, 127)).data()).last == 127);

}  // namespace graf
