// TrueType and OpenType bitmap fonts written by tegn-convert, judged by
// readers that are not ours: the OpenType sanitiser browsers use, fontTools,
// FreeType (from the outlines alone, from the strike, and the .otb's
// strike), and HarfBuzz's hb-view. Every one must give back the source
// bitmaps pixel for pixel at the font's size.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "tests/convert/convert_support.h"
#include "machine/codepage.h"
#include "tests/support/rig.h"
#include "tools/convert/sfnt/sfnt.h"
#include "tools/convert/tool.h"

namespace converttest {
namespace {

const fs::path ConsoleFonts = "/usr/share/consolefonts";
const char* const DebianPython = "/usr/bin/python3";

struct Library {
  FT_Library ft = nullptr;
  Library() { FT_Init_FreeType(&ft); }
  ~Library() { FT_Done_FreeType(ft); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
};

struct FaceOf {
  FT_Face face = nullptr;
  FaceOf(FT_Library ft, const std::string& bytes) {
    FT_New_Memory_Face(ft, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0,
                       &face);
  }
  ~FaceOf() {
    if (face) FT_Done_Face(face);
  }
  FaceOf(const FaceOf&) = delete;
  FaceOf& operator=(const FaceOf&) = delete;
};

// How FreeType is to draw: from the outlines at a multiple of the pixel
// size, or from the strike.
enum class Way { Outlines, Strike };

// The first glyph whose FreeType drawing differs from the source, placed in
// the source's cell (scaled), or "" when all agree. Glyph i of the source is
// glyph i + 1 of the font (0 is .notdef). The glyphs of strikeOnly (source
// indices) have no outline: drawn from outlines they must come out blank.
std::string Disagreement(FT_Library ft, const std::string& bytes, const convert::Font& src, Way way, int scale,
                         const std::set<std::size_t>& strikeOnly = {}) {
  FaceOf f(ft, bytes);
  if (!f.face) return "FreeType cannot open the font";
  const int ppem = src.ascent + src.descent;
  if (way == Way::Strike) {
    if (f.face->num_fixed_sizes != 1) return "the font has " + std::to_string(f.face->num_fixed_sizes) + " strikes";
    if (FT_Select_Size(f.face, 0)) return "FreeType cannot select the strike";
    if (f.face->size->metrics.y_ppem != ppem) return "the strike is of " + std::to_string(f.face->size->metrics.y_ppem);
  } else if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(ppem * scale))) {
    return "FreeType cannot set the size";
  }
  if (f.face->num_glyphs != static_cast<FT_Long>(src.glyphs.size() + 1)) {
    return std::to_string(f.face->num_glyphs) + " glyphs in the font";
  }
  const convert::Cell cell = convert::CellOf(src, convert::AllGlyphs(src));
  const int w = cell.width * scale, h = cell.height * scale;
  const FT_Int32 flags = way == Way::Outlines ? FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_MONO;
  for (std::size_t i = 0; i < src.glyphs.size(); ++i) {
    const convert::Glyph& g = src.glyphs[i];
    const std::string which = "glyph " + std::to_string(i) + " (" + convert::GlyphLabel(g) + ")";
    if (FT_Load_Glyph(f.face, static_cast<FT_UInt>(i + 1), flags)) return which + ": FreeType cannot load it";
    FT_GlyphSlot slot = f.face->glyph;
    const FT_Glyph_Format expected = way == Way::Outlines ? FT_GLYPH_FORMAT_OUTLINE : FT_GLYPH_FORMAT_BITMAP;
    if (slot->format != expected) return which + ": not drawn the way asked";
    if (slot->advance.x != g.advance * scale * 64) {
      return which + ": advance " + std::to_string(slot->advance.x / 64.0) + ", not " + std::to_string(g.advance * scale);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) return which + ": FreeType cannot render it";
    const convert::Bitmap want = way == Way::Outlines && strikeOnly.count(i)
                                     ? convert::MakeBitmap(cell.width, cell.height)
                                     : convert::InCell(g, cell);
    std::vector<uint8_t> got(static_cast<std::size_t>(w * h), 0);
    const FT_Bitmap& b = slot->bitmap;
    const int left = slot->bitmap_left - cell.left * scale;
    const int top = (cell.bottom + cell.height) * scale - slot->bitmap_top;
    for (unsigned y = 0; y < b.rows; ++y) {
      for (unsigned x = 0; x < b.width; ++x) {
        if (!(b.buffer[static_cast<int>(y) * b.pitch + static_cast<int>(x / 8)] & (0x80 >> (x % 8)))) continue;
        const int cx = left + static_cast<int>(x), cy = top + static_cast<int>(y);
        if (cx < 0 || cy < 0 || cx >= w || cy >= h) return which + ": a pixel outside the cell";
        got[static_cast<std::size_t>(cy * w + cx)] = 1;
      }
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (got[static_cast<std::size_t>(y * w + x)] != convert::Pixel(want, x / scale, y / scale)) {
          return which + ": pixel " + std::to_string(x) + ", " + std::to_string(y) + " of the cell differs";
        }
      }
    }
  }
  return "";
}

