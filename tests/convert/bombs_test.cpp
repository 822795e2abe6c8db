// Small files that declare or unpack to enormous fonts: each reader and
// writer refuses them with status 65 and one line naming the limit, within
// a bounded memory and time, and nothing is written. The runs are held to
// 256 MiB of address space (as ulimit -v), so that a limit that is not
// checked shows as a failed allocation rather than as a machine in trouble.
#include <png.h>
#include <gtest/gtest.h>

#include <csetjmp>
#include <functional>
#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tools/convert/files.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEGN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEGN_ASAN 1
#endif
#endif

namespace converttest {
namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;
// The goal for any input of at most 1 MiB; the address space limit leaves
// the same room.
constexpr uint64_t MemoryBound = 256 * MiB;
constexpr double SecondsBound = 2;

std::string Word32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string Psf2Header(uint32_t count, uint32_t width, uint32_t height, uint32_t flags) {
  const uint32_t glyphBytes = (width + 7) / 8 * height;
  return std::string("\x72\xB5\x4A\x86", 4) + Word32(0) + Word32(32) + Word32(flags) + Word32(count) +
         Word32(glyphBytes) + Word32(height) + Word32(width);
}

// A sheet of white pixels, bitDepth bits of grey each.
std::string WhitePng(uint32_t width, uint32_t height, int bitDepth) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot make the PNG");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, width, height, bitDepth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  std::vector<png_byte> row((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitDepth) + 7) / 8, 0xFF);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct Bomb {
  const char* name;
  const char* in;
  std::function<std::string()> make;
  std::vector<std::string> options;
  const char* out;
  const char* expect;  // part of the one line on standard error
};

