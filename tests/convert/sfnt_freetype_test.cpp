// Fonts read through FreeType: the X11 fonts straight from .pcf.gz against
// the BDF path, an outline font drawn at a pixel size into a .set that the
// editor shows, and the clear refusals.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "editor/program.h"
#include "tests/convert/convert_support.h"
#include "tests/support/rig.h"
#include "tools/convert/files.h"
#include "tools/convert/freetype/freetype.h"
#include "tools/convert/sfnt/sfnt.h"
#include "tools/convert/tool.h"

namespace converttest {
namespace {

const fs::path X11Fonts = "/usr/share/fonts/X11/misc";
const fs::path DejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::string Same(const convert::Glyph& a, const convert::Glyph& b) {
  if (a.bitmap.width != b.bitmap.width || a.bitmap.height != b.bitmap.height) return "the box's size";
  if (a.bitmap.bits != b.bitmap.bits) return "the pixels";
  if (a.xoff != b.xoff || a.yoff != b.yoff) return "the box's place";
  if (a.advance != b.advance) return "the advance";
  if (a.unicode != b.unicode) return "the characters";
  return "";
}

TEST(FreetypeFonts, X11FontsFromPcfEqualTheirBdfGlyphForGlyph) {
  if (!ProgramExists("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed";
  const std::vector<fs::path> fonts = PackageFiles("xfonts-base", X11Fonts, ".pcf.gz");
  if (fonts.empty()) GTEST_SKIP() << "xfonts-base is not installed (no " << X11Fonts << "/*.pcf.gz of it)";
  testsupport::TempDir dir;
  // One shell writes every BDF, which keeps the test's own process from
  // forking once per font.
  std::vector<std::string> args = {"-c", "i=0; for f; do i=$((i+1)); pcf2bdf -o \"$i.bdf\" \"$f\" || exit 1; done",
                                   "sh"};
  for (const fs::path& f : fonts) args.push_back(f.string());
  ASSERT_EQ(RunProgram(dir.path, "sh", args).status, 0);
  std::size_t glyphs = 0;
  for (std::size_t n = 0; n < fonts.size(); ++n) {
    const fs::path& font = fonts[n];
    SCOPED_TRACE(font.string());
    const convert::Font bdf = convert::ReadBdf(convert::ReadInput((dir.path / (std::to_string(n + 1) + ".bdf")).string()));
    const convert::Font pcf = convert::ReadFreetype(convert::ReadInput(font.string()), std::nullopt);
    EXPECT_EQ(pcf.ascent, bdf.ascent);
    EXPECT_EQ(pcf.descent, bdf.descent);
    std::map<uint32_t, const convert::Glyph*> byCode;
    for (const convert::Glyph& g : bdf.glyphs) {
      if (g.code) byCode.emplace(*g.code, &g);
    }
    // FreeType names a glyph by the first code that reaches it; the BDF has
    // one glyph per code, so a glyph shared by codes stands for them all.
    std::size_t codes = 0;
    for (const convert::Glyph& g : pcf.glyphs) {
      ASSERT_TRUE(g.code);
      const auto it = byCode.find(*g.code);
      ASSERT_NE(it, byCode.end()) << "code " << *g.code << " is not in the BDF";
      convert::Glyph want = *it->second;
      if (!g.unicode.empty() && !pcf.charsetCodes) {
        // Every character of the glyph must be a BDF glyph of that drawing.
        for (const std::u32string& u : g.unicode) {
          const auto other = byCode.find(u[0]);
          ASSERT_NE(other, byCode.end()) << convert::UnicodeName(u[0]) << " is not in the BDF";
          convert::Glyph one = *other->second;
          one.unicode = g.unicode;
          ASSERT_EQ(Same(g, one), "") << convert::UnicodeName(u[0]);
        }
        codes += g.unicode.size();
      } else {
        // A font of another charset: both readers give the code the
        // character the charset gives it.
        if (!pcf.charsetCodes) want.unicode.clear();
        ASSERT_EQ(Same(g, want), "") << "code " << *g.code;
        ++codes;
      }
      ++glyphs;
    }
    const std::size_t encoded = static_cast<std::size_t>(
        std::count_if(bdf.glyphs.begin(), bdf.glyphs.end(), [](const convert::Glyph& g) { return g.code.has_value(); }));
    EXPECT_EQ(codes, encoded) << "every encoded BDF glyph is reached";
  }
  EXPECT_GT(glyphs, 100 * fonts.size());
}

// The "A" of DejaVu Sans Mono as FreeType draws it at 16 pixels, one bit a
// pixel with hinting, and the font's ascent at that size.
struct Drawn {
  std::vector<std::vector<bool>> rows;
  int left = 0, top = 0, ascent = 0;
};

Drawn FreetypeA(const fs::path& font, int size) {
  Drawn d;
  FT_Library ft = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&ft), 0);
  EXPECT_EQ(FT_New_Face(ft, font.c_str(), 0, &face), 0);
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)), 0);
  EXPECT_EQ(FT_Load_Char(face, 'A', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
  const FT_Bitmap& b = face->glyph->bitmap;
  for (unsigned y = 0; y < b.rows; ++y) {
    std::vector<bool> row;
    for (unsigned x = 0; x < b.width; ++x) row.push_back((b.buffer[static_cast<int>(y) * b.pitch + static_cast<int>(x / 8)] & (0x80 >> (x % 8))) != 0);
    d.rows.push_back(row);
  }
  d.left = face->glyph->bitmap_left;
  d.top = face->glyph->bitmap_top;
  d.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
  return d;
}

TEST(FreetypeFonts, DejaVuSansMonoAt16PixelsLoadsInTheEditorWithFreetypesA) {
  if (PackageFile("fonts-dejavu-core", DejaVuMono).empty())
    GTEST_SKIP() << "fonts-dejavu-core is not installed (no " << DejaVuMono << ")";
  testsupport::Rig rig;
  // The editor starts with normal.set: the converted font replaces the shipped one.
  const Outcome o =
      RunConvert(rig.dir.path, {"--size", "16", "--range", "65-90", DejaVuMono.string(), "normal.set"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string set = ReadBytes(rig.Path("normal.set"));
  ASSERT_GE(set.size(), 7u);
  const int width = static_cast<uint8_t>(set[4]), height = static_cast<uint8_t>(set[5]);
  EXPECT_EQ(static_cast<uint8_t>(set[3]), 65);
  const Drawn a = FreetypeA(DejaVuMono, 16);
  ASSERT_FALSE(a.rows.empty());
  // The cell's top row is the ascent, its left column the origin (no glyph
  // of A to Z reaches left of it or above the ascent in this font).
  const int top = a.ascent - a.top;
  ASSERT_GE(top, 0);
  ASSERT_GE(a.left, 0);
  ASSERT_LE(a.left + static_cast<int>(a.rows[0].size()), width);
  ASSERT_LE(top + static_cast<int>(a.rows.size()), height);

  const auto run = rig.Run(&editor::Program, false);
  EXPECT_FALSE(run.ended);
  EXPECT_EQ(run.status, 124);  // waiting at the menu for a key
  // Cell (x, y) of the grid, x from 1 at the left and y from 1 at the bottom,
  // is an 8 x 4 block whose lower-left pixel is (9x + 1, 5y + 1).
  int wrong = 0, ink = 0;
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const int r = row - top, c = col - a.left;
      const bool on = r >= 0 && c >= 0 && r < static_cast<int>(a.rows.size()) &&
                       c < static_cast<int>(a.rows[0].size()) && a.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      ink += on;
      const int x = col + 1, y = height - row;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 8; ++i) {
          if (rig.Pixel(9 * x + 1 + i, 5 * y + 1 + j) != on) ++wrong;
        }
      }
    }
  }
  EXPECT_GT(ink, 20);
  EXPECT_EQ(wrong, 0);
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* says;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