// Twice the signed area of a contour on the pixel grid (y down): positive
// for a clockwise walk as the eye sees it.
long Area(const convert::sfnt::Contours& c, std::size_t from, std::size_t to) {
  long sum = 0;
  for (std::size_t i = from; i < to; ++i) {
    const auto& [x0, y0] = c.points[i];
    const auto& [x1, y1] = c.points[i + 1 < to ? i + 1 : from];
    sum += static_cast<long>(x0) * y1 - static_cast<long>(x1) * y0;
  }
  return sum;
}

struct Shape {
  const char* name;
  std::vector<const char*> rows;
  std::vector<long> areas;  // each contour's, in the order traced
  std::size_t leastContours;  // the regions less the holes, at least one (none for no pixels)
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class PixelOutlines : public ::testing::TestWithParam<Shape> {};

// Runs and regions merge into one contour with only its corners; holes run
// the other way; pixels that touch at a corner stay separate regions.
TEST_P(PixelOutlines, ContoursAndWinding) {
  const Shape& s = GetParam();
  convert::Bitmap b = convert::MakeBitmap(static_cast<int>(std::string(s.rows[0]).size()), static_cast<int>(s.rows.size()));
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if (s.rows[static_cast<std::size_t>(y)][x] == '#') convert::SetPixel(b, x, y);
    }
  }
  convert::sfnt::Contours c;
  convert::sfnt::TracePixels(b, c);
  ASSERT_EQ(c.ends.size(), s.areas.size());
  // The count made from the pixels alone, before any tracing.
  const convert::sfnt::OutlineSize size = convert::sfnt::SizeOfOutline(b);
  EXPECT_EQ(size.points, c.points.size());
  EXPECT_EQ(size.leastContours, s.leastContours);
  std::size_t from = 0;
  for (std::size_t i = 0; i < c.ends.size(); ++i) {
    EXPECT_EQ(Area(c, from, c.ends[i]), s.areas[i]) << "contour " << i;
    for (std::size_t k = from; k < c.ends[i]; ++k) {
      // Every point a corner: the walk turns there.
      const auto& p = c.points[k == from ? c.ends[i] - 1 : k - 1];
      const auto& q = c.points[k];
      const auto& r = c.points[k + 1 < c.ends[i] ? k + 1 : from];
      EXPECT_FALSE((p.first == q.first && q.first == r.first) || (p.second == q.second && q.second == r.second));
    }
    from = c.ends[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelOutlines,
                         ::testing::Values(Shape{"Run", {"####"}, {8}, 1},
                                           Shape{"Ell", {"#..", "#..", "###"}, {10}, 1},
                                           Shape{"Ring", {"###", "#.#", "###"}, {18, -2}, 1},
                                           Shape{"Diagonal", {"#.", ".#"}, {2, 2}, 2},
                                           Shape{"Checks", {"#.#.#.#.#", ".#.#.#.#.", "#.#.#.#.#"}, std::vector<long>(14, 2), 14},
                                           Shape{"Blank", {"...", "..."}, {}, 0}),
                         CaseName());

// The outline's size counted from the pixels is the traced one's, for
// bitmaps of every width around the byte boundaries and every density: the
// points exactly, the contours never more than traced.
TEST(PixelOutlineSize, FromThePixelsIsTheTracedOnes) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  convert::sfnt::Contours c;
  for (int width = 1; width <= 26; ++width) {
    for (int height : {1, 2, 7, 13}) {
      for (uint32_t density : {1u, 8u, 16u, 31u}) {
        convert::Bitmap b = convert::MakeBitmap(width, height);
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            if (next() % 32 < density) convert::SetPixel(b, x, y);
          }
        }
        convert::sfnt::TracePixels(b, c);
        const convert::sfnt::OutlineSize size = convert::sfnt::SizeOfOutline(b);
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", density " + std::to_string(density));
        EXPECT_EQ(size.points, c.points.size());
        EXPECT_LE(size.leastContours, c.ends.size());
        EXPECT_EQ(size.leastContours == 0, c.ends.empty());
      }
    }
  }
}

struct Written {
  std::string ttf, otb;
};

Written WriteBoth(const convert::Font& font, const std::string& stem) {
  std::vector<std::string> notes;
  Written w;
  w.ttf = convert::WriteTtf(font, convert::SfntOptions{"", stem + ".ttf"}, notes);
  w.otb = convert::WriteOtb(font, convert::SfntOptions{"", stem + ".otb"}, notes);
  return w;
}

// What ots-sanitize says of each file: "" when it passes, else its error
// lines. One shell runs it on them all, which keeps the test's own process
// from forking once per file.
std::vector<std::string> Sanitiser(const fs::path& dir, const std::vector<fs::path>& files) {
  std::vector<std::string> args = {"-c",
                                   "for f; do ots-sanitize \"$f\" >/dev/null 2>\"$f.ots\" && : >\"$f.ots\"; "
                                   "echo \"$?\" >\"$f.status\"; done",
                                   "sh"};
  for (const fs::path& f : files) args.push_back(f.string());
  RunProgram(dir, "sh", args);
  std::vector<std::string> verdicts;
  for (const fs::path& f : files) {
    const std::string status = ReadBytes(f.string() + ".status");
    const std::string said = ReadBytes(f.string() + ".ots");
    verdicts.push_back(status == "0\n" ? "" : said.empty() ? "status " + status : said);
    fs::remove(f.string() + ".status");
    fs::remove(f.string() + ".ots");
  }
  return verdicts;
}

std::string Sanitiser(const fs::path& dir, const fs::path& file) { return Sanitiser(dir, std::vector<fs::path>{file})[0]; }

