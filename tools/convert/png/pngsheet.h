// What the PNG sheet's reader and writer share: its layout, its grey
// levels, the keys of its text chunks and its limits.
#pragma once

#include <cstdint>

namespace convert::sheet {

constexpr int SheetColumns = 16;
constexpr uint8_t InkLevel = 0;
constexpr uint8_t PaperLevel = 255;
constexpr uint8_t GridLevel = 160;
constexpr const char* FirstCodeKey = "first-code";
constexpr const char* GlyphCountKey = "glyph-count";
constexpr const char* EncodingKey = "encoding";  // what the codes are: "unicode", or an --encoding name
constexpr const char* CellKey = "cell";  // "8x12", or "8x12 grid" for a sheet with the grid
// The most pixels a sheet written may have (one byte each while it is
// made), and the most bytes a sheet read may decode to: 16 columns of
// 36-pixel cells 100000 rows deep are far fewer.
constexpr uint64_t MaxSheetPixels = uint64_t{1} << 26;
constexpr uint64_t MaxSheetBytes = uint64_t{1} << 26;
constexpr int MaxSheetCell = 1024;

}  // namespace convert::sheet
