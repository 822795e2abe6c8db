// PNG sheets out: the glyphs in cells of one size, 16 to a row, with the
// text chunks that let pngread.cpp read the sheet back as the font.
#include <string>
#include <vector>

#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/png/pngsheet.h"
#include "tools/convert/words.h"
#include "tools/pngout/pngout.h"

namespace convert {

using namespace sheet;

namespace {

// What the sheet's codes are, for its encoding chunk: the encoding that
// gave a font of byte codes (or of a charset's codes) its characters,
// "unicode" for a font whose every code is its character, else nothing.
std::string CodesAre(const Font& font) {
  if (font.encoding && (font.byteCoded || font.charsetCodes)) return EncodingName(*font.encoding);
  if (!CarriesUnicode(font)) return "";
  for (const Glyph& g : font.glyphs) {
    if (!g.code || g.unicode.size() != 1 || g.unicode.front() != std::u32string(1, static_cast<char32_t>(*g.code))) {
      return "";
    }
  }
  return "unicode";
}

}  // namespace

std::string WritePng(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const std::vector<const Glyph*> all = AllGlyphs(font);
  const Cell cell = OutputCell(font, all, s, "a PNG sheet", MaxSheetCell, MaxSheetCell);
  NoteOneWidth(all, cell, s, "a PNG sheet", notes);
  const int border = s.grid ? 1 : 0;
  const std::size_t count = all.size();
  const std::size_t sheetRows = (count + SheetColumns - 1) / SheetColumns;
  const std::size_t width =
      static_cast<std::size_t>(border) + SheetColumns * static_cast<std::size_t>(cell.width + border);
  const std::size_t height =
      static_cast<std::size_t>(border) + sheetRows * static_cast<std::size_t>(cell.height + border);
  if (static_cast<uint64_t>(width) * height > MaxSheetPixels) {
    FailFont(s.output, "a sheet of " + Num(count) + " glyphs of " + Num(static_cast<unsigned>(cell.width)) +
                           " x " + Num(static_cast<unsigned>(cell.height)) + " pixels would be " +
                           Num(width) + " x " + Num(height) + " pixels, more than " + Num(MaxSheetPixels));
  }
  std::vector<uint8_t> image(width * height, PaperLevel);
  if (border) {
    for (std::size_t y = 0; y < height; ++y) {
      for (std::size_t x = 0; x < width; ++x) {
        if (x % static_cast<std::size_t>(cell.width + 1) == 0 ||
            y % static_cast<std::size_t>(cell.height + 1) == 0) {
          image[y * width + x] = GridLevel;
        }
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Bitmap b = InCell(*all[i], cell);
    const std::size_t x0 =
        static_cast<std::size_t>(border) + (i % SheetColumns) * static_cast<std::size_t>(cell.width + border);
    const std::size_t y0 = static_cast<std::size_t>(border) +
                           (i / SheetColumns) * static_cast<std::size_t>(cell.height + border);
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        if (Pixel(b, x, y)) {
          image[(y0 + static_cast<std::size_t>(y)) * width + x0 + static_cast<std::size_t>(x)] = InkLevel;
        }
      }
    }
  }
  // The first code is worth keeping only when the codes run on from it, and
  // only when a reader takes every one of them as a code.
  bool consecutive = !all.empty() && all.front()->code;
  for (std::size_t i = 1; consecutive && i < count; ++i) {
    consecutive = all[i]->code && *all[i]->code == *all.front()->code + i;
  }
  consecutive = consecutive && *all.front()->code + uint64_t{count} - 1 <= MaxCode;
  pngout::Texts texts;
  if (consecutive) texts.emplace_back(FirstCodeKey, std::to_string(*all.front()->code));
  texts.emplace_back(GlyphCountKey, std::to_string(count));
  if (consecutive) {
    if (const std::string codes = CodesAre(font); !codes.empty()) texts.emplace_back(EncodingKey, codes);
  }
  texts.emplace_back(CellKey, std::to_string(cell.width) + "x" + std::to_string(cell.height) + (border ? " grid" : ""));
  pngout::GreyImage sheet;
  sheet.width = static_cast<uint32_t>(width);
  sheet.height = static_cast<uint32_t>(height);
  sheet.bitDepth = 8;
  sheet.pixels = image.data();
  sheet.stride = width;
  pngout::Encoded png = pngout::EncodeGrey(sheet, texts);
  if (!png.ok) Fail(ExitIo, s.output + ": cannot write PNG: " + png.error);
  std::string out = std::move(png.bytes);
  CheckOutputSize(s, "the PNG sheet", out.size());
  return out;
}

}  // namespace convert