// The answer of Debian's own OpenType bitmap fonts: the sanitiser takes no
// font without outlines, and a bitmap-only font has an empty 'glyf' so that
// FreeType and fontconfig treat it as one.
const std::string BitmapOnly = "ERROR: glyf: zero-length table\n";

// fontTools' verdict on a list of files, in one process.
std::string FontTools(const fs::path& dir, const std::vector<fs::path>& files) {
  std::vector<std::string> args = {FONTCHECK_PY};
  for (const fs::path& f : files) args.push_back(f.string());
  const Outcome o = RunProgram(dir, DebianPython, args);
  return o.status == 0 ? "" : o.out + o.err;
}

bool HaveFontTools() {
  testsupport::TempDir dir;
  return RunProgram(dir.path, DebianPython, {"-c", "import fontTools"}).status == 0;
}

// The other projects' checkers on written .ttf and .otb files, where they
// are installed: the sanitiser passes every .ttf and answers BitmapOnly for
// every .otb, and fontTools reads them all.
void ExpectTheCheckersPass(const fs::path& dir, const std::vector<fs::path>& files) {
  if (files.empty()) return;
  if (ProgramExists("ots-sanitize")) {
    const std::vector<std::string> said = Sanitiser(dir, files);
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(said[i], files[i].extension() == ".otb" ? BitmapOnly : "") << files[i];
    }
  }
  if (HaveFontTools()) {
    EXPECT_EQ(FontTools(dir, files), "");
  }
}

// A 36 x 36 font of codes 32 to 126, pixels of a pattern.
convert::Font BigFont() {
  convert::Font f;
  for (int code = 32; code <= 126; ++code) {
    convert::Glyph g;
    g.code = static_cast<uint32_t>(code);
    g.bitmap = convert::MakeBitmap(36, 36);
    for (int y = 0; y < 36; ++y) {
      for (int x = 0; x < 36; ++x) {
        if (Pattern(code, x, y)) convert::SetPixel(g.bitmap, x, y);
      }
    }
    f.glyphs.push_back(g);
  }
  f.byteCoded = true;
  f.baselineGuessed = true;
  return f;
}

struct Source {
  std::string name;
  convert::Font font;
};

// The shipped fonts and a font of the largest cell, read as the tool reads
// .set files (baseline guessed, characters from the default encoding).
std::vector<Source> EditorFonts(const fs::path& dir) {
  convert::Settings s;
  s.output = (dir / "big.set").string();
  std::vector<std::string> notes;
  WriteBytes(dir / "big.set", convert::FontFileBytes(BigFont(), convert::Format::Set, s, notes));
  std::vector<Source> fonts;
  for (const fs::path& p : {ShippedFont("8x8font.SET"), ShippedFont("normal.set"), dir / "big.set"}) {
    fonts.push_back({p.filename().string(), ReadBack(p)});
  }
  return fonts;
}

TEST(SfntFonts, EditorFontsComeBackFromOutlinesStrikeAndOtbPixelForPixel) {
  testsupport::TempDir dir;
  Library lib;
  for (const Source& s : EditorFonts(dir.path)) {
    SCOPED_TRACE(s.name);
    const Written w = WriteBoth(s.font, s.name);
    for (int scale : {1, 2, 3}) {
      EXPECT_EQ(Disagreement(lib.ft, w.ttf, s.font, Way::Outlines, scale), "") << "outlines at " << scale << "x";
    }
    EXPECT_EQ(Disagreement(lib.ft, w.ttf, s.font, Way::Strike, 1), "") << "the strike";
    EXPECT_EQ(Disagreement(lib.ft, w.otb, s.font, Way::Strike, 1), "") << "the .otb";
    FaceOf otb(lib.ft, w.otb);
    ASSERT_TRUE(otb.face);
    EXPECT_FALSE(FT_IS_SCALABLE(otb.face)) << "a bitmap-only font";

    // One pixel changed in the source is one glyph that no longer agrees.
    convert::Font changed = s.font;
    convert::Glyph& last = changed.glyphs.back();
    last.bitmap.bits[0] ^= 0x80;
    EXPECT_NE(Disagreement(lib.ft, w.ttf, changed, Way::Outlines, 2), "");
    EXPECT_NE(Disagreement(lib.ft, w.ttf, changed, Way::Strike, 1), "");
    EXPECT_NE(Disagreement(lib.ft, w.otb, changed, Way::Strike, 1), "");
  }
}

// A font whose glyphs stand for no character a character map can hold
// would be a font no program can select a glyph of: refused, not written.
TEST(SfntFonts, AFontWithoutCharactersIsRefused) {
  convert::Font f = ReadBack(ShippedFont("normal.set"));
  for (convert::Glyph& g : f.glyphs) g.unicode = {U"\uFFFF"};
  std::vector<std::string> notes;
  for (const bool otb : {false, true}) {
    try {
      const convert::SfntOptions o{"", otb ? "x.otb" : "x.ttf"};
      otb ? convert::WriteOtb(f, o, notes) : convert::WriteTtf(f, o, notes);
      ADD_FAILURE() << "written";
    } catch (const convert::Failure& e) {
      EXPECT_EQ(e.status, convert::ExitData);
      EXPECT_NE(e.message.find("no glyph stands for a character"), std::string::npos) << e.message;
    }
  }
}

