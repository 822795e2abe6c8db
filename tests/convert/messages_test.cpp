// What the tool says about inputs that are odd rather than broken: a code or
// character that two glyphs claim (the first keeps it, and the note says so
// at the place of the second), gzip files of several members, and names of
// files with control bytes in them; and what it refuses that it used to
// pass over: bytes after the gzip data, a label that is not UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tests/support/setfile.h"
#include "tools/convert/files.h"
#include "tools/convert/formats.h"

namespace converttest {
namespace {

std::string Bdf(const std::string& glyphs, int count) {
  return "STARTFONT 2.1\nFONT test\nSIZE 8 72 72\nFONTBOUNDINGBOX 8 2 0 0\n"
         "STARTPROPERTIES 2\nFONT_ASCENT 2\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS " +
         std::to_string(count) + "\n" + glyphs + "ENDFONT\n";
}

std::string BdfGlyph(int code, const char* rows) {
  return "STARTCHAR g\nENCODING " + std::to_string(code) + "\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\n" + rows +
         "ENDCHAR\n";
}

struct RepeatCase {
  const char* name;
  const char* in;
  std::string bytes;
  const char* note;  // the whole note line
  uint8_t firstRow;  // the top row of code 65's glyph in the .set font
};

const std::vector<RepeatCase>& RepeatCases() {
  static const std::vector<RepeatCase> cases = {
      // Lines: 10 to 17 the first glyph, 18 STARTCHAR and 19 ENCODING of the second.
      {"BdfCode", "in.bdf", Bdf(BdfGlyph(65, "FF\n81\n") + BdfGlyph(65, "00\n00\n") + BdfGlyph(66, "18\n18\n"), 3),
       "tegn-convert: note: in.bdf:19: code 65 appears twice; the first is kept", 0xFF},
      {"YaffCode", "in.yaff", "name: test\n\n0x41:\n    @@\n    @.\n\n0x41:\n    ..\n    ..\n\n0x42:\n    .@\n    .@\n",
       "tegn-convert: note: in.yaff:7: code 65 appears twice; the first is kept", 0xC0},
      {"YaffCharacter", "in.yaff", "name: test\n\nu+0041:\n    @@\n    @.\n\nu+0041:\n    ..\n    ..\n\nu+0042:\n    .@\n    .@\n",
       "tegn-convert: note: in.yaff:7: U+0041 appears twice; the first is kept", 0xC0},
  };
  return cases;
}

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

using Repeats = CaseTest<RepeatCase>;

TEST_P(Repeats, TheFirstGlyphKeepsTheCodeAndTheNoteSaysWhere) {
  WriteBytes(dir.path / c.in, c.bytes);
  const Outcome o = RunConvert(dir.path, {c.in, "out.set"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find(std::string(c.note) + "\n"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("skipped"), std::string::npos) << o.err;
  const convert::Font font = ReadBack(dir.path / "out.set");
  ASSERT_EQ(font.glyphs.size(), 2u);  // codes 65 and 66
  // Code 65 holds the first glyph's pixels.
  EXPECT_EQ(font.glyphs[0].bitmap.bits[0], c.firstRow);
}

INSTANTIATE_TEST_SUITE_P(Cases, Repeats, ::testing::ValuesIn(RepeatCases()), CaseName());

TEST(Repeats, ManyAreNotedByPlaceAFewTimesThenCounted) {
  testsupport::TempDir dir;
  std::string glyphs;
  for (int i = 0; i < 21; ++i) glyphs += BdfGlyph(65, "FF\nFF\n");
  WriteBytes(dir.path / "in.bdf", Bdf(glyphs, 21));
  const Outcome o = RunConvert(dir.path, {"in.bdf", "out.psf"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Eight by place, one count, and the note of what PSF cannot hold.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 8 + 1 + 1) << o.err;
  EXPECT_NE(o.err.find("out.psf: PSF 2 keeps no properties: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("in.bdf: 12 more codes or characters appear twice; the first of each is kept\n"),
            std::string::npos)
      << o.err;
}

// Bits beyond the width in a .set font's rows are no pixels: they are
// dropped, and the note says how many glyphs had them.
TEST(SetFiles, BitsBeyondTheWidthAreDroppedWithANote) {
  testsupport::TempDir dir;
  // 10 x 2, codes 65 and 66: the second byte of a row holds columns 9 and 10.
  std::string set = testsupport::SetHeader(15, 1, 65, 10, 2, 4) + std::string("\x80\x60\x00\x00\x00\x00\xFF\x7F", 8);
  set.resize(128, '\0');
  WriteBytes(dir.path / "in.set", set);
  const Outcome o = RunConvert(dir.path, {"in.set", "out.set"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "tegn-convert: note: in.set: 2 glyphs had bits set beyond the width; they are not pixels and were "
                   "dropped\n");
  std::string clean = testsupport::SetHeader(15, 1, 65, 10, 2, 4) + std::string("\x80\x40\x00\x00\x00\x00\xFF\x40", 8);
  clean.resize(128, '\0');
  EXPECT_TRUE(ReadBytes(dir.path / "out.set") == clean);
}

TEST(Gzip, EveryMemberOfAJoinedFileIsRead) {
  testsupport::TempDir dir;
  const std::string font = ReadBytes(ShippedFont("normal.set"));
  const std::size_t half = 1000;
  WriteBytes(dir.path / "in.set.gz", convert::Gzip(font.substr(0, half)) + convert::Gzip(font.substr(half)));
  ASSERT_EQ(RunConvert(dir.path, {"in.set.gz", "out.set"}).status, 0);
  EXPECT_EQ(ReadBytes(dir.path / "out.set"), font);
}

struct RefusedCase {
  const char* name;
  const char* in;
  std::function<std::string()> make;
  const char* expect;  // the whole line
};

const std::vector<RefusedCase>& RefusedCases() {
  static const std::vector<RefusedCase> cases = {
      {"GzipTrailingGarbage", "in.set.gz",
       [] {
         const std::string packed = convert::Gzip(ReadBytes(ShippedFont("normal.set")));
         return packed + "garbage";
       },
       nullptr},
      // The bad label is on line 6; the glyph before it on line 3.
      {"YaffLabelNotUtf8", "in.yaff", [] { return std::string("name: test\n\n0x41:\n    @@\n\n'\xC3\x28':\n    @@\n"); },
       "tegn-convert: in.yaff:6: the label '\\xC3(' is not valid UTF-8\n"},
      {"YaffLabelNotACharacter", "in.yaff", [] { return std::string("name: test\n\n0x41:\nu+d800:\n    @@\n"); },
       "tegn-convert: in.yaff:4: the label's 'u+d800' is not a Unicode character\n"},
      {"ControlBytesInTheName", "in\x1b[2J\n.bdf", [] { return std::string("HELLO\n"); },
       "tegn-convert: in?[2J?.bdf:1: not a BDF font: expected STARTFONT, found 'HELLO'\n"},
  };
  return cases;
}

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

using Refused = CaseTest<RefusedCase>;

TEST_P(Refused, OneLineStatus65) {
  const std::string packed = c.make();
  WriteBytes(dir.path / c.in, packed);
  const Outcome o = RunConvert(dir.path, {c.in, "out.psf"});
  EXPECT_EQ(o.status, 65) << o.err;
  if (c.expect) {
    EXPECT_EQ(o.err, c.expect);
  } else {
    const std::size_t end = packed.size() - 7;
    EXPECT_EQ(o.err, "tegn-convert: in.set.gz: byte " + std::to_string(end) +
                         ": 7 bytes after the end of the gzip data\n");
  }
  EXPECT_FALSE(fs::exists(dir.path / "out.psf"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(RefusedCases()), CaseName());

// A glyph with height but no width (PCF fonts have them, and FreeType reads
// them so): the BDF written of it reads back, the glyph blank.
TEST(Bdf, AGlyphWithoutColumnsIsWrittenSoThatItReadsBack) {
  using namespace convert;
  Font font;
  font.ascent = 5;
  Glyph blank;
  blank.code = 32;
  blank.unicode = {U" "};
  blank.bitmap = MakeBitmap(0, 5);
  blank.advance = 4;
  Glyph a;
  a.code = 65;
  a.unicode = {U"A"};
  a.bitmap = MakeBitmap(3, 5);
  SetPixel(a.bitmap, 1, 2);
  a.advance = 4;
  font.glyphs = {blank, a};
  Settings settings;
  std::vector<std::string> notes;
  Source src{"back.bdf", WriteBdf(font, settings, notes), false};
  Font back = ReadBdf(src);
  ASSERT_EQ(back.glyphs.size(), 2u);
  EXPECT_TRUE(IsBlank(back.glyphs[0].bitmap));
  EXPECT_EQ(back.glyphs[0].advance, 4);
  EXPECT_TRUE(Pixel(back.glyphs[1].bitmap, 1, 2));
}

}  // namespace
}  // namespace converttest
