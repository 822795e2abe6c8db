// Font files made up byte by byte for the font and grid tests, and a reader
// of what a font in memory holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "font/fonttable.h"
#include "machine/memory.h"
#include "tests/support/setfile.h"

namespace fonttest {

// The 7 header bytes as a file stores them (byte 2 is last - first).
using testsupport::SetHeader;
inline std::string RawHeader(uint16_t size, uint8_t stored2, uint8_t first, uint8_t width,
                             uint8_t height, uint8_t bytesPerGlyph) {
  return SetHeader(size, stored2, first, width, height, bytesPerGlyph);
}

struct Shape {
  int first, last, width, height;
  [[nodiscard]] int RowBytes() const { return (width + 7) / 8; }
  [[nodiscard]] int GlyphBytes() const { return height * RowBytes(); }
  [[nodiscard]] int Codes() const { return last - first + 1; }
  [[nodiscard]] int Size() const { return Codes() * GlyphBytes() + 7; }
};

// A sound font file of the shape; byte(code, i) gives byte i of code's glyph.
// padded: filled up to whole 128-byte records with zeros, as the writer does.
inline std::string FontFile(const Shape& s, const std::function<uint8_t(int code, int i)>& byte,
                            bool padded = true) {
  return testsupport::SetFile(s.width, s.height, s.first, s.last, byte, padded);
}

// A byte pattern that differs from code to code and from byte to byte.
inline uint8_t Pattern(int code, int i) { return static_cast<uint8_t>(code * 7 + i * 29 + 3); }

// The glyph bytes of a font slot.
inline std::string SlotBytes(int slot, std::size_t n) {
  const font::FontSlot& s = font::F.FontTable[static_cast<std::size_t>(slot)];
  const uint8_t* p = machine::Ptr(s.GlyphBlock);
  return {reinterpret_cast<const char*>(p), n};
}

}  // namespace fonttest
