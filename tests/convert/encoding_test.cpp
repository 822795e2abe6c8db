// The default encoding follows the system: the loadable fonts keep Æ Ø Å
// æ ø å at the 7-bit places of [ \ ] { | }, the system font at their code
// page 865 places. Both ways: the start-up font's Æ comes out as U+00C6,
// and a console font's Æ goes in at 91 (and 146), where the editor's sample
// draws it from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "tests/convert/convert_support.h"
#include "tests/support/screenread.h"

namespace converttest {
namespace {

const fs::path Lat15 = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";

const convert::Glyph* WithCode(const convert::Font& font, uint32_t code) {
  for (const convert::Glyph& g : font.glyphs) {
    if (g.code == code) return &g;
  }
  return nullptr;
}

const convert::Glyph* WithCharacter(const convert::Font& font, char32_t u) {
  for (const convert::Glyph& g : font.glyphs) {
    if (std::find(g.unicode.begin(), g.unicode.end(), std::u32string(1, u)) != g.unicode.end()) return &g;
  }
  return nullptr;
}

TEST(DefaultEncoding, TheStartupFontsDanishLettersComeOutAsThemselves) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  ASSERT_EQ(RunConvert(dir.path, {"normal.set", "normal.psf"}).status, 0);
  const convert::Font psf = ReadBack(dir.path / "normal.psf");
  const std::pair<uint32_t, char32_t> letters[] = {{91, U'\u00C6'},  {92, U'\u00D8'},  {93, U'\u00C5'},
                                                   {123, U'\u00E6'}, {124, U'\u00F8'}, {125, U'\u00E5'},
                                                   {65, U'A'}};
  for (const auto& [code, letter] : letters) {
    const convert::Glyph* g = WithCode(psf, code);
    ASSERT_NE(g, nullptr) << code;
    EXPECT_EQ(g->unicode, std::vector<std::u32string>{std::u32string(1, letter)}) << code;
  }
  // The system font is the machine's code page: its 91 is "[" and its 146 Æ.
  fs::copy_file(ShippedFont("8x8font.SET"), dir.path / "8x8font.SET");
  ASSERT_EQ(RunConvert(dir.path, {"8x8font.SET", "system.psf"}).status, 0);
  const convert::Font system = ReadBack(dir.path / "system.psf");
  EXPECT_EQ(WithCode(system, 91)->unicode, std::vector<std::u32string>{U"["});
  EXPECT_EQ(WithCode(system, 146)->unicode, std::vector<std::u32string>{U"\u00C6"});
}

// Every row shows the glyph's code in its bits: no two glyphs are alike.
bool CodeBits(int code, int x, int y) { return (((code >> (x % 8)) ^ y) & 1) != 0; }

TEST(DefaultEncoding, ALoadableFontOfAllCodesGoesOutAndBackWithBothPlaces) {
  testsupport::TempDir dir;
  // 16 x 16, codes 0 to 255, every glyph different: not the system font's shape.
  WriteBytes(dir.path / "all.set", testsupport::MakeFontFile(16, 16, 0, 255, CodeBits));
  const convert::Font original = ReadBack(dir.path / "all.set");
  ASSERT_NE(WithCode(original, 91)->bitmap.bits, WithCode(original, 146)->bitmap.bits);
  for (const char* middle : {"all.bdf", "all.psf", "all.yaff"}) {
    SCOPED_TRACE(middle);
    ASSERT_EQ(RunConvert(dir.path, {"all.set", middle}).status, 0);
    const convert::Font font = ReadBack(dir.path / middle);
    // The 7-bit place has the letter first: a reader by character finds it.
    const convert::Glyph* ae = WithCharacter(font, U'\u00C6');
    ASSERT_NE(ae, nullptr);
    EXPECT_EQ(ae->bitmap.bits, WithCode(original, 91)->bitmap.bits);
    ASSERT_EQ(RunConvert(dir.path, {middle, "back.set"}).status, 0);
    EXPECT_EQ(ReadBytes(dir.path / "back.set"), ReadBytes(dir.path / "all.set"));
  }
}

// Where the glyph's 8 x 16 pixels stand in a PBM of the screen, left to
// right from (x, y), y from the top.
bool Shows(const std::string& pbm, int x, int y, const convert::Bitmap& b) {
  constexpr std::size_t Header = 11, RowBytes = 90;  // "P4\n720 344\n"
  for (int j = 0; j < b.height; ++j) {
    for (int i = 0; i < b.width; ++i) {
      const std::size_t at = Header + static_cast<std::size_t>(y + j) * RowBytes + static_cast<std::size_t>(x + i) / 8;
      const bool set = (static_cast<uint8_t>(pbm[at]) >> (7 - (x + i) % 8)) & 1;
      if (set != convert::Pixel(b, i, j)) return false;
    }
  }
  return true;
}

// Whether the two glyphs stand side by side anywhere on the screen.
bool ShowsPair(const std::string& pbm, const convert::Bitmap& a, const convert::Bitmap& b) {
  if (pbm.substr(0, 11) != "P4\n720 344\n") return false;
  for (int y = 0; y + a.height <= 344; ++y) {
    for (int x = 0; x + a.width + b.width <= 720; ++x) {
      if (Shows(pbm, x, y, a) && Shows(pbm, x + a.width, y, b)) return true;
    }
  }
  return false;
}

// The sample ("Udskriv prøve") of the console font converted into the
// editor's start-up font, through tegn's headless host.
std::string SampleScreen(const fs::path& dir, const std::vector<std::string>& options) {
  fs::copy_file(ShippedFont("8x8font.SET"), dir / "8x8font.SET", fs::copy_options::overwrite_existing);
  std::vector<std::string> args = options;
  args.insert(args.end(), {Lat15.string(), "normal.set"});
  const Outcome o = RunConvert(dir, args);
  if (o.status != 0) return "convert: " + o.err;
  WriteBytes(dir / "keys", "\"pu\" !graphics " + (dir / "sample.pbm").string() + "\n");
  hosts::HostIo io{[](std::string_view) {}, [](std::string_view) {}};
  hosts::Main({"--dir", dir.string(), "--keys", (dir / "keys").string()}, &editor::Program, hosts::Hosts{}, io);
  return ReadBytes(dir / "sample.pbm");
}

TEST(DefaultEncoding, AConsoleFontsDanishLettersGoWhereTheSampleDrawsThem) {
  if (PackageFile("console-setup-linux", Lat15).empty())
    GTEST_SKIP() << "console-setup-linux is not installed (no " << Lat15 << ")";
  testsupport::TempDir dir;
  const convert::Font console = ReadBack(Lat15);
  const convert::Glyph* ae = WithCharacter(console, U'\u00C6');
  const convert::Glyph* ae2 = WithCharacter(console, U'\u00E6');
  ASSERT_TRUE(ae && ae2);

  ASSERT_EQ(RunConvert(dir.path, {Lat15.string(), "vga.set"}).status, 0);
  const convert::Font set = ReadBack(dir.path / "vga.set");
  for (uint32_t code : {91u, 146u}) {
    const convert::Glyph* g = WithCode(set, code);
    ASSERT_NE(g, nullptr) << code;
    EXPECT_EQ(g->bitmap.bits, ae->bitmap.bits) << code;
  }
  EXPECT_EQ(WithCode(set, 123)->bitmap.bits, ae2->bitmap.bits);

  // The sample's last two characters, Æ and æ, drawn from 91 and 123.
  EXPECT_TRUE(ShowsPair(SampleScreen(dir.path, {}), ae->bitmap, ae2->bitmap));
  // With the machine's code page the same places hold "[" and "{" instead.
  EXPECT_FALSE(ShowsPair(SampleScreen(dir.path, {"--encoding", "cp865"}), ae->bitmap, ae2->bitmap));
}

}  // namespace
}  // namespace converttest
