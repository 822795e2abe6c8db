// Real fonts from Debian's packages, where they are installed, each test
// reading only the files its package lists: every console font of
// console-setup-linux through BDF and back, the X11 fonts of xfonts-base (as
// pcf2bdf writes them out) against what bdf2psf makes of them, and console
// fonts loaded by the editor itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/program.h"
#include "tests/convert/convert_support.h"
#include "tools/convert/files.h"
#include "tests/support/rig.h"

namespace converttest {
namespace {

const fs::path ConsoleFonts = "/usr/share/consolefonts";
const fs::path X11Fonts = "/usr/share/fonts/X11/misc";
const fs::path Bdf2psfData = "/usr/share/bdf2psf";

// The differences between two fonts' glyphs and Unicode tables, position by
// position; empty when they are the same.
std::string Differences(const convert::Font& a, const convert::Font& b) {
  if (a.glyphs.size() != b.glyphs.size()) {
    return std::to_string(a.glyphs.size()) + " glyphs against " + std::to_string(b.glyphs.size());
  }
  for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
    const convert::Glyph& x = a.glyphs[i];
    const convert::Glyph& y = b.glyphs[i];
    if (x.bitmap.width != y.bitmap.width || x.bitmap.height != y.bitmap.height ||
        x.bitmap.bits != y.bitmap.bits) {
      return "the bitmap of glyph " + std::to_string(i);
    }
    if (x.unicode != y.unicode) return "the Unicode entry of glyph " + std::to_string(i);
  }
  return "";
}

TEST(ConsoleFonts, EveryOneGoesToBdfAndBackWithItsBitmapsAndUnicodeTable) {
  const std::vector<fs::path> fonts = PackageFiles("console-setup-linux", ConsoleFonts, ".psf.gz");
  if (fonts.empty()) {
    GTEST_SKIP() << "console-setup-linux is not installed (no " << ConsoleFonts << "/*.psf.gz)";
  }
  testsupport::TempDir dir;
  // One converter run for the package to BDF and one for the BDFs back to
  // PSF: each output holds the bytes a conversion of its own would write.
  const fs::path bdf = dir.path / "bdf", psf = dir.path / "psf";
  fs::create_directories(bdf);
  fs::create_directories(psf);
  std::vector<std::string> originals, bdfs;
  for (const fs::path& font : fonts) {
    originals.push_back(font.string());
    bdfs.push_back((bdf / font.stem().stem()).string() + ".bdf");
  }
  ASSERT_EQ(ConvertAll(dir.path, "bdf", bdf.string(), originals), "");
  ASSERT_EQ(ConvertAll(dir.path, "psf", psf.string(), bdfs), "");
  std::size_t checked = 0, withTables = 0;
  for (const fs::path& font : fonts) {
    SCOPED_TRACE(font.string());
    const convert::Font original = ReadBack(font);
    const convert::Font result = ReadBack((psf / font.stem().stem()).string() + ".psf");
    EXPECT_EQ(Differences(original, result), "");
    ++checked;
    if (convert::CarriesUnicode(original)) ++withTables;
  }
  EXPECT_EQ(checked, fonts.size());
  EXPECT_GT(withTables, fonts.size() / 2);
}

// The font's name (XLFD) from its FONT property: the first string of the
// file that has the 14 dashes of one.
std::string Xlfd(const std::string& bytes) {
  for (std::size_t at = bytes.find('-'); at != std::string::npos; at = bytes.find('-', at + 1)) {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) break;
    const std::string text = bytes.substr(at, end - at);
    if (std::count(text.begin(), text.end(), '-') == 14) return text;
    at = end;
  }
  return "";
}

// xfonts-base's X11 fonts of fixed cells whose codes are Unicode, by the
// names they give themselves.
std::vector<fs::path> UnicodeCellFonts() {
  std::vector<fs::path> files;
  for (const fs::path& file : PackageFiles("xfonts-base", X11Fonts, ".pcf.gz")) {
    std::vector<std::string> fields;
    std::stringstream parts(Xlfd(convert::ReadInput(file.string()).bytes));
    for (std::string f; std::getline(parts, f, '-');) fields.push_back(f);
    if (fields.size() != 15) continue;
    std::string spacing = fields[11], registry = fields[13];
    std::transform(registry.begin(), registry.end(), registry.begin(), ::tolower);
    if (registry == "iso10646" && (spacing == "c" || spacing == "m" || spacing == "C" || spacing == "M")) {
      files.push_back(file);
    }
  }
  return files;
}

