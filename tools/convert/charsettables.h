// The published mappings of the charsets that the C library's iconv does
// not know: Adobe's Symbol encoding and DEC's terminal sets. A 0 stands for
// a code without a character.
#pragma once

#include <span>

namespace convert::charsets {

// The characters of codes from, from + 1 ... of a charset.
struct Span {
  unsigned from = 0;
  std::span<const char32_t> characters;
};

extern const std::span<const char32_t> AdobeSymbol;         // from 0x20
extern const std::span<const char32_t> DecSpecialGraphics;  // from 0x5F
extern const std::span<const char32_t> DecTechnical;        // from 0x21

}  // namespace convert::charsets