TEST(SfntFonts, EditorFontsPassTheSanitiserAndFontTools) {
  if (!ProgramExists("ots-sanitize")) GTEST_SKIP() << "opentype-sanitizer is not installed";
  testsupport::TempDir dir;
  std::vector<fs::path> files;
  for (const Source& s : EditorFonts(dir.path)) {
    SCOPED_TRACE(s.name);
    const Written w = WriteBoth(s.font, s.name);
    WriteBytes(dir.path / (s.name + ".ttf"), w.ttf);
    WriteBytes(dir.path / (s.name + ".otb"), w.otb);
    EXPECT_EQ(Sanitiser(dir.path, dir.path / (s.name + ".ttf")), "");
    EXPECT_EQ(Sanitiser(dir.path, dir.path / (s.name + ".otb")), BitmapOnly);
    files.push_back(dir.path / (s.name + ".ttf"));
    files.push_back(dir.path / (s.name + ".otb"));
  }
  if (!HaveFontTools()) GTEST_SKIP() << "python3-fonttools is not installed for " << DebianPython;
  EXPECT_EQ(FontTools(dir.path, files), "");
}

// The sanitiser is a real judge: it refuses a file whose table lengths lie.
TEST(SfntFonts, TheSanitiserRefusesACorruptedFile) {
  if (!ProgramExists("ots-sanitize")) GTEST_SKIP() << "opentype-sanitizer is not installed";
  testsupport::TempDir dir;
  std::string ttf = WriteBoth(ReadBack(ShippedFont("normal.set")), "normal").ttf;
  // The first directory entry's length, far past the file's end.
  ttf[12 + 12] = '\x7F';
  WriteBytes(dir.path / "bad.ttf", ttf);
  EXPECT_NE(Sanitiser(dir.path, dir.path / "bad.ttf"), "");
}

// A PNG's pixels as grey levels, rows from the top.
struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

Grey ReadGrey(const fs::path& file) {
  Grey g;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return g;
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return g;
  g.width = static_cast<int>(image.width);
  g.height = static_cast<int>(image.height);
  g.pixels = std::move(pixels);
  return g;
}

// A line of text as the source bitmaps draw it: each glyph at its origin
// on the baseline, the origin moved on by its advance, the line as high as
// the font's ascent and descent.
std::vector<std::vector<bool>> LineOf(const convert::Font& f, const std::vector<const convert::Glyph*>& glyphs, int& width) {
  width = 0;
  for (const convert::Glyph* g : glyphs) width += g->advance;
  std::vector<std::vector<bool>> rows(static_cast<std::size_t>(f.ascent + f.descent),
                                      std::vector<bool>(static_cast<std::size_t>(width), false));
  int origin = 0;
  for (const convert::Glyph* g : glyphs) {
    for (int y = 0; y < g->bitmap.height; ++y) {
      for (int x = 0; x < g->bitmap.width; ++x) {
        const int row = f.ascent - (g->yoff + g->bitmap.height) + y, col = origin + g->xoff + x;
        if (convert::Pixel(g->bitmap, x, y) && row >= 0 && col >= 0 && row < f.ascent + f.descent && col < width) {
          rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = true;
        }
      }
    }
    origin += g->advance;
  }
  return rows;
}

TEST(SfntFonts, HbViewDrawsALineAsTheSourceBitmapsDo) {
  if (!ProgramExists("hb-view")) GTEST_SKIP() << "libharfbuzz-bin is not installed";
  testsupport::TempDir dir;
  std::vector<Source> fonts = EditorFonts(dir.path);
  for (const char* name : {"Lat15-VGA16.psf.gz", "Uni2-Terminus32x16.psf.gz"}) {
    const fs::path font = PackageFile("console-setup-linux", ConsoleFonts / name);
    if (!font.empty()) fonts.push_back({name, ReadBack(font)});
  }
  const std::u32string wanted = U"Hello, World! 0123456789 {|} [\\] \u00C6\u00D8\u00C5 \u00E6\u00F8\u00E5";
  for (const Source& s : fonts) {
    SCOPED_TRACE(s.name);
    // The characters the font has, each drawn by the first glyph that has it.
    std::string utf8;
    std::vector<const convert::Glyph*> glyphs;
    for (char32_t c : wanted) {
      const auto g = std::find_if(s.font.glyphs.begin(), s.font.glyphs.end(), [&](const convert::Glyph& x) {
        return std::find(x.unicode.begin(), x.unicode.end(), std::u32string(1, c)) != x.unicode.end();
      });
      if (g == s.font.glyphs.end()) continue;
      glyphs.push_back(&*g);
      std::string one;
      machine::AppendUtf8(one, c);
      utf8 += one;
    }
    ASSERT_GT(glyphs.size(), 8u);
    WriteBytes(dir.path / "line.ttf", WriteBoth(s.font, "line").ttf);
    const int size = s.font.ascent + s.font.descent;
    const Outcome o = RunProgram(dir.path, "hb-view",
                                 {"--font-size=" + std::to_string(size), "--margin=0", "--output-format=png",
                                  "--output-file=line.png", "line.ttf", utf8});
    ASSERT_EQ(o.status, 0) << o.err;
    const Grey png = ReadGrey(dir.path / "line.png");
    int width = 0;
    const auto line = LineOf(s.font, glyphs, width);
    ASSERT_EQ(png.width, width);
    ASSERT_EQ(png.height, size);
    int wrong = 0, grey = 0;
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        const uint8_t v = png.pixels[static_cast<std::size_t>(y * png.width + x)];
        grey += v != 0 && v != 255;
        wrong += (v < 128) != line[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      }
    }
    EXPECT_EQ(grey, 0) << "every pixel fully set or clear";
    EXPECT_EQ(wrong, 0);
  }
}