using FreetypeRefusal = CaseTest<Refusal>;

uint32_t Word32(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b.at(at + i));
  return v;
}

// Where a table of an sfnt file starts.
std::size_t TableAt(const std::string& font, const std::string& tag) {
  const std::size_t tables = Word32(font, 4) >> 16;
  for (std::size_t i = 0; i < tables; ++i) {
    if (font.substr(12 + 16 * i, 4) == tag) return Word32(font, 12 + 16 * i + 8);
  }
  ADD_FAILURE() << "no table " << tag;
  return 0;
}

// normal.set as a .ttf whose outline of "A" says it has 32767 contours,
// more than FreeType loads.
std::string TtfWithABrokenA() {
  std::vector<std::string> notes;
  std::string ttf =
      convert::WriteTtf(ReadBack(ShippedFont("normal.set")), convert::SfntOptions{"", "broken.ttf"}, notes);
  FT_Library ft = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&ft);
  FT_New_Memory_Face(ft, reinterpret_cast<const FT_Byte*>(ttf.data()), static_cast<FT_Long>(ttf.size()), 0, &face);
  const FT_UInt a = face ? FT_Get_Char_Index(face, 'A') : 0;
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(ft);
  EXPECT_NE(a, 0u);
  const std::size_t record = TableAt(ttf, "glyf") + Word32(ttf, TableAt(ttf, "loca") + 4 * a);
  ttf[record] = '\x7F';
  ttf[record + 1] = '\xFF';
  return ttf;
}