const std::vector<Bomb>& AllBombs() {
  static const std::vector<Bomb> bombs = {
      // 20 million glyphs of 1 x 1 pixel: 20 MB of PSF, 19 KB packed.
      {"PsfOfTwentyMillionGlyphs", "bomb.psf.gz",
       [] { return convert::Gzip(Psf2Header(20000000, 1, 1, 0) + std::string(20000000, '\0')); }, {},
       "out.bdf", "bomb.psf.gz: byte 16 of the unpacked data: 20000000 glyphs, more than the 65536 glyphs a font may have"},
      // 4096 x 4096 white pixels in 1 bit each, read as cells of one pixel.
      {"SheetOfOnePixelCells", "bomb.png", [] { return WhitePng(4096, 4096, 1); }, {"--cell", "1x1"}, "out.bdf",
       "bomb.png: byte 16: the sheet's 16777216 cells of 1 x 1 pixels are more than the 65536 glyphs a font may have"},
      // A sheet whose pixels alone would take 80 MB once decoded.
      {"SheetTooLargeToDecode", "bomb.png", [] { return WhitePng(128, 655360, 8); }, {"--cell", "8x1024"}, "out.bdf",
       "bytes decoded, more than the 67108864 a sheet may take"},
      // Gzip data that unpacks past what any input may hold.
      {"GzipBeyondTheInputLimit", "bomb.set", [] { return convert::Gzip(std::string(100 * MiB, '\0')); }, {},
       "out.bdf", "the gzip data unpacks to more than 67108864 bytes, the most an input may have"},
      // A Unicode table of one glyph that stands for 4 million characters.
      {"PsfTableOfMillionsOfCharacters", "bomb.psf.gz",
       [] { return convert::Gzip(Psf2Header(1, 8, 1, 1) + std::string(1, '\0') + std::string(4000000, 'A') + "\xFF"); },
       {}, "out.bdf", "the Unicode table stands for more than the 262144 characters a font may stand for"},
      // A BDF font that says it has 70000 glyphs and has them.
      {"BdfOfTooManyGlyphs", "bomb.bdf.gz",
       [] {
         std::string bdf = "STARTFONT 2.1\nFONT bomb\nSIZE 1 72 72\nFONTBOUNDINGBOX 1 1 0 0\nCHARS 70000\n";
         for (int i = 0; i < 70000; ++i) {
           bdf += "STARTCHAR g\nENCODING " + std::to_string(i) + "\nDWIDTH 1 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n";
         }
         return convert::Gzip(bdf + "ENDFONT\n");
       },
       {}, "out.psf", ":5: 70000 glyphs, more than the 65536 glyphs a font may have"},
      // A BDF glyph whose comment names millions of characters.
      {"BdfCommentOfMillionsOfCharacters", "bomb.bdf.gz",
       [] {
         std::string comment = "COMMENT unicode";
         for (int i = 0; i < 2000000; ++i) comment += " U+41";
         return convert::Gzip("STARTFONT 2.1\nFONT bomb\nSIZE 1 72 72\nFONTBOUNDINGBOX 1 1 0 0\nCHARS 1\n"
                              "STARTCHAR g\nENCODING 65\n" + comment +
                              "\nDWIDTH 1 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\nENDFONT\n");
       },
       {}, "out.psf", ":8: the glyphs stand for more than the 262144 characters a font may stand for"},
      // A BDF header of a hundred million properties.
      {"BdfOfTooManyProperties", "bomb.bdf",
       [] { return std::string("STARTFONT 2.1\nFONTBOUNDINGBOX 1 1 0 0\nSTARTPROPERTIES 100000000\n"); }, {},
       "out.psf", "bomb.bdf:3: 100000000 properties, more than the 4096 a font may have"},
      // yaff: 70000 glyphs of one pixel each, and one glyph of 300000 labels.
      {"YaffOfTooManyGlyphs", "bomb.yaff.gz",
       [] {
         std::string yaff;
         char label[16];
         for (int i = 0; i < 70000; ++i) {
           std::snprintf(label, sizeof label, "u+%04x:\n", 0x10000 + i);
           yaff += std::string(label) + "    @\n";
         }
         return convert::Gzip(yaff);
       },
       {}, "out.psf", ":131073: glyph 65537, more than the 65536 glyphs a font may have"},
      {"YaffOfTooManyLabels", "bomb.yaff.gz",
       [] {
         std::string yaff;
         char label[16];
         for (int i = 0; i < 300000; ++i) {
           std::snprintf(label, sizeof label, "u+%04x:\n", 0x10000 + i);
           yaff += label;
         }
         return convert::Gzip(yaff + "    @\n");
       },
       {}, "out.psf", ":262145: the glyphs stand for more than the 262144 characters a font may stand for"},
      // Within every input limit, but its text would be hundreds of MB.
      {"YaffOutputBeyondTheCap", "big.psf.gz",
       [] { return convert::Gzip(Psf2Header(65536, 64, 64, 0) + std::string(65536 * 512, '\0')); }, {}, "out.yaff",
       "out.yaff: yaff text of the font would take"},
      {"BdfOutputBeyondTheCap", "big.psf.gz",
       [] { return convert::Gzip(Psf2Header(65536, 64, 64, 0) + std::string(65536 * 512, '\0')); }, {}, "out.bdf",
       "out.bdf: BDF text of the font would take"},
  };
  return bombs;
}

// A PSF 2 font of count glyphs of side x side pixels, each a checkerboard:
// as many contours as it has pixels set, in a file a few KB packed.
std::string CheckerboardPsf(uint32_t count, uint32_t side) {
  const uint32_t rowBytes = (side + 7) / 8;
  std::string glyph(static_cast<std::size_t>(rowBytes) * side, '\0');
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      if ((x + y) % 2 == 0) glyph[y * rowBytes + x / 8] = static_cast<char>(glyph[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
    }
  }
  std::string psf = Psf2Header(count, side, side, 0);
  for (uint32_t i = 0; i < count; ++i) psf += glyph;
  return convert::Gzip(psf);
}

// A BDF font of 4096 glyphs of one pixel each, spread over 512 x 512
// pixels: small, but a cell that holds them all is the whole square.
std::string SpreadBdf() {
  std::string bdf = "STARTFONT 2.1\nFONT spread\nSIZE 8 75 75\nFONTBOUNDINGBOX 512 512 0 0\nCHARS 4096\n";
  for (int i = 0; i < 4096; ++i) {
    bdf += "STARTCHAR g\nENCODING " + std::to_string(i) + "\nDWIDTH 1 0\nBBX 1 1 " + std::to_string(i * 37 % 512) +
           " " + std::to_string(i * 91 % 512) + "\nBITMAP\n80\nENDCHAR\n";
  }
  return convert::Gzip(bdf + "ENDFONT\n");
}

