// How codes, characters and glyph boxes carry over: the encodings' tables,
// the choice of byte codes for a .set font, glyphs placed in the one cell by
// their boxes, characters beyond ENCODING kept through BDF, and --info.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tests/support/setfile.h"
#include "tools/convert/byteview.h"
#include "tools/convert/encodings.h"

namespace converttest {
namespace {

using convert::Encoding;

struct CodeCase {
  Encoding encoding;
  uint8_t code;
  std::optional<char32_t> unicode;
};

const CodeCase CodeCases[] = {
    {Encoding::Cp865, 0, U'\0'},          // the null character, not a second space
    {Encoding::Cp865, 1, U'\u263A'},      // the code page's graphic set
    {Encoding::Cp865, 65, U'A'},
    {Encoding::Cp865, 127, U'\u2302'},
    {Encoding::Cp865, 134, U'\u00E5'},    // å
    {Encoding::Cp865, 145, U'\u00E6'},    // æ
    {Encoding::Cp865, 155, U'\u00F8'},    // ø
    {Encoding::Cp865, 157, U'\u00D8'},    // Ø
    {Encoding::Cp865, 175, U'\u00A4'},    // ¤
    {Encoding::Cp437, 134, U'\u00E5'},
    {Encoding::Cp437, 155, U'\u00A2'},    // ¢
    {Encoding::Cp437, 157, U'\u00A5'},    // ¥
    {Encoding::Cp437, 175, U'\u00BB'},    // »
    {Encoding::Cp437, 219, U'\u2588'},
    {Encoding::Iso646Dk, 0x5B, U'\u00C6'},  // Æ Ø Å æ ø å at [ \ ] { | }
    {Encoding::Iso646Dk, 0x5C, U'\u00D8'},
    {Encoding::Iso646Dk, 0x5D, U'\u00C5'},
    {Encoding::Iso646Dk, 0x7B, U'\u00E6'},
    {Encoding::Iso646Dk, 0x7C, U'\u00F8'},
    {Encoding::Iso646Dk, 0x7D, U'\u00E5'},
    {Encoding::Iso646Dk, 0x41, U'A'},
    {Encoding::Iso646Dk, 0x80, std::nullopt},  // a 7-bit set
    {Encoding::Latin1, 0xE6, U'\u00E6'},
    {Encoding::Latin1, 0x80, U'\u0080'},
    {Encoding::None, 0x41, std::nullopt},
};

TEST(Encodings, ByteToCharacter) {
  for (const CodeCase& c : CodeCases) {
    SCOPED_TRACE(std::string(convert::EncodingName(c.encoding)) + " " + std::to_string(c.code));
    EXPECT_EQ(convert::ToUnicode(c.encoding, c.code), c.unicode);
    if (c.unicode) {
      EXPECT_EQ(convert::FromUnicode(c.encoding, *c.unicode), c.code);
    }
  }
}

TEST(Encodings, EveryCharacterGoesBackToItsOwnByte) {
  for (Encoding e : {Encoding::Cp865, Encoding::Iso646Dk, Encoding::Cp437, Encoding::Latin1}) {
    SCOPED_TRACE(convert::EncodingName(e));
    int mapped = 0;
    for (int code = 0; code < 256; ++code) {
      const auto u = convert::ToUnicode(e, static_cast<uint8_t>(code));
      if (!u) continue;
      ++mapped;
      EXPECT_EQ(convert::FromUnicode(e, *u), code) << code;
    }
    EXPECT_EQ(mapped, e == Encoding::Iso646Dk ? 128 : 256);
  }
  // The Danish set has no brackets; the code pages have no CJK.
  EXPECT_FALSE(convert::FromUnicode(Encoding::Iso646Dk, U'['));
  EXPECT_FALSE(convert::FromUnicode(Encoding::Cp865, U'\u4E00'));
}

convert::Glyph Char(std::u32string chars, std::optional<uint32_t> code = std::nullopt, bool ink = true) {
  convert::Glyph g;
  if (!chars.empty()) g.unicode.push_back(chars);
  g.code = code;
  g.bitmap = convert::MakeBitmap(8, 8);
  if (ink) convert::SetPixel(g.bitmap, 1, 1);
  return g;
}

TEST(ByteCodes, AUnicodeFontTakesTheCodesOfItsCharactersInTheEncoding) {
  convert::Font font;
  font.glyphs.push_back(Char(U"A", 0));
  font.glyphs.push_back(Char(U"\u00E6", 1));   // æ: 145 in cp865, 0x7B in iso646-dk
  font.glyphs.push_back(Char(U"\u00A2", 2));   // ¢: 155 in cp437 only
  font.glyphs.push_back(Char(U"\u4E00", 3));   // in none of them
  font.glyphs.push_back(Char(U"", 4, false));  // a blank unused place: not counted
  font.glyphs.push_back(Char(U"", 200));       // no character, a code of its own
  font.glyphs[0].unicode.push_back(U"\u0391");  // and Greek Alpha, which no set here has

  const convert::ByteView cp865 = convert::ViewAsBytes(font, Encoding::Cp865, std::nullopt);
  EXPECT_EQ(cp865.glyphs[65], &font.glyphs[0]);
  EXPECT_EQ(cp865.glyphs[145], &font.glyphs[1]);
  EXPECT_EQ(cp865.glyphs[155], nullptr);
  EXPECT_EQ(cp865.glyphs[200], nullptr);  // cp865 has a character at 200: only a glyph of it goes there
  EXPECT_EQ(cp865.first, 65);
  EXPECT_EQ(cp865.last, 145);
  EXPECT_EQ(cp865.skipped, 3u);  // ¢, the CJK glyph, the glyph of code 200

  const convert::ByteView dk = convert::ViewAsBytes(font, Encoding::Iso646Dk, std::nullopt);
  EXPECT_EQ(dk.glyphs[0x7B], &font.glyphs[1]);
  EXPECT_EQ(dk.glyphs[200], &font.glyphs[5]);  // no character there in a 7-bit set
  EXPECT_EQ(dk.skipped, 2u);

  const convert::ByteView cp437 = convert::ViewAsBytes(font, Encoding::Cp437, std::pair{100, 160});
  EXPECT_EQ(cp437.glyphs[155], &font.glyphs[2]);
  EXPECT_EQ(cp437.glyphs[65], nullptr);  // outside the range
  EXPECT_EQ(cp437.first, 100);
  EXPECT_EQ(cp437.last, 160);
  EXPECT_EQ(cp437.skipped, 3u);

  // none: the glyphs' own codes.
  const convert::ByteView none = convert::ViewAsBytes(font, Encoding::None, std::nullopt);
  EXPECT_EQ(none.glyphs[0], &font.glyphs[0]);
  EXPECT_EQ(none.glyphs[200], &font.glyphs[5]);
  EXPECT_EQ(none.first, 0);
  EXPECT_EQ(none.last, 200);
}

// A BDF font whose glyphs have boxes of their own, ascent 6 and descent 2.
const char* BoxedBdf =
    "STARTFONT 2.1\nFONT boxes\nSIZE 8 72 72\nFONTBOUNDINGBOX 6 9 0 -2\n"
    "STARTPROPERTIES 3\nFONT_ASCENT 6\nFONT_DESCENT 2\nCHARSET_REGISTRY \"ISO10646\"\nENDPROPERTIES\nCHARS 3\n"
    // A 3 x 2 box one pixel right of the origin, on the baseline.
    "STARTCHAR A\nENCODING 65\nDWIDTH 6 0\nBBX 3 2 1 0\nBITMAP\nE0\nA0\nENDCHAR\n"
    // A 2 x 3 box four pixels right, reaching two rows below the baseline.
    "STARTCHAR g\nENCODING 103\nDWIDTH 6 0\nBBX 2 3 4 -2\nBITMAP\nC0\n40\n80\nENDCHAR\n"
    // Nothing to draw.
    "STARTCHAR space\nENCODING 32\nDWIDTH 6 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\nENDFONT\n";

TEST(CellPlacement, GlyphBoxesLandInTheOneCellAgainstTheAscent) {
  testsupport::TempDir dir;
  WriteBytes(dir.path / "boxes.bdf", BoxedBdf);
  const Outcome o = RunConvert(dir.path, {"boxes.bdf", "boxes.set"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string set = ReadBytes(dir.path / "boxes.set");
  ASSERT_EQ(set.size(), 640u);  // 7 + 72 glyphs of 8 bytes, in whole records
  // 6 x 8 cell (the advance and ascent + descent), codes 32 to 103.
  EXPECT_EQ(static_cast<uint8_t>(set[3]), 32);
  EXPECT_EQ(static_cast<uint8_t>(set[2]), 103 - 32);
  EXPECT_EQ(static_cast<uint8_t>(set[4]), 6);
  EXPECT_EQ(static_cast<uint8_t>(set[5]), 8);
  const auto glyph = [&](int code) { return set.substr(7 + static_cast<std::size_t>(code - 32) * 8, 8); };
  EXPECT_EQ(glyph(32), std::string(8, '\0'));
  // A: rows 4 and 5 from the top (the two rows above the baseline), from column 1.
  EXPECT_EQ(glyph(65), std::string("\0\0\0\0\x70\x50\0\0", 8));
  // g: its top row on the baseline's row above, its bottom row the cell's last.
  EXPECT_EQ(glyph(103), std::string("\0\0\0\0\0\x0C\x04\x08", 8));
  EXPECT_EQ(glyph(66), std::string(8, '\0'));  // codes between are empty
}

TEST(CellPlacement, ABoxedFontGoesToPsfAndBdfAndBackWithItsBoxes) {
  testsupport::TempDir dir;
  WriteBytes(dir.path / "boxes.bdf", BoxedBdf);
  ASSERT_EQ(RunConvert(dir.path, {"boxes.bdf", "again.bdf"}).status, 0);
  const convert::Font again = ReadBack(dir.path / "again.bdf");
  ASSERT_EQ(again.glyphs.size(), 3u);
  EXPECT_EQ(again.glyphs[1].xoff, 4);
  EXPECT_EQ(again.glyphs[1].yoff, -2);
  EXPECT_EQ(again.glyphs[1].bitmap.width, 2);
  EXPECT_EQ(again.ascent, 6);
  EXPECT_EQ(again.descent, 2);
  ASSERT_EQ(RunConvert(dir.path, {"again.bdf", "boxes.psf"}).status, 0);
  const convert::Font psf = ReadBack(dir.path / "boxes.psf");
  ASSERT_EQ(psf.glyphs.size(), 3u);
  EXPECT_EQ(psf.glyphs[0].bitmap.width, 6);
  EXPECT_EQ(psf.glyphs[0].bitmap.height, 8);
  EXPECT_EQ(psf.glyphs[0].bitmap.bits, (std::vector<uint8_t>{0, 0, 0, 0, 0x70, 0x50, 0, 0}));
  EXPECT_EQ(psf.glyphs[1].unicode, (std::vector<std::u32string>{U"g"}));
}

std::string Word32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

TEST(UnicodeTables, CharactersBeyondTheEncodingSurviveBdf) {
  testsupport::TempDir dir;
  // Three 8 x 1 glyphs: A with Greek and Cyrillic A; É with the sequence
  // E + acute; one glyph of no character.
  std::string psf = std::string("\x72\xB5\x4A\x86", 4) + Word32(0) + Word32(32) + Word32(1) + Word32(3) + Word32(1) +
                    Word32(1) + Word32(8) + "\x18\x3C\x7E";
  psf += "A\xCE\x91\xD0\x90\xFF";            // U+0041 U+0391 U+0410
  psf += "\xC3\x89\xFE" "E\xCC\x81\xFF";     // U+00C9, then E + U+0301
  psf += "\xFF";
  WriteBytes(dir.path / "in.psf", psf);
  ASSERT_EQ(RunConvert(dir.path, {"in.psf", "mid.bdf"}).status, 0);
  const std::string bdf = ReadBytes(dir.path / "mid.bdf");
  EXPECT_NE(bdf.find("ENCODING 65\nCOMMENT unicode U+0041 U+0391 U+0410\n"), std::string::npos) << bdf;
  EXPECT_NE(bdf.find("ENCODING 201\nCOMMENT unicode U+00C9 U+0045+U+0301\n"), std::string::npos) << bdf;
  EXPECT_NE(bdf.find("ENCODING -1 2\n"), std::string::npos) << bdf;
  ASSERT_EQ(RunConvert(dir.path, {"mid.bdf", "out.psf"}).status, 0);
  EXPECT_TRUE(ReadBytes(dir.path / "out.psf") == psf);
  // yaff labels carry the same.
  ASSERT_EQ(RunConvert(dir.path, {"in.psf", "mid.yaff"}).status, 0);
  ASSERT_EQ(RunConvert(dir.path, {"mid.yaff", "yaff.psf"}).status, 0);
  EXPECT_TRUE(ReadBytes(dir.path / "yaff.psf") == psf);
}

TEST(Yaff, AHandWrittenFontReads) {
  testsupport::TempDir dir;
  WriteBytes(dir.path / "hand.yaff",
             "# a comment\n"
             "name: Hand\n"
             "notice:\n"
             "    a property over more lines\n"
             "    that says nothing\n"
             "ascent: 3\n"
             "descent: 1\n"
             "shift-up: -1\n"
             "\n"
             "u+0041:\n"
             "'\xC3\x86':\n"  // Æ written as itself
             "\"letter\":\n"
             "    .@@.\n"
             "    @..@\n"
             "    @@@@\n"
             "    @..@\n"
             "\n"
             "0x20:\n"
             "    -\n"
             "\n"
             "u+0045, u+0301:\n"
             "    @@@@\n"
             "    @@..\n"
             "    @...\n"
             "    @@@@\n"
             "    shift-up: -2\n"
             "    right-bearing: 1\n");
  const convert::Font font = ReadBack(dir.path / "hand.yaff");
  ASSERT_EQ(font.glyphs.size(), 3u);
  EXPECT_EQ(font.name, "Hand");
  EXPECT_EQ(font.ascent, 3);
  EXPECT_EQ(font.descent, 1);
  const convert::Glyph& a = font.glyphs[0];
  EXPECT_EQ(a.unicode, (std::vector<std::u32string>{U"A", U"\u00C6"}));
  EXPECT_EQ(a.name, "letter");
  EXPECT_EQ(a.bitmap.bits, (std::vector<uint8_t>{0x60, 0x90, 0xF0, 0x90}));
  EXPECT_EQ(a.yoff, -1);
  EXPECT_EQ(a.advance, 4);
  EXPECT_EQ(font.glyphs[1].code, 0x20u);
  EXPECT_EQ(font.glyphs[1].bitmap.width, 0);
  EXPECT_EQ(font.glyphs[2].unicode, (std::vector<std::u32string>{U"E\u0301"}));
  EXPECT_EQ(font.glyphs[2].yoff, -2);
  EXPECT_EQ(font.glyphs[2].advance, 5);
}

// A font drawn in yaff becomes the .set file byte for byte: 10 pixels wide,
// so that each row takes two bytes and the second holds the pixels of
// columns 9 and 10. Comments, blank lines and CRLF line ends change nothing
// in the glyphs.
TEST(Yaff, ADrawnFontBecomesItsSetFileByteForByte) {
  const std::string plain =
      "name: small\n\n0x41:\n    @........@\n    .@.@@@@@..\n\n0x42:\n    ..........\n    @@@@@@@@.@\n";
  const std::string noted =
      "# a font\r\nname: small\r\n\r\n# before A\r\n0x41:\r\n    @........@\r\n    .@.@@@@@..\r\n"
      "\r\n# between glyphs\r\n\r\n0x42:\r\n    ..........\r\n    @@@@@@@@.@\r\n# the end\r\n";
  std::string expected = testsupport::SetHeader(15, 1, 65, 10, 2, 4) +  // 2 glyphs of 4 bytes and the header
                         std::string("\x80\x40\x5F\x00\x00\x00\xFF\x40", 8);
  expected.resize(128, '\0');
  testsupport::TempDir dir;
  for (const std::string* text : {&plain, &noted}) {
    WriteBytes(dir.path / "small.yaff", *text);
    const Outcome o = RunConvert(dir.path, {"small.yaff", "small.set"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The comment before the first property is the font's, which a .set font cannot hold.
    EXPECT_EQ(o.err, text == &plain ? "" : "tegn-convert: note: small.set: .set keeps no properties: 1 comment left out\n");
    EXPECT_TRUE(ReadBytes(dir.path / "small.set") == expected) << (text == &plain ? "plain" : "noted");
  }
}

struct InfoCase {
  const char* file;
  std::vector<std::string> options;
  const char* expect;
};

TEST(Info, NamesFormatGlyphsCellCodesAndEncoding) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  WriteBytes(dir.path / "boxes.bdf", BoxedBdf);
  ASSERT_EQ(RunConvert(dir.path, {"normal.set", "normal.psf"}).status, 0);
  ASSERT_EQ(RunConvert(dir.path, {"--encoding", "iso646-dk", "normal.set", "dk.yaff"}).status, 0);
  ASSERT_EQ(RunConvert(dir.path, {"normal.set", "normal.png"}).status, 0);
  const InfoCase cases[] = {
      // A loadable font: the Danish letters at [ \ ] { | }, ASCII for the rest.
      {"normal.set", {},
       "format: .set\nglyphs: 96\ncell: 8 x 12\ncodes: 32 to 127\n"
       "encoding: loadable (\u00C6 \u00D8 \u00C5 \u00E6 \u00F8 \u00E5 at [ \\ ] { | }, ASCII below 128, cp865 from 128), 96 characters from U+0020 to U+00F8\n"},
      {"normal.set", {"--encoding", "cp865"},
       "format: .set\nglyphs: 96\ncell: 8 x 12\ncodes: 32 to 127\n"
       "encoding: cp865, 96 characters from U+0020 to U+2302\n"},
      {"normal.set", {"--encoding", "none"},
       "format: .set\nglyphs: 96\ncell: 8 x 12\ncodes: 32 to 127\nencoding: none\n"},
      {"normal.psf", {},
       "format: PSF 2\nglyphs: 256\ncell: 8 x 12\ncodes: 0 to 255\n"
       "encoding: Unicode table, 96 characters from U+0020 to U+00F8\n"},
      {"dk.yaff", {},
       "format: yaff\nglyphs: 96\ncell: 8 x 12\ncodes: 32 to 127\n"
       "encoding: iso646-dk, 96 characters from U+0020 to U+00F8\n"},
      {"normal.png", {},
       "format: PNG sheet\nglyphs: 96\ncell: 8 x 12\ncodes: 32 to 127\n"
       "encoding: loadable (\u00C6 \u00D8 \u00C5 \u00E6 \u00F8 \u00E5 at [ \\ ] { | }, ASCII below 128, cp865 from 128), 96 characters from U+0020 to U+00F8\n"},
      {"boxes.bdf", {},
       "format: BDF 2.1\nglyphs: 3\nbounding box: 5 x 4 at 1, -2\ncodes: 32 to 103\n"
       "encoding: ISO10646, 3 characters from U+0020 to U+0067\n"},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--info", c.file});
    const Outcome o = RunConvert(dir.path, args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.expect);
  }
}

}  // namespace
}  // namespace converttest