// A collection of two fonts, both the one sfnt font: the 'ttcf' header,
// then the font with its tables' offsets counted from the collection's start.
std::string CollectionOf(std::string font) {
  constexpr uint32_t Header = 20;
  const std::size_t tables = Word32(font, 4) >> 16;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t at = 12 + 16 * i + 8;
    const uint32_t moved = Word32(font, at) + Header;
    for (std::size_t k = 0; k < 4; ++k) font[at + k] = static_cast<char>((moved >> (24 - 8 * k)) & 0xFF);
  }
  const std::string header = std::string("ttcf") + std::string("\0\1\0\0", 4) + std::string("\0\0\0\2", 4) +
                             std::string("\0\0\0\x14", 4) + std::string("\0\0\0\x14", 4);
  return header + font;
}

// A collection whole converts; cut short, it is refused like a single font.
TEST(FreetypeFonts, ACollectionCutShortIsRefusedAndAWholeOneConverts) {
  testsupport::TempDir dir;
  std::vector<std::string> notes;
  const std::string ttc = CollectionOf(
      convert::WriteOtb(ReadBack(ShippedFont("normal.set")), convert::SfntOptions{"", "normal.otb"}, notes));
  WriteBytes(dir.path / "two.ttc", ttc);
  WriteBytes(dir.path / "cut.ttc", ttc.substr(0, ttc.size() - 8));
  const Outcome whole = RunConvert(dir.path, {"--size", "12", "two.ttc", "two.bdf"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  const Outcome cut = RunConvert(dir.path, {"--size", "12", "cut.ttc", "cut.bdf"});
  EXPECT_EQ(cut.status, 65) << cut.err;
  EXPECT_NE(cut.err.find("cut.ttc: byte "), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find("the file is cut short"), std::string::npos) << cut.err;
  EXPECT_FALSE(fs::exists(dir.path / "cut.bdf"));
}

// A file FreeType refuses, a size it cannot give, a font cut short or a
// glyph FreeType cannot load ends with one line and writes nothing.
TEST_P(FreetypeRefusal, EndsWithOneLineAndWritesNothing) {
  WriteBytes(dir.path / "junk.ttf", "this is not a font at all, only words");
  std::vector<std::string> notes;
  const convert::Font normal = ReadBack(ShippedFont("normal.set"));
  WriteBytes(dir.path / "normal.otb", convert::WriteOtb(normal, convert::SfntOptions{"", "normal.otb"}, notes));
  WriteBytes(dir.path / "broken.ttf", TtfWithABrokenA());
  const bool haveDejaVu = !PackageFile("fonts-dejavu-core", DejaVuMono).empty();
  if (haveDejaVu) {
    // Cut to 91 % of its bytes: FreeType would open it without the tables
    // past the cut and draw other pixels.
    const std::string whole = ReadBytes(DejaVuMono);
    WriteBytes(dir.path / "cut.ttf", whole.substr(0, whole.size() * 91 / 100));
    WriteBytes(dir.path / "cut99.ttf", whole.substr(0, whole.size() * 99 / 100));
  }
  const bool dejavu = std::any_of(c.args.begin(), c.args.end(), [](const std::string& a) {
    return a == DejaVuMono.string() || a.starts_with("cut");
  });
  if (dejavu && !haveDejaVu) {
    GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
  const Outcome o = RunConvert(dir.path, c.args);
  ExpectRefused(o, c.status, c.says, dir.path / "out.set");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreetypeRefusal,
    ::testing::Values(Refusal{"NotAFont", {"junk.ttf", "out.set"}, 65, "junk.ttf: not a font file that FreeType knows"},
                      Refusal{"NoStrikeOfThatSize", {"--size", "9", "normal.otb", "out.set"}, 65,
                              "no strike of 9 pixels; the font has 12"},
                      Refusal{"OutlinesNeedASize", {DejaVuMono.string(), "out.set"}, 64, "--size N"},
                      Refusal{"CutShort", {"--size", "16", "cut.ttf", "out.set"}, 65,
                              "the file is cut short"},
                      Refusal{"CutShortAtTheEnd", {"--size", "16", "cut99.ttf", "out.set"}, 65,
                              "the file is cut short"},
                      Refusal{"GlyphFreetypeCannotLoad", {"--size", "24", "broken.ttf", "out.set"}, 65,
                              "broken.ttf: glyph 34 (U+0041 'A'): FreeType cannot load it: a table or glyph larger than FreeType takes"}),
    CaseName());

}  // namespace
}  // namespace converttest
