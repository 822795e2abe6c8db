// PNG sheets: the glyphs in cells of one size, 16 to a row from the top left,
// dark pixels set; with --grid a one-pixel line runs around and between the
// cells. The sheet records the code of its first cell, its number of glyphs
// and what its codes are in text chunks ("first-code", "glyph-count",
// "encoding"), so that a sheet made from a font reads back as that font; a
// sheet without them starts at code 0, holds a glyph in every cell and has
// the characters of --encoding. This is the reader; pngwrite.cpp writes.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/png/pngsheet.h"
#include "tools/convert/words.h"
#include "tools/pngout/pngerror.h"
#include "tools/pngout/pngout.h"

namespace convert {

namespace {

using namespace sheet;

// libpng reports errors with longjmp: everything that lives across the jump
// is plain data here, owned by the caller.
struct Decoding {
  const Source* src = nullptr;
  std::size_t readAt = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  pngout::PngError error;
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t>* pixels = nullptr;
  std::vector<png_bytep>* rows = nullptr;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* d = static_cast<Decoding*>(png_get_io_ptr(png));
  if (d->readAt + count > d->src->bytes.size()) png_error(png, "the file ends inside the PNG data");
  std::memcpy(out, d->src->bytes.data() + d->readAt, count);
  d->readAt += count;
}

// The header: the sheet's size. Returns false with d.error set when libpng
// failed.
bool DecodeHeader(Decoding& d) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_set_read_fn(d.png, &d, ReadFromMemory);
  png_set_user_limits(d.png, 1u << 20, 1u << 20);
  png_set_chunk_malloc_max(d.png, 1u << 22);
  png_read_info(d.png, d.info);
  d.width = png_get_image_width(d.png, d.info);
  d.height = png_get_image_height(d.png, d.info);
  const png_byte type = png_get_color_type(d.png, d.info);
  // What the pixels become: 8-bit grey, with alpha where the sheet has any.
  d.channels = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(d.png, d.info, PNG_INFO_tRNS) ? 2 : 1;
  return true;
}

uint64_t DecodedBytes(const Decoding& d) { return uint64_t{d.width} * d.height * static_cast<uint64_t>(d.channels); }

// The pixels, as 8-bit grey (and alpha). Returns false with d.error set when
// libpng failed.
bool DecodePixels(Decoding& d) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_set_expand(d.png);
  png_set_strip_16(d.png);
  png_set_rgb_to_gray(d.png, PNG_ERROR_ACTION_NONE, -1, -1);
  png_set_interlace_handling(d.png);
  png_read_update_info(d.png, d.info);
  d.channels = png_get_channels(d.png, d.info);
  const std::size_t stride = png_get_rowbytes(d.png, d.info);
  if (stride * d.height > DecodedBytes(d)) png_error(d.png, "the decoded rows are larger than expected");
  d.pixels->resize(stride * d.height);
  d.rows->resize(d.height);
  for (uint32_t y = 0; y < d.height; ++y) (*d.rows)[y] = d.pixels->data() + stride * y;
  png_read_image(d.png, d.rows->data());
  png_read_end(d.png, d.info);
  return true;
}

uint32_t BigEndian32(const Source& src, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(src.bytes[at + i]);
  return v;
}

// What the sheet's text chunks say about it.
struct SheetTexts {
  std::optional<std::pair<std::string, std::size_t>> firstCode, glyphCount, cell, encoding;  // the value and its chunk's offset
};

// Walks the chunks (length, type, data, check sum) up to IEND: every
// chunk's length must lie within the file before libpng sees it and
// allocates for it. The sheet's own tEXt chunks are kept.
SheetTexts CheckChunks(const Source& src) {
  SheetTexts texts;
  const std::size_t size = src.bytes.size();
  std::size_t at = 8;
  while (at < size) {
    if (size - at < 12) FailAtByte(src, at, "the file ends inside a PNG chunk's header");
    const uint64_t length = BigEndian32(src, at);
    const std::string type = src.bytes.substr(at + 4, 4);
    if (length > size - at - 12) {
      FailAtByte(
          src, at,
          "PNG chunk '" + Shown(type) + "' of " + Num(length) + " bytes runs past the end of the file");
    }
    if (type == "tEXt") {
      const std::string_view data = std::string_view(src.bytes).substr(at + 8, static_cast<std::size_t>(length));
      const std::size_t nul = data.find('\0');
      if (nul != std::string_view::npos) {
        const std::string_view key = data.substr(0, nul);
        std::pair<std::string, std::size_t> value{std::string(data.substr(nul + 1)), at};
        if (key == FirstCodeKey && !texts.firstCode) texts.firstCode = value;
        if (key == GlyphCountKey && !texts.glyphCount) texts.glyphCount = value;
        if (key == CellKey && !texts.cell) texts.cell = value;
        if (key == EncodingKey && !texts.encoding) texts.encoding = value;
      }
    }
    at += 12 + static_cast<std::size_t>(length);
    if (type == "IEND") return texts;
  }
  FailAtByte(src, size, "the file ends before the PNG's IEND chunk");
}