struct Naming {
  const char* label;
  std::vector<std::string> options;
  const char* output;
  const char* family;
};

void PrintTo(const Naming& n, std::ostream* os) { *os << n.label; }

using SfntNaming = CaseTest<Naming>;

// The family is --name or the output's name; glyphs are named from their
// characters, and the character map reaches them.
TEST_P(SfntNaming, FamilyAndGlyphNames) {
  std::vector<std::string> args = c.options;
  args.push_back(ShippedFont("normal.set").string());
  args.push_back(c.output);
  const Outcome o = RunConvert(dir.path, args);
  ASSERT_EQ(o.status, 0) << o.err;
  Library lib;
  const std::string bytes = ReadBytes(dir.path / c.output);
  FaceOf f(lib.ft, bytes);
  ASSERT_TRUE(f.face);
  EXPECT_STREQ(f.face->family_name, c.family);
  EXPECT_STREQ(f.face->style_name, "Regular");
  EXPECT_TRUE(FT_IS_FIXED_WIDTH(f.face));
  for (const auto& [ch, name] : std::vector<std::pair<char, const char*>>{{'A', "A"}, {'0', "zero"}, {' ', "space"}}) {
    const FT_UInt index = FT_Get_Char_Index(f.face, static_cast<FT_ULong>(ch));
    ASSERT_NE(index, 0u) << ch;
    char got[64] = "";
    ASSERT_EQ(FT_Get_Glyph_Name(f.face, index, got, sizeof got), 0);
    EXPECT_STREQ(got, name);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SfntNaming,
                         ::testing::Values(Naming{"TtfByName", {"--name", "Tegn Normal"}, "a.ttf", "Tegn Normal"},
                                           Naming{"TtfByFile", {}, "Normal Sans.ttf", "Normal Sans"},
                                           Naming{"OtbByName", {"--name", "Tegn"}, "b.otb", "Tegn"},
                                           Naming{"OtbByFile", {}, "tegn-8.otb", "tegn-8"}),
                         [](const ::testing::TestParamInfo<Naming>& p) { return std::string(p.param.label); });

// console-setup-linux's console fonts.
std::vector<fs::path> ConsoleFontFiles() { return PackageFiles("console-setup-linux", ConsoleFonts, ".psf.gz"); }

// Every console font written both ways into the folder; visit sees each
// source and its two files.
void WriteConsoleFonts(const fs::path& dir,
                       const std::function<void(const convert::Font&, const Written&, const fs::path&)>& visit) {
  for (const fs::path& font : ConsoleFontFiles()) {
    SCOPED_TRACE(font.string());
    const convert::Font src = ReadBack(font);
    const std::string stem = font.filename().string();
    const Written w = WriteBoth(src, stem);
    WriteBytes(dir / (stem + ".ttf"), w.ttf);
    WriteBytes(dir / (stem + ".otb"), w.otb);
    visit(src, w, dir / stem);
  }
}

TEST(SfntFonts, EveryConsoleFontComesBackFromOutlinesStrikeAndOtbAndPassesTheSanitiser) {
  if (ConsoleFontFiles().empty()) {
    GTEST_SKIP() << "console-setup-linux is not installed (no " << ConsoleFonts << "/*.psf.gz)";
  }
  testsupport::TempDir dir;
  Library lib;
  std::size_t glyphs = 0, fonts = 0;
  std::vector<fs::path> ttfs, otbs;
  WriteConsoleFonts(dir.path, [&](const convert::Font& src, const Written& w, const fs::path& stem) {
    ASSERT_EQ(Disagreement(lib.ft, w.ttf, src, Way::Outlines, 1), "");
    ASSERT_EQ(Disagreement(lib.ft, w.ttf, src, Way::Strike, 1), "");
    ASSERT_EQ(Disagreement(lib.ft, w.otb, src, Way::Strike, 1), "");
    glyphs += src.glyphs.size();
    ++fonts;
    ttfs.push_back(stem.string() + ".ttf");
    otbs.push_back(stem.string() + ".otb");
  });
  EXPECT_GE(glyphs, 256 * fonts);
  if (!ProgramExists("ots-sanitize")) GTEST_SKIP() << "opentype-sanitizer is not installed";
  const std::vector<std::string> ttf = Sanitiser(dir.path, ttfs), otb = Sanitiser(dir.path, otbs);
  for (std::size_t i = 0; i < fonts; ++i) {
    EXPECT_EQ(ttf[i], "") << ttfs[i];
    EXPECT_EQ(otb[i], BitmapOnly) << otbs[i];
  }
}

TEST(SfntFonts, EveryConsoleFontLoadsInFontTools) {
  if (ConsoleFontFiles().empty()) {
    GTEST_SKIP() << "console-setup-linux is not installed (no " << ConsoleFonts << "/*.psf.gz)";
  }
  if (!HaveFontTools()) GTEST_SKIP() << "python3-fonttools is not installed for " << DebianPython;
  testsupport::TempDir dir;
  std::vector<fs::path> files;
  WriteConsoleFonts(dir.path, [&](const convert::Font&, const Written&, const fs::path& stem) {
    files.push_back(stem.string() + ".ttf");
    files.push_back(stem.string() + ".otb");
  });
  EXPECT_EQ(FontTools(dir.path, files), "");
}

}  // namespace
}  // namespace converttest

