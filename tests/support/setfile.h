// .set font files made up byte by byte for the tests, written out here on
// their own rather than through the units' header codec: the size word (low
// byte first), last - first, first, width, height, bytes per glyph, then the
// glyphs of codes first to last, rows from the top.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

// The 7 header bytes as given (byte 2 as the file stores it: last - first).
inline std::string SetHeader(uint16_t size, uint8_t codeSpan, uint8_t first, uint8_t width, uint8_t height,
                             uint8_t bytesPerGlyph) {
  std::string h;
  for (uint8_t b : {static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8), codeSpan, first, width,
                    height, bytesPerGlyph})
    h += static_cast<char>(b);
  return h;
}

// A sound font file of codes first..last with glyphs of width x height;
// byte(code, i) gives byte i of code's glyph. padded: zeros up to whole
// 128-byte records, as the editor writes its files.
inline std::string SetFile(int width, int height, int first, int last,
                           const std::function<uint8_t(int code, int i)>& byte, bool padded = true) {
  const int glyphBytes = height * ((width + 7) / 8);
  const int size = (last - first + 1) * glyphBytes + 7;
  std::string f = SetHeader(static_cast<uint16_t>(size), static_cast<uint8_t>(last - first),
                            static_cast<uint8_t>(first), static_cast<uint8_t>(width), static_cast<uint8_t>(height),
                            static_cast<uint8_t>(glyphBytes));
  for (int c = first; c <= last; ++c)
    for (int i = 0; i < glyphBytes; ++i) f += static_cast<char>(byte(c, i));
  if (padded) f.resize((f.size() + 127) / 128 * 128, '\0');
  return f;
}

// A font's codes and glyph size: first, last, width, height and bytes per
// glyph, of a font header or of the current font, to compare at once.
using Shape = std::array<int, 5>;
template <class Header>
Shape ShapeOf(const Header& h) {
  return {h.first, h.last, h.width, h.height, h.bytesPerGlyph};
}

}  // namespace testsupport