// A text chunk's number: decimal digits only.
std::optional<long long> WholeNumber(const std::string& text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  return IntegerOf(text, 0, 0x7FFFFFFFFFFFFFFF);
}

// The characters of the codes by the sheet's encoding chunk: "unicode" for
// codes that are characters, else the name of an encoding of byte codes,
// as a yaff file's encoding names one. A name that none here maps leaves
// the codes without characters, with a note.
void SheetCharacters(Font& font, const Source& src, const std::string& name) {
  if (Lower(name) == "unicode") {
    for (Glyph& g : font.glyphs) {
      if (g.code && IsCharacter(*g.code)) g.unicode.emplace_back(1, static_cast<char32_t>(*g.code));
    }
    font.byteCoded = false;
    font.charset = "Unicode (the sheet's encoding chunk)";
    return;
  }
  const std::optional<Encoding> e = EncodingByName(name);
  if (!e || *e == Encoding::Auto) {
    font.declaredCharset = Shown(name);
    font.charsetCodes = true;
    font.byteCoded = false;
    NoteUnmappedCharset(font, src.name);
    return;
  }
  for (Glyph& g : font.glyphs) {
    if (!g.code) continue;
    if (auto u = CharacterOf(*e, *g.code)) g.unicode.emplace_back(1, *u);
  }
  font.encoding = e;
  font.charset = EncodingTitle(*e);
}

// Frees libpng's state on every way out.
struct PngReader {
  Decoding& d;
  ~PngReader() { png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr); }
};

// The cell the glyphs stand in: --cell (and --grid), else what the sheet
// records.
struct SheetCell {
  int width = 0, height = 0;
  bool grid = false;
};

SheetCell CellOf(const Source& src, const Settings& s, const SheetTexts& texts) {
  std::optional<std::pair<int, int>> cellSize = s.cell;
  bool grid = s.grid;
  if (!cellSize && texts.cell) {
    std::string_view text = texts.cell->first;
    const bool gridded = EndsWith(text, " grid");
    if (gridded) text.remove_suffix(5);
    const std::size_t x = text.find('x');
    const auto w = x == std::string_view::npos ? std::nullopt : IntegerOf(text.substr(0, x), 1, MaxSheetCell);
    const auto h = x == std::string_view::npos ? std::nullopt : IntegerOf(text.substr(x + 1), 1, MaxSheetCell);
    if (!w || !h) {
      FailAtByte(src, texts.cell->second, "the sheet's cell '" + Shown(texts.cell->first) + "' is not WxH");
    }
    cellSize = std::pair{static_cast<int>(*w), static_cast<int>(*h)};
    grid = grid || gridded;
  }
  if (!cellSize) {
    Fail(ExitUsage, src.name + ": reading a PNG sheet needs its cell size: --cell WxH (the sheet does not say)");
  }
  return {cellSize->first, cellSize->second, grid};
}

// Where the cells lie on the sheet and which codes they hold.
struct SheetPlan {
  int border = 0;                   // the grid's line, or none
  uint64_t pitchX = 0, pitchY = 0;  // from one cell to the next
  uint64_t columns = 0;
  uint64_t first = 0;  // the first cell's code
  uint64_t cells = 0;  // the glyphs, from the top left
};

// The sheet's shape, its cells and codes against the limits.
SheetPlan PlanCells(const Source& src, const Decoding& d, const SheetCell& cell, const SheetTexts& texts) {
  SheetPlan p;
  p.border = cell.grid ? 1 : 0;
  const int border = p.border, cw = cell.width, ch = cell.height;
  const uint64_t w = d.width, h = d.height;
  p.pitchX = static_cast<uint64_t>(cw + border);
  p.pitchY = static_cast<uint64_t>(ch + border);
  if (w < p.pitchX + border || h < p.pitchY + border || (w - border) % p.pitchX != 0 ||
      (h - border) % p.pitchY != 0) {
    FailAtByte(src, 16,
               "the sheet is " + Num(w) + " x " + Num(h) + " pixels, not a whole number of " + Num(cw) + " x " +
                   Num(ch) + " cells" + (cell.grid ? " with a one-pixel grid" : ""));
  }
  p.columns = (w - border) / p.pitchX;
  p.cells = p.columns * ((h - border) / p.pitchY);
  if (texts.firstCode) {
    const std::optional<long long> v = WholeNumber(texts.firstCode->first);
    if (!v || *v > static_cast<long long>(MaxCode)) {
      FailAtByte(src, texts.firstCode->second,
                 "the sheet's first-code '" + Shown(texts.firstCode->first) + "' is not a code");
    }
    p.first = static_cast<uint64_t>(*v);
  }
  if (texts.glyphCount) {
    const std::optional<long long> v = WholeNumber(texts.glyphCount->first);
    if (!v || static_cast<uint64_t>(*v) > p.cells) {
      FailAtByte(src, texts.glyphCount->second,
                 "the sheet's glyph-count '" + Shown(texts.glyphCount->first) + "' is more than its " +
                     Num(p.cells) + " cells");
    }
    p.cells = static_cast<uint64_t>(*v);
  }
  if (p.first + p.cells > uint64_t{MaxCode} + 1) FailAtByte(src, 0, "the sheet's codes run past 2147483647");
  if (p.cells > MaxGlyphs) {
    FailAtByte(src, 16,
               "the sheet's " + Num(p.cells) + " cells of " + Num(cw) + " x " + Num(ch) + " pixels are more than " +
                   GlyphLimitText());
  }
  return p;
}