namespace converttest {
namespace {

// The head table's created and modified times (seconds since 1904).
std::pair<uint64_t, uint64_t> HeadTimes(const std::string& font) {
  auto word = [&](std::size_t at, int size) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v = v << 8 | static_cast<uint8_t>(font.at(at + i));
    return v;
  };
  const std::size_t tables = word(4, 2);
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (font.substr(record, 4) != "head") continue;
    const std::size_t head = word(record + 8, 4);
    return {word(head + 20, 8), word(head + 28, 8)};
  }
  ADD_FAILURE() << "no head table";
  return {};
}

constexpr uint64_t From1904To1970 = 2082844800;

TEST(SfntTimes, SourceDateEpochGivesTheSameBytesTwiceAndIsTheFontsDate) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  SourceDate date("1700000000");
  for (const char* ending : {"ttf", "otb"}) {
    const std::string a = std::string("a.") + ending, b = std::string("b.") + ending;
    // The family is named, else it would come from the output's name.
    ASSERT_EQ(RunConvert(dir.path, {"--name", "Tegn", "normal.set", a}).status, 0);
    ASSERT_EQ(RunConvert(dir.path, {"--name", "Tegn", "normal.set", b}).status, 0);
    const std::string first = ReadBytes(dir.path / a);
    EXPECT_TRUE(first == ReadBytes(dir.path / b)) << ending << ": the two conversions differ";
    const auto [created, modified] = HeadTimes(first);
    EXPECT_EQ(created, 1700000000 + From1904To1970) << ending;
    EXPECT_EQ(modified, created) << ending;
  }
}

TEST(SfntTimes, WithoutSourceDateEpochTheFontIsDatedNow) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  unsetenv("SOURCE_DATE_EPOCH");
  const auto before = static_cast<uint64_t>(std::time(nullptr));
  ASSERT_EQ(RunConvert(dir.path, {"normal.set", "n.ttf"}).status, 0);
  const auto after = static_cast<uint64_t>(std::time(nullptr));
  const uint64_t created = HeadTimes(ReadBytes(dir.path / "n.ttf")).first;
  EXPECT_GE(created, before + From1904To1970);
  EXPECT_LE(created, after + From1904To1970);
}

TEST(SfntTimes, ASourceDateEpochThatIsNoCountOfSecondsIsRefusedAndNothingWritten) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  for (const char* bad : {"", "12x", "-5", "1e9", "99999999999999999999"}) {
    SourceDate date(bad);
    const Outcome o = RunConvert(dir.path, {"normal.set", "n.otb"});
    EXPECT_EQ(o.status, 64) << '"' << bad << '"';
    EXPECT_NE(o.err.find("SOURCE_DATE_EPOCH is not a count of seconds"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir.path / "n.otb")) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace converttest

namespace converttest {
namespace {

// Drawings of a square glyph of any side.
enum class Drawing { Checkerboard, Frame };

bool Drawn(Drawing d, int side, int x, int y) {
  if (d == Drawing::Checkerboard) return (x + y) % 2 == 0;
  return x == 0 || y == 0 || x == side - 1 || y == side - 1;
}

// A BDF font of Unicode characters from U+0041 on, one glyph a drawing,
// each side x side pixels from the origin, a quarter of them below the
// baseline.
std::string SquareBdf(int side, const std::vector<Drawing>& drawings) {
  const int descent = side / 4, ascent = side - descent;
  const std::string box = std::to_string(side) + " " + std::to_string(side) + " 0 " + std::to_string(-descent);
  std::string bdf = "STARTFONT 2.1\nFONT square\nSIZE " + std::to_string(side) + " 75 75\nFONTBOUNDINGBOX " + box +
                    "\nSTARTPROPERTIES 4\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT " +
                    std::to_string(ascent) + "\nFONT_DESCENT " + std::to_string(descent) +
                    "\nENDPROPERTIES\nCHARS " + std::to_string(drawings.size()) + "\n";
  static constexpr char Hex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    bdf += "STARTCHAR g" + std::to_string(i) + "\nENCODING " + std::to_string(0x41 + i) + "\nSWIDTH 1000 0\nDWIDTH " +
           std::to_string(side) + " 0\nBBX " + box + "\nBITMAP\n";
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < (side + 7) / 8 * 8; x += 4) {
        int nibble = 0;
        for (int k = 0; k < 4; ++k) nibble = nibble << 1 | (x + k < side && Drawn(drawings[i], side, x + k, y));
        bdf += Hex[nibble];
      }
      bdf += "\n";
    }
    bdf += "ENDCHAR\n";
  }
  return bdf + "ENDFONT\n";
}

struct BigGlyphs {
  const char* name;
  int side;
  std::vector<Drawing> drawings;
  const char* ttfSays;  // the .ttf's one line of refusal, or its note; null: neither
  bool ttfRefused;
  const char* otbRefusal;  // null: written
  std::set<std::size_t> strikeOnly;
  bool strike;  // the .ttf has one
};