TEST(X11Fonts, BdfConvertsToPsfAsBdf2psfMakesItGlyphForGlyph) {
  if (!ProgramExists("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed";
  if (!ProgramExists("bdf2psf") || !fs::exists(Bdf2psfData / "fontsets")) {
    GTEST_SKIP() << "bdf2psf is not installed";
  }
  const std::vector<fs::path> fonts = UnicodeCellFonts();
  if (fonts.empty()) GTEST_SKIP() << "xfonts-base is not installed (no Unicode fonts of it in " << X11Fonts << ")";
  testsupport::TempDir dir;
  // No equivalents: every character of bdf2psf's font is the BDF's own glyph.
  WriteBytes(dir.path / "none.equivalents", "");
  const std::string sets = (Bdf2psfData / "ascii.set").string() + "+" + (Bdf2psfData / "linux.set").string() +
                           "+" + (Bdf2psfData / "fontsets" / "Uni2.512").string() +
                           "+:" + (Bdf2psfData / "useful.set").string();
  std::size_t glyphs = 0;
  for (const fs::path& file : fonts) {
    SCOPED_TRACE(file.string());
    ASSERT_EQ(RunProgram(dir.path, "pcf2bdf", {"-o", "x.bdf", file.string()}).status, 0);
    const Outcome ours = RunConvert(dir.path, {"x.bdf", "ours.psf"});
    ASSERT_EQ(ours.status, 0) << ours.err;
    const Outcome ref =
        RunProgram(dir.path, "bdf2psf", {"--fb", "x.bdf", "none.equivalents", sets, "512", "ref.psf"});
    ASSERT_EQ(ref.status, 0) << ref.err;
    const convert::Font mine = ReadBack(dir.path / "ours.psf");
    const convert::Font theirs = ReadBack(dir.path / "ref.psf");
    std::map<char32_t, const convert::Glyph*> byChar;
    for (const convert::Glyph& g : mine.glyphs) {
      for (const std::u32string& t : g.unicode) {
        if (t.size() == 1) byChar.emplace(t[0], &g);
      }
    }
    for (const convert::Glyph& g : theirs.glyphs) {
      for (const std::u32string& t : g.unicode) {
        if (t.size() != 1) continue;
        const auto it = byChar.find(t[0]);
        ASSERT_NE(it, byChar.end()) << convert::UnicodeName(t[0]) << " is missing";
        EXPECT_EQ(it->second->bitmap.width, g.bitmap.width);
        EXPECT_EQ(it->second->bitmap.height, g.bitmap.height);
        EXPECT_TRUE(it->second->bitmap.bits == g.bitmap.bits) << convert::UnicodeName(t[0]) << " differs";
        ++glyphs;
      }
    }
  }
  EXPECT_GT(glyphs, 400 * fonts.size());
}

// The 8 x 16 and 8 x 8 console fonts become .set fonts that the editor loads
// at start-up: its grid shows the first glyph, pixel for pixel.
struct EditorCase {
  const char* font;
  int width;
  int height;
};

void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.font; }

class ConsoleFontInEditor : public ::testing::TestWithParam<EditorCase> {};

TEST_P(ConsoleFontInEditor, TheGridShowsItsFirstGlyph) {
  const EditorCase& c = GetParam();
  const fs::path font = PackageFile("console-setup-linux", ConsoleFonts / c.font);
  if (font.empty()) GTEST_SKIP() << "console-setup-linux is not installed (no " << ConsoleFonts / c.font << ")";
  testsupport::Rig rig;
  // The editor starts with normal.set: the converted font replaces the shipped one.
  const Outcome o = RunConvert(rig.dir.path, {"--range", "65-90", font.string(), "normal.set"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string set = ReadBytes(rig.Path("normal.set"));
  ASSERT_GE(set.size(), 7u);
  EXPECT_EQ(static_cast<uint8_t>(set[3]), 65);
  EXPECT_EQ(static_cast<uint8_t>(set[4]), c.width);
  EXPECT_EQ(static_cast<uint8_t>(set[5]), c.height);

  // The glyph of "A" as the console font has it.
  const convert::Font console = ReadBack(font);
  const auto a = std::find_if(console.glyphs.begin(), console.glyphs.end(), [](const convert::Glyph& g) {
    return std::find(g.unicode.begin(), g.unicode.end(), U"A") != g.unicode.end();
  });
  ASSERT_NE(a, console.glyphs.end());
  ASSERT_FALSE(convert::IsBlank(a->bitmap));

  const auto run = rig.Run(&editor::Program, false);
  EXPECT_FALSE(run.ended);
  EXPECT_EQ(run.status, 124);  // waiting at the menu for a key
  // Cell (x, y) of the grid, x from 1 at the left and y from 1 at the bottom,
  // is an 8 x 4 block whose lower-left pixel is (9x + 1, 5y + 1).
  int wrong = 0, inkCells = 0;
  for (int y = 1; y <= c.height; ++y) {
    for (int x = 1; x <= c.width; ++x) {
      const bool ink = convert::Pixel(a->bitmap, x - 1, c.height - y);
      inkCells += ink;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 8; ++i) {
          if (rig.Pixel(9 * x + 1 + i, 5 * y + 1 + j) != ink) ++wrong;
        }
      }
    }
  }
  EXPECT_GT(inkCells, 0);
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ConsoleFontInEditor,
                         ::testing::Values(EditorCase{"Lat15-VGA16.psf.gz", 8, 16},
                                           EditorCase{"Lat15-VGA8.psf.gz", 8, 8}),
                         [](const ::testing::TestParamInfo<EditorCase>& p) {
                           return std::string(p.param.height == 16 ? "VGA16" : "VGA8");
                         });

}  // namespace
}  // namespace converttest
