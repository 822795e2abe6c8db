// How much tegn-convert takes on: every reader checks what a file declares
// against these before it allocates, and every writer checks what it would
// make, so that no file, however made, costs more than a few times these in
// memory and time. Real fonts stay far below every one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace convert {

// The largest input file, and the most that gzip data may unpack to.
constexpr std::size_t MaxInputBytes = std::size_t{64} << 20;
// The most glyphs a font may have: every character of Unicode's first plane.
constexpr std::size_t MaxGlyphs = 65536;
// The most pixels all the glyphs of a font may have together (32 MiB of bits).
constexpr uint64_t MaxFontPixels = uint64_t{1} << 28;
// The most characters the glyphs of a font may stand for together, every
// character of every sequence counted.
constexpr std::size_t MaxCharacters = std::size_t{1} << 18;
// The most properties a font's header may have.
constexpr std::size_t MaxProperties = 4096;
// The most bytes any output may take.
constexpr std::size_t MaxOutputBytes = std::size_t{64} << 20;

// The limits' names for messages: "the 65536 glyphs a font may have".
inline std::string GlyphLimitText() { return "the " + std::to_string(MaxGlyphs) + " glyphs a font may have"; }
inline std::string PixelLimitText() {
  return "the " + std::to_string(MaxFontPixels) + " pixels a font may have";
}
inline std::string CharacterLimitText() {
  return "the " + std::to_string(MaxCharacters) + " characters a font may stand for";
}
inline std::string OutputLimitText() {
  return "the " + std::to_string(MaxOutputBytes) + " bytes an output may take";
}

}  // namespace convert