void PrintTo(const BigGlyphs& b, std::ostream* os) { *os << b.name; }

using SfntBigGlyphs = CaseTest<BigGlyphs>;

// Glyphs of every size up to the largest a reader takes: written so that
// FreeType draws them back pixel for pixel and the sanitiser and fontTools
// find nothing wrong, or refused with one line. A glyph of more outline
// than TrueType takes is left to the strike; a font the strike cannot hold
// either is refused.
TEST_P(SfntBigGlyphs, ComeBackPixelForPixelOrAreRefusedWithOneLine) {
  WriteBytes(dir.path / "big.bdf", SquareBdf(c.side, c.drawings));
  const convert::Font src = ReadBack(dir.path / "big.bdf");
  Library lib;
  std::vector<fs::path> written;

  const Outcome ttf = RunConvert(dir.path, {"big.bdf", "big.ttf"});
  if (c.ttfRefused) {
    ExpectRefused(ttf, 65, c.ttfSays, dir.path / "big.ttf");
  } else {
    ASSERT_EQ(ttf.status, 0) << ttf.err;
    if (c.ttfSays) {
      EXPECT_NE(ttf.err.find(c.ttfSays), std::string::npos) << ttf.err;
    } else {
      EXPECT_EQ(ttf.err.find("strike"), std::string::npos) << ttf.err;
      EXPECT_EQ(ttf.err.find("outline"), std::string::npos) << ttf.err;
    }
    const std::string bytes = ReadBytes(dir.path / "big.ttf");
    EXPECT_EQ(Disagreement(lib.ft, bytes, src, Way::Outlines, 1, c.strikeOnly), "") << "outlines";
    if (c.strike) {
      EXPECT_EQ(Disagreement(lib.ft, bytes, src, Way::Strike, 1), "") << "the strike";
    }
    written.push_back(dir.path / "big.ttf");
  }

  const Outcome otb = RunConvert(dir.path, {"big.bdf", "big.otb"});
  if (c.otbRefusal) {
    ExpectRefused(otb, 65, c.otbRefusal, dir.path / "big.otb");
  } else {
    ASSERT_EQ(otb.status, 0) << otb.err;
    EXPECT_EQ(Disagreement(lib.ft, ReadBytes(dir.path / "big.otb"), src, Way::Strike, 1), "") << "the .otb";
    written.push_back(dir.path / "big.otb");
  }

  ExpectTheCheckersPass(dir.path, written);
}

constexpr const char* BeyondStrike = "no bitmap strike can hold it: a strike of ";
constexpr const char* StrikeMetrics = "is more than its byte-sized metrics hold";

INSTANTIATE_TEST_SUITE_P(
    Cases, SfntBigGlyphs,
    ::testing::Values(
        BigGlyphs{"Checkerboard64", 64, {Drawing::Checkerboard, Drawing::Frame}, nullptr, false, nullptr, {}, true},
        // 5000 contours: the strike alone draws it.
        BigGlyphs{"Checkerboard100",
                  100,
                  {Drawing::Checkerboard, Drawing::Frame},
                  "big.ttf: glyph U+0041 'g0' has more outline than the 4094 contours and 32763 points a TrueType "
                  "glyph may have; only the bitmap strike draws it, at 100 pixels",
                  false,
                  nullptr,
                  {0},
                  true},
        BigGlyphs{"Checkerboard170", 170, {Drawing::Checkerboard}, BeyondStrike, true, StrikeMetrics, {}, false},
        BigGlyphs{"Checkerboard256", 256, {Drawing::Checkerboard}, BeyondStrike, true, StrikeMetrics, {}, false},
        BigGlyphs{"Checkerboard512", 512, {Drawing::Frame, Drawing::Checkerboard}, BeyondStrike, true,
                  StrikeMetrics, {}, false},
        // Few points however large: outlines without a strike.
        BigGlyphs{"Frame256", 256, {Drawing::Frame}, "big.ttf: no bitmap strike, only outlines", false,
                  StrikeMetrics, {}, false},
        BigGlyphs{"Frame512", 512, {Drawing::Frame, Drawing::Frame}, "big.ttf: no bitmap strike, only outlines",
                  false, StrikeMetrics, {}, false}),
    CaseName());

}  // namespace
}  // namespace converttest