// What the decoded pixels would take, checked before they are decoded.
void CheckDecodedSize(const Source& src, const Decoding& d) {
  const uint64_t w = d.width, h = d.height;
  if (DecodedBytes(d) > MaxSheetBytes) {
    FailAtByte(src, 16,
               "the sheet of " + Num(w) + " x " + Num(h) + " pixels would take " + Num(DecodedBytes(d)) +
                   " bytes decoded, more than the " + Num(MaxSheetBytes) + " a sheet may take");
  }
  // Deflate packs at most about 1032 bytes into one: a sheet larger than its
  // file could unpack to is damaged.
  const uint64_t packed = static_cast<uint64_t>(w) * h * png_get_bit_depth(d.png, d.info) *
                          png_get_channels(d.png, d.info) / 8;
  if (packed > static_cast<uint64_t>(src.bytes.size()) * 1032 + 65536) {
    FailAtByte(src, 16, "the sheet of " + Num(w) + " x " + Num(h) + " pixels is larger than its file could hold");
  }
}

// The glyphs of the cells: a pixel is set where it is dark and opaque.
void CutCells(Font& font, const Decoding& d, const SheetCell& cell, const SheetPlan& p) {
  const int cw = cell.width, ch = cell.height;
  font.glyphs.resize(static_cast<std::size_t>(p.cells));
  const std::size_t stride = static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.channels);
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    Glyph& g = font.glyphs[i];
    g.code = static_cast<uint32_t>(p.first + i);
    g.bitmap = MakeBitmap(cw, ch);
    const std::size_t x0 =
        static_cast<std::size_t>(p.border) + (i % p.columns) * static_cast<std::size_t>(p.pitchX);
    const std::size_t y0 =
        static_cast<std::size_t>(p.border) + (i / p.columns) * static_cast<std::size_t>(p.pitchY);
    for (int y = 0; y < ch; ++y) {
      const uint8_t* row = d.pixels->data() + (y0 + static_cast<std::size_t>(y)) * stride;
      for (int x = 0; x < cw; ++x) {
        const uint8_t* px = row + (x0 + static_cast<std::size_t>(x)) * static_cast<std::size_t>(d.channels);
        const bool opaque = d.channels < 2 || px[1] >= 128;
        if (opaque && px[0] < 128) SetPixel(g.bitmap, x, y);
      }
    }
  }
}

}  // namespace

Font ReadPng(const Source& src, const Settings& s) {
  if (src.bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(src.bytes.data()), 0, 8) != 0) {
    FailAtByte(src, 0, "not a PNG file: it does not start with the PNG signature");
  }
  const SheetTexts texts = CheckChunks(src);
  const SheetCell cell = CellOf(src, s, texts);
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  Decoding d;
  d.src = &src;
  d.pixels = &pixels;
  d.rows = &rows;
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d.error, pngout::OnPngError, pngout::OnPngWarning);
  if (!d.png) Fail(ExitIo, src.name + ": cannot start reading PNG");
  const PngReader reader{d};
  d.info = png_create_info_struct(d.png);
  if (!d.info) Fail(ExitIo, src.name + ": cannot start reading PNG");
  if (!DecodeHeader(d)) FailAtByte(src, d.readAt, std::string("bad PNG data: ") + d.error.text);

  // The sheet's shape, its cells and what the decoded pixels would take,
  // all checked before they are decoded.
  const SheetPlan plan = PlanCells(src, d, cell, texts);
  CheckDecodedSize(src, d);
  if (!DecodePixels(d)) FailAtByte(src, d.readAt, std::string("bad PNG data: ") + d.error.text);

  Font font;
  font.format = "PNG sheet";
  font.byteCoded = plan.first + plan.cells <= 256;
  font.baselineGuessed = true;
  CutCells(font, d, cell, plan);
  if (texts.encoding) SheetCharacters(font, src, texts.encoding->first);
  return font;
}

}  // namespace convert
