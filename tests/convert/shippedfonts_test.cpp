// The shipped fonts: the build makes 8x8font.SET and normal.set, and the
// system font as C source for the hosts, from the yaff files in fonts/ with
// tegn-convert. What it makes reads back to the yaff's glyphs, at the yaff's
// codes and with its characters, and has the shape the system needs at
// start-up. (Every test of the editor starts it on these two files.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosts/core/systemfont.h"
#include "tests/convert/convert_support.h"
#include "tests/support/setfile.h"

#ifndef FONT_SOURCE_DIR
#error "FONT_SOURCE_DIR must name the folder of the shipped yaff fonts"
#endif

namespace converttest {
namespace {

struct Shipped {
  const char* set;
  const char* yaff;
  int first, last, width, height;
  convert::Encoding encoding;  // what the tool's default, auto, takes for it
  std::vector<int> blank;      // the codes without a pixel
};

const Shipped ShippedFonts[] = {
    {"8x8font.SET", "8x8font.yaff", 0, 255, 8, 8, convert::Encoding::Cp865, {0, 32, 255}},
    {"normal.set", "normal.yaff", 32, 127, 8, 12, convert::Encoding::Loadable, {32}},
};

void PrintTo(const Shipped& f, std::ostream* os) { *os << f.set; }

class ShippedFile : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedFile, ReadsBackToTheYaffsGlyphsCodesAndCharacters) {
  const Shipped& f = GetParam();
  const convert::Font set = ReadBack(ShippedFont(f.set));
  const convert::Font yaff = ReadBack(fs::path(FONT_SOURCE_DIR) / f.yaff);
  EXPECT_EQ(set.encoding, f.encoding);
  EXPECT_EQ(yaff.encoding, f.encoding);
  ASSERT_EQ(yaff.glyphs.size(), static_cast<std::size_t>(f.last - f.first + 1));
  ASSERT_EQ(set.glyphs.size(), yaff.glyphs.size());
  for (std::size_t i = 0; i < yaff.glyphs.size(); ++i) {
    const convert::Glyph &s = set.glyphs[i], &y = yaff.glyphs[i];
    SCOPED_TRACE(convert::GlyphLabel(y));
    EXPECT_EQ(y.code, static_cast<uint32_t>(f.first) + i);
    EXPECT_EQ(s.code, y.code);
    EXPECT_EQ(s.unicode, y.unicode);
    EXPECT_EQ(s.bitmap.width, f.width);
    EXPECT_EQ(s.bitmap.height, f.height);
    EXPECT_EQ(s.bitmap.bits, y.bitmap.bits);
  }
}

TEST_P(ShippedFile, HasTheHeaderWholeRecordsAndGlyphsTheSystemNeeds) {
  const Shipped& f = GetParam();
  const std::string bytes = ReadBytes(ShippedFont(f.set));
  const int glyphBytes = f.height * ((f.width + 7) / 8);
  const std::size_t size = static_cast<std::size_t>((f.last - f.first + 1) * glyphBytes) + 7;
  ASSERT_EQ(bytes.size(), (size + 127) / 128 * 128);
  EXPECT_EQ(bytes.substr(0, 7),
            testsupport::SetHeader(static_cast<uint16_t>(size), static_cast<uint8_t>(f.last - f.first),
                                   static_cast<uint8_t>(f.first), static_cast<uint8_t>(f.width),
                                   static_cast<uint8_t>(f.height), static_cast<uint8_t>(glyphBytes)));
  EXPECT_EQ(bytes.find_first_not_of('\0', size), std::string::npos) << "the record's tail is not zero";
  for (int code = f.first; code <= f.last; ++code) {
    const std::string glyph = bytes.substr(7 + static_cast<std::size_t>((code - f.first) * glyphBytes),
                                           static_cast<std::size_t>(glyphBytes));
    const bool blank = glyph.find_first_not_of('\0') == std::string::npos;
    EXPECT_EQ(blank, std::find(f.blank.begin(), f.blank.end(), code) != f.blank.end()) << "code " << code;
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ShippedFile, ::testing::ValuesIn(ShippedFonts),
                         [](const ::testing::TestParamInfo<Shipped>& p) {
                           const std::string name = p.param.set;
                           return name.substr(0, name.find('.'));
                         });

// The tool run on the yaff as the build runs it, and with the encoding and
// range that the default stands for, makes the shipped file; a range the font
// does not fill puts the loadable font's Danish letters at their second places
// too, so it is not the default.
TEST(ShippedFonts, TheDefaultEncodingAndRangeAreTheFontsOwn) {
  struct Run {
    const char* yaff;
    std::vector<std::string> options;
    const char* set;
    bool same;
  };
  const Run runs[] = {
      {"8x8font.yaff", {}, "8x8font.SET", true},
      {"8x8font.yaff", {"--encoding", "cp865", "--range", "0-255"}, "8x8font.SET", true},
      {"8x8font.yaff", {"--encoding", "loadable"}, "8x8font.SET", false},
      {"normal.yaff", {}, "normal.set", true},
      {"normal.yaff", {"--encoding", "loadable", "--range", "32-127"}, "normal.set", true},
      {"normal.yaff", {"--encoding", "cp865"}, "normal.set", false},
      {"normal.yaff", {"--range", "32-255"}, "normal.set", false},
  };
  testsupport::TempDir dir;
  for (const Run& r : runs) {
    std::vector<std::string> args = r.options;
    args.insert(args.end(), {(fs::path(FONT_SOURCE_DIR) / r.yaff).string(), "out.set"});
    SCOPED_TRACE(testing::PrintToString(args));
    const Outcome o = RunConvert(dir.path, args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(dir.path / "out.set") == ReadBytes(ShippedFont(r.set)), r.same);
  }
  // Within 32-255 the start-up font's Æ stands at 91 and again at 146.
  const convert::Font wide = ReadBack(dir.path / "out.set");
  ASSERT_EQ(wide.glyphs.size(), 224u);
  EXPECT_EQ(wide.glyphs[146 - 32].bitmap.bits, wide.glyphs[91 - 32].bitmap.bits);
  EXPECT_EQ(wide.glyphs[146 - 32].unicode, std::vector<std::u32string>{U"\u00C6"});
}

// The hosts draw the text screen with the glyphs built in from the C output:
// the system font's, code for code.
TEST(ShippedFonts, TheHostsBuiltInGlyphsAreTheSystemFonts) {
  const std::string bytes = ReadBytes(ShippedFont("8x8font.SET"));
  ASSERT_GE(bytes.size(), 7u + 2048u);
  const hosts::GlyphSet& glyphs = hosts::SystemGlyphs();
  for (std::size_t code = 0; code < 256; ++code) {
    for (std::size_t row = 0; row < 8; ++row) {
      ASSERT_EQ(glyphs[code][row], static_cast<uint8_t>(bytes[7 + code * 8 + row])) << "code " << code << " row " << row;
    }
  }
}

// The text frame is drawn from these characters cell by cell, and the help
// window's key names put 17 beside 196; the lines must meet at the cell edges.
TEST(ShippedFonts, FrameAndLineCharactersJoinAcrossCells) {
  const std::string bytes = ReadBytes(ShippedFont("8x8font.SET"));
  ASSERT_EQ(bytes.size(), 2176u);
  auto row = [&](int code, int y) { return static_cast<uint8_t>(bytes[7 + static_cast<std::size_t>(code * 8 + y)]); };
  auto column = [&](int code, int x) {
    int bits = 0;
    for (int y = 0; y < 8; ++y) bits = bits << 1 | (row(code, y) >> (7 - x) & 1);
    return bits;
  };
  constexpr int TopLeft = 0xC9, TopRight = 0xBB, BottomLeft = 0xC8, BottomRight = 0xBC;
  constexpr int Vertical = 0xBA, Horizontal = 0xCD, Line = 196, LeftArrowhead = 17;

  EXPECT_NE(column(Horizontal, 0), 0);
  EXPECT_EQ(column(Horizontal, 0), column(Horizontal, 7));
  EXPECT_NE(row(Vertical, 0), 0);
  EXPECT_EQ(row(Vertical, 0), row(Vertical, 7));
  EXPECT_NE(column(Line, 0), 0);
  EXPECT_EQ(column(Line, 0), column(Line, 7));

  EXPECT_EQ(column(TopLeft, 7), column(Horizontal, 0));
  EXPECT_EQ(row(TopLeft, 7), row(Vertical, 0));
  EXPECT_EQ(column(TopRight, 0), column(Horizontal, 7));
  EXPECT_EQ(row(TopRight, 7), row(Vertical, 0));
  EXPECT_EQ(column(BottomLeft, 7), column(Horizontal, 0));
  EXPECT_EQ(row(BottomLeft, 0), row(Vertical, 7));
  EXPECT_EQ(column(BottomRight, 0), column(Horizontal, 7));
  EXPECT_EQ(row(BottomRight, 0), row(Vertical, 7));
  // The corners' outer sides stay clear.
  EXPECT_EQ(column(TopLeft, 0) | row(TopLeft, 0), 0);
  EXPECT_EQ(column(TopRight, 7) | row(TopRight, 0), 0);
  EXPECT_EQ(column(BottomLeft, 0) | row(BottomLeft, 7), 0);
  EXPECT_EQ(column(BottomRight, 7) | row(BottomRight, 7), 0);

  // The arrowhead's base meets the line, so that the pair reads as one arrow.
  EXPECT_NE(column(LeftArrowhead, 7) & column(Line, 0), 0);
}

}  // namespace
}  // namespace converttest