namespace converttest {
namespace {

// A BDF font of count glyphs of one pixel each, the pixel's place in an
// 8 x 8 cell from the glyph's number, for the characters from first on,
// every step-th (past the surrogates and U+FFFE and U+FFFF, into the second
// plane).
std::string ManyGlyphBdf(int count, uint32_t first = 0x20, uint32_t step = 1) {
  std::string bdf = "STARTFONT 2.1\nFONT many\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -2\nSTARTPROPERTIES 4\n"
                    "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT 6\nFONT_DESCENT 2\n"
                    "ENDPROPERTIES\nCHARS " + std::to_string(count) + "\n";
  uint32_t c = first;
  for (int i = 0; i < count; ++i, c += step) {
    while ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) ++c;
    bdf += "STARTCHAR g" + std::to_string(i) + "\nENCODING " + std::to_string(c) + "\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 1 1 " +
           std::to_string(i % 8) + " " + std::to_string(i / 8 % 8 - 2) + "\nBITMAP\n80\nENDCHAR\n";
  }
  return bdf + "ENDFONT\n";
}

// The most glyphs a font file holds besides .notdef: every one drawn back
// from the outlines, the strike and the .otb, and read by the sanitiser and
// fontTools without a word. A 'post' table names at most 32510 of them;
// beyond, the glyphs are unnamed (readers name them from their characters).
TEST(SfntManyGlyphs, The65534GlyphsOfAFullFontComeBackAndReadWithoutAWarning) {
  testsupport::TempDir dir;
  WriteBytes(dir.path / "many.bdf", ManyGlyphBdf(65534));
  const convert::Font src = ReadBack(dir.path / "many.bdf");
  ASSERT_EQ(src.glyphs.size(), 65534u);
  Library lib;
  std::vector<fs::path> files;
  for (const char* out : {"many.ttf", "many.otb"}) {
    const Outcome o = RunConvert(dir.path, {"many.bdf", out});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("tegn-convert: note: " + std::string(out) +
                         ": 65534 glyphs are more than the 32510 names a 'post' table holds; the glyphs are left "
                         "unnamed\n"),
              std::string::npos)
        << o.err;
    files.push_back(dir.path / out);
  }
  const std::string ttf = ReadBytes(files[0]), otb = ReadBytes(files[1]);
  EXPECT_EQ(Disagreement(lib.ft, ttf, src, Way::Outlines, 1), "");
  EXPECT_EQ(Disagreement(lib.ft, ttf, src, Way::Strike, 1), "");
  EXPECT_EQ(Disagreement(lib.ft, otb, src, Way::Strike, 1), "");
  FaceOf face(lib.ft, ttf);
  ASSERT_TRUE(face.face);
  EXPECT_FALSE(FT_HAS_GLYPH_NAMES(face.face));
  // The last glyph, beyond the first plane, is reached by its character.
  EXPECT_EQ(FT_Get_Char_Index(face.face, 0x1081F), 65534u);
  ExpectTheCheckersPass(dir.path, files);
}

// Characters that run apart too often for a character map of format 4
// (20000 of them, every other one) are mapped by format 12 alone, which
// FreeType, the sanitiser and fontTools read.
TEST(SfntManyGlyphs, CharactersBeyondWhatFormat4HoldsAreMappedByFormat12) {
  testsupport::TempDir dir;
  WriteBytes(dir.path / "apart.bdf", ManyGlyphBdf(20000, 0x100, 2));
  const convert::Font src = ReadBack(dir.path / "apart.bdf");
  Library lib;
  std::vector<fs::path> files;
  for (const char* out : {"apart.ttf", "apart.otb"}) {
    const Outcome o = RunConvert(dir.path, {"apart.bdf", out});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(std::string(out) + ": the characters run apart too often for a character map of format 4"),
              std::string::npos)
        << o.err;
    files.push_back(dir.path / out);
    const std::string bytes = ReadBytes(dir.path / out);
    EXPECT_EQ(Disagreement(lib.ft, bytes, src, Way::Strike, 1), "") << out;
    FaceOf face(lib.ft, bytes);
    ASSERT_TRUE(face.face);
    std::size_t unreached = 0;
    for (FT_UInt i = 0; i < 20000; ++i) unreached += FT_Get_Char_Index(face.face, 0x100 + 2 * i) != i + 1;
    EXPECT_EQ(unreached, 0u) << out;
    EXPECT_EQ(FT_Get_Char_Index(face.face, 0x101), 0u) << out;
  }
  ExpectTheCheckersPass(dir.path, files);
}

// Up to 32510 glyphs every glyph is named by the 'post' table, the last
// name's index its largest; one glyph more and none is.
TEST(SfntManyGlyphs, GlyphNamesUpToTheMostAPostTableHolds) {
  testsupport::TempDir dir;
  Library lib;
  for (const int count : {32510, 32511}) {
    SCOPED_TRACE(count);
    WriteBytes(dir.path / "names.bdf", ManyGlyphBdf(count));
    const Outcome o = RunConvert(dir.path, {"names.bdf", "names.ttf"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("left unnamed") != std::string::npos, count > 32510) << o.err;
    const std::string bytes = ReadBytes(dir.path / "names.ttf");  // FreeType reads it while the face lives
    FaceOf face(lib.ft, bytes);
    ASSERT_TRUE(face.face);
    ASSERT_EQ(FT_HAS_GLYPH_NAMES(face.face) != 0, count <= 32510);
    if (count > 32510) continue;
    // Each name that of its character: "space" and the like for ASCII,
    // uniXXXX beyond.
    std::size_t wrong = 0;
    for (int i = 1; i <= count; ++i) {
      char name[64] = "";
      FT_Get_Glyph_Name(face.face, static_cast<FT_UInt>(i), name, sizeof name);
      const uint32_t c = 0x20 + static_cast<uint32_t>(i - 1);  // below the surrogates
      char want[16];
      std::snprintf(want, sizeof want, "uni%04X", c);
      if (c >= 0x7F ? std::string(name) != want : std::string(name).empty()) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    char space[64] = "";
    FT_Get_Glyph_Name(face.face, 1, space, sizeof space);
    EXPECT_STREQ(space, "space");
    if (HaveFontTools()) {
      EXPECT_EQ(FontTools(dir.path, {dir.path / "names.ttf"}), "");
    }
  }
}

}  // namespace
}  // namespace converttest