// What each writer is given that would make it the largest output or take
// the most work: refused from the glyphs' sizes before the work.
const std::vector<Bomb>& WriterBombs() {
  static const std::vector<Bomb> bombs = {
      // 1024 glyphs of 255 x 255 pixels: once a 1.34 GB .ttf. Neither an
      // outline nor a strike holds such a glyph.
      {"TtfOfGlyphsNoPartOfTheFormatHolds", "bomb.psf.gz", [] { return CheckerboardPsf(1024, 255); }, {}, "out.ttf",
       "more than the 4094 contours and 32763 points a TrueType glyph may have, and no bitmap strike can hold it"},
      {"OtbOfGlyphsBeyondTheStrike", "bomb.psf.gz", [] { return CheckerboardPsf(1024, 255); }, {}, "out.otb",
       "out.otb: a strike of 255 pixels (ascent 255, descent 0) is more than its byte-sized metrics hold"},
      // Outlines TrueType takes, but 2000 of them are more than the cap.
      {"TtfBeyondTheCap", "big.psf.gz", [] { return CheckerboardPsf(2000, 90); }, {}, "out.ttf",
       "out.ttf: TrueType of the font would take at least "},
      // Where the least it would take is within the cap, the outlines are
      // made until they pass it.
      {"TtfOutlinesPastTheCap", "big.psf.gz", [] { return CheckerboardPsf(1700, 90); }, {}, "out.ttf",
       "out.ttf: TrueType of the font would take more than the 67108864 bytes an output may take (its outlines "
       "alone take "},
      {"PsfCellsBeyondTheCap", "spread.bdf.gz", SpreadBdf, {}, "out.psf",
       "out.psf: 4096 glyphs of 512 x 512 pixels would take 134217728 bytes, more than the 67108864 bytes an output "
       "may take"},
      {"PngSheetBeyondTheCap", "spread.bdf.gz", SpreadBdf, {}, "out.png",
       "out.png: 4096 glyphs of 512 x 512 pixels would take 134217728 bytes, more than the 67108864 bytes"},
      {"SetCellBeyondTheFormat", "spread.bdf.gz", SpreadBdf, {}, "out.set",
       "out.set: the glyphs need a cell of 512 x 512 pixels"},
      {"CSourceCellBeyondTheFormat", "spread.bdf.gz", SpreadBdf, {}, "out.h",
       "out.h: the glyphs need a cell of 512 x 512 pixels"},
  };
  return bombs;
}

void PrintTo(const Bomb& b, std::ostream* os) { *os << b.name; }

using Bombs = CaseTest<Bomb>;

TEST_P(Bombs, AreRefusedWithStatus65WithinBoundedMemoryAndTime) {
  const std::string bytes = c.make();
  ASSERT_LE(bytes.size(), MiB) << "a bomb is a small file";
  WriteBytes(dir.path / c.in, bytes);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {c.in, c.out});
#ifdef TEGN_ASAN
  // The sanitizers reserve terabytes of address space and run several times
  // slower: the limits are the normal build's to check.
  const Outcome o = RunConvertLimited(dir.path, args, Limits{std::nullopt, std::nullopt, 60});
#else
  const Outcome o = RunConvertLimited(dir.path, args, Limits{std::nullopt, MemoryBound, 10});
  EXPECT_LE(o.peakBytes, MemoryBound);
  EXPECT_LE(o.cpuSeconds, SecondsBound);
#endif
  ExpectRefused(o, 65, c.expect, dir.path / c.out);
}

INSTANTIATE_TEST_SUITE_P(Readers, Bombs, ::testing::ValuesIn(AllBombs()), CaseName());
INSTANTIATE_TEST_SUITE_P(Writers, Bombs, ::testing::ValuesIn(WriterBombs()), CaseName());

}  // namespace
}  // namespace converttest
