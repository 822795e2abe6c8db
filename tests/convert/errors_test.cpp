// Bad input of every kind, and fonts the output cannot hold: one line on
// standard error naming the file, the line or byte and what was wrong, exit
// status 65, and no output file made or changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tests/support/setfile.h"
#include "tests/support/screenread.h"
#include "tools/convert/files.h"
#include "tools/convert/tool.h"
#include "tools/pngout/pngout.h"

namespace converttest {
namespace {

// A small sound BDF font; the cases below break it one line at a time.
// Lines: 1 STARTFONT, 4 FONTBOUNDINGBOX, 5 STARTPROPERTIES, 8 ENDPROPERTIES,
// 9 CHARS, 10 STARTCHAR, 13 BBX, 14 BITMAP, 15 and 16 the rows, 17 ENDCHAR,
// 18 ENDFONT.
const std::string GoodBdf =
    "STARTFONT 2.1\nFONT test\nSIZE 8 72 72\nFONTBOUNDINGBOX 8 2 0 0\n"
    "STARTPROPERTIES 2\nFONT_ASCENT 2\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\n"
    "STARTCHAR A\nENCODING 65\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nFF\n81\nENDCHAR\nENDFONT\n";

// Replaces the first occurrence only and works on its own copy of the text, so GoodBdf stays sound
// for the other cases. Where a text holds the pattern twice, the order of nested calls decides
// which place is changed.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // Without this a mistyped pattern would leave the font sound or end in a less clear error. The
  // exception fails the one case that asked for it and names the pattern.
  if (at == std::string::npos) throw std::logic_error("no '" + from + "' to replace");
  return text.replace(at, from.size(), to);
}

// Builds the 32-bit fields of the PSF 2 header, lowest byte first whatever the byte order of the
// machine: 1000, which is 0x3E8, becomes E8 03 00 00.
std::string Word32(uint32_t v) {
  std::string s;
  // The mask leaves one byte per turn, so the cast to char drops nothing that a later turn does
  // not add.
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A PSF 2 font of one 8 x 2 glyph, with the fields given.
std::string Psf2(uint32_t count, uint32_t glyphBytes, uint32_t flags, const std::string& after) {
  // Eight words make the 32-byte header: magic, version, header size, flags, count, bytes per
  // glyph, height, width. Two glyph bytes follow whatever the count claims, so the file has 34
  // bytes before `after`. That gives the offsets in the messages: the count is at byte 16, the
  // glyph size at byte 20, and a Unicode table starts at byte 34. With a count of 1000 the file
  // would need 32 + 1000 * 2 = 2032 bytes.
  return std::string("\x72\xB5\x4A\x86", 4) + Word32(0) + Word32(32) + Word32(flags) + Word32(count) +
         Word32(glyphBytes) + Word32(2) + Word32(8) + std::string("\xFF\x81", 2) + after;
}

// A .set header with the glyph bytes that the size word promises, or fewer.
std::string SetFile(int size, int stored, int first, int width, int height, int bytesPerGlyph, std::size_t length) {
  // The arguments are not checked against each other, so a case can make exactly one of them
  // wrong. `stored` is the number of glyphs less one: 10 with first code 250 means 11 codes, 250
  // to 260, which run past 255. The header takes 7 bytes, so a size word that agrees is 7 + glyphs
  // * bytesPerGlyph, as in 7 + 88 for those 11 glyphs of 8 bytes.
  std::string s = testsupport::SetHeader(static_cast<uint16_t>(size), static_cast<uint8_t>(stored),
                                         static_cast<uint8_t>(first), static_cast<uint8_t>(width),
                                         static_cast<uint8_t>(height), static_cast<uint8_t>(bytesPerGlyph));
  // The real length is set apart from the size word. A longer length pads with empty pixels, a
  // shorter one cuts the file: 256 glyphs of 8 bytes give a size word of 2055, and a length of
  // 1000 ends the file inside them.
  s.resize(length, '\0');
  return s;
}

// Makes the bytes of a PNG sheet in the test's own process, without a run of the tool. The 96
// glyphs of 8 x 12 come out as 128 x 72 pixels, 16 across and 6 down. The cases rely on that size:
// 128 is no multiple of 7, so a 7 x 12 cell must be refused.
std::string Sheet(const char* grid) {
  convert::Settings s;
  s.output = "sheet.png";
  // Only whether the pointer is null counts, not the text it points to. Null gives a sheet without
  // grid lines.
  s.grid = grid != nullptr;
  // FontFileBytes wants a place for its notes; they are dropped here, since the cases look only at
  // what reading the sheet says.
  std::vector<std::string> notes;
  const convert::Font font = ReadBack(ShippedFont("normal.set"));
  return convert::FontFileBytes(font, convert::Format::Png, s, notes);
}

std::string Yaff(const std::string& glyphs) { return "name: test\n\n" + glyphs; }

// One row of the table of bad inputs: what to write, how to call the tool and how its message must
// begin. BadInput runs the same checks on each row.
struct BadCase {
  const char* name;
  // The message starts with this name, and its extension tells the tool the format, so it has to
  // suit the bytes that `make` gives.
  const char* in;                    // the input file's name
  // A function and not a finished string, so the bytes are made only when the case runs, and an
  // exception while making them fails that case alone.
  std::function<std::string()> make;  // its bytes
  // Put before the two file names on the command line.
  std::vector<std::string> options;
  // Must differ from `in`: the test first checks that no file of this name was made, then puts an
  // old file there.
  const char* out;     // the output file's name
  // Compared as a prefix, so a case may stop early where the rest depends on other code.
  // PngCutShort ends at "byte " because the offset varies with how the sheet was packed.
  const char* expect;  // the message after "tegn-convert: "
};

// The table is built at the first call and lives until the program ends, so the reference stays
// valid. The functions in it read GoodBdf only when a test calls them, not while the table is
// built.
const std::vector<BadCase>& Cases() {
  static const std::vector<BadCase> cases = {
      // BDF: a line out of place, rows of the wrong length or number, counts
      // that disagree, a file cut short, sizes beyond the file.
      {"BdfNotBdf", "in.bdf", [] { return std::string("HELLO\n"); }, {}, "out.set",
       "in.bdf:1: not a BDF font: expected STARTFONT, found 'HELLO'"},
      {"BdfBitmapInHeader", "in.bdf", [] { return Replaced(GoodBdf, "SIZE 8 72 72\n", "SIZE 8 72 72\nBITMAP\n"); }, {},
       "out.set", "in.bdf:4: BITMAP out of place"},
      {"BdfRowTooShort", "in.bdf", [] { return Replaced(GoodBdf, "81\n", "8\n"); }, {}, "out.set",
       "in.bdf:16: bitmap row '8' has 1 hex digits; BBX width 8 needs 2"},
      {"BdfRowTooLong", "in.bdf", [] { return Replaced(GoodBdf, "81\n", "8100\n"); }, {}, "out.set",
       "in.bdf:16: bitmap row '8100' has 4 hex digits; BBX width 8 needs 2"},
      {"BdfTooFewRows", "in.bdf", [] { return Replaced(GoodBdf, "81\n", ""); }, {}, "out.set",
       "in.bdf:16: ENDCHAR after 1 of 2 bitmap rows (BBX on line 13)"},
      {"BdfTooManyRows", "in.bdf", [] { return Replaced(GoodBdf, "81\n", "81\n00\n"); }, {}, "out.set",
       "in.bdf:17: expected ENDCHAR after the 2 bitmap rows of BBX on line 13, found '00'"},
      {"BdfNotHex", "in.bdf", [] { return Replaced(GoodBdf, "81\n", "8G\n"); }, {}, "out.set",
       "in.bdf:16: bitmap row '8G' has 'G', not a hex digit, in column 2"},
      {"BdfCharsMoreThanGlyphs", "in.bdf", [] { return Replaced(GoodBdf, "CHARS 1", "CHARS 2"); }, {}, "out.set",
       "in.bdf:18: ENDFONT after 1 glyphs; CHARS on line 9 says 2"},
      {"BdfGlyphsMoreThanChars", "in.bdf", [] { return Replaced(GoodBdf, "CHARS 1", "CHARS 0"); }, {}, "out.set",
       "in.bdf:10: glyph 1, but CHARS on line 9 says 0"},
      {"BdfPropertiesDisagree", "in.bdf", [] { return Replaced(GoodBdf, "STARTPROPERTIES 2", "STARTPROPERTIES 3"); }, {},
       "out.set", "in.bdf:8: ENDPROPERTIES after 2 properties; STARTPROPERTIES on line 5 says 3"},
      {"BdfNoEndChar", "in.bdf", [] { return Replaced(GoodBdf, "ENDCHAR\n", ""); }, {}, "out.set",
       "in.bdf:17: expected ENDCHAR after the 2 bitmap rows of BBX on line 13, found 'ENDFONT'"},
      {"BdfNoBitmap", "in.bdf", [] { return Replaced(GoodBdf, "BITMAP\nFF\n81\nENDCHAR\n", ""); }, {}, "out.set",
       "in.bdf:14: ENDFONT out of place: glyph 'A' of line 10 has no ENDCHAR"},
      {"BdfCutShort", "in.bdf", [] { return Replaced(GoodBdf, "ENDFONT\n", ""); }, {}, "out.set",
       "in.bdf:18: the file ends before ENDFONT"},
      {"BdfBoxBeyondFile", "in.bdf", [] { return Replaced(GoodBdf, "BBX 8 2 0 0", "BBX 4096 4096 0 0"); }, {}, "out.set",
       "in.bdf:14: BBX on line 13 asks for 4096 rows of 1024 hex digits, more than the rest of the file holds"},
      {"BdfBoxBeyondLimit", "in.bdf", [] { return Replaced(GoodBdf, "BBX 8 2 0 0", "BBX 8 99999 0 0"); }, {}, "out.set",
       "in.bdf:13: box height '99999' is not a whole number from 0 to 4096"},
      // PSF: wrong magic, a header or table cut short, counts beyond the file.
      {"PsfWrongMagic", "in.psf", [] { return std::string("\x00\x01\x02\x03 not a font", 16); }, {}, "out.set",
       "in.psf: byte 0: not a PSF font: it starts with 00 01 02 03, PSF 1 with 36 04 and PSF 2 with 72 B5 4A 86"},
      {"Psf2HeaderCutShort", "in.psf", [] { return Psf2(1, 2, 0, "").substr(0, 10); }, {}, "out.set",
       "in.psf: byte 10: the file ends inside the 32-byte PSF 2 header"},
      {"Psf2CountBeyondFile", "in.psf", [] { return Psf2(1000, 2, 0, ""); }, {}, "out.set",
       "in.psf: byte 16: 1000 glyphs of 2 bytes need 2032 bytes with the header; the file has 34"},
      {"Psf2CountBeyondLimit", "in.psf", [] { return Psf2(0xFFFFFFFF, 2, 0, ""); }, {}, "out.set",
       "in.psf: byte 16: 4294967295 glyphs, more than the 65536 glyphs a font may have"},
      {"Psf2GlyphSizeDisagrees", "in.psf", [] { return Psf2(1, 3, 0, ""); }, {}, "out.set",
       "in.psf: byte 20: bytes per glyph 3, a 8 x 2 glyph takes 2"},
      {"Psf2TableCutShort", "in.psf", [] { return Psf2(1, 2, 1, "A"); }, {}, "out.set",
       "in.psf: byte 35: the Unicode table ends inside the entry of glyph 0 of 1"},
      {"Psf2TableBadUtf8", "in.psf", [] { return Psf2(1, 2, 1, "\xC3\x28\xFF"); }, {}, "out.set",
       "in.psf: byte 34: malformed UTF-8 in the Unicode table of glyph 0"},
      {"Psf1GlyphsCutShort", "in.psf", [] { return std::string("\x36\x04\x00\x10", 4) + std::string(100, '\0'); }, {},
       "out.set", "in.psf: byte 104: the file ends after 104 bytes; 256 glyphs of 16 bytes need 4100"},
      {"PsfGzipCutShort", "in.psf.gz", [] { return convert::Gzip(Psf2(1, 2, 0, "")).substr(0, 20); }, {}, "out.set",
       "in.psf.gz: byte 20: the gzip data ends early"},
      {"PsfUnpackedCutShort", "in.psf.gz", [] { return convert::Gzip(Psf2(2, 2, 0, "")); }, {}, "out.set",
       "in.psf.gz: byte 16 of the unpacked data: 2 glyphs of 2 bytes need 36 bytes with the header; the file has 34"},
      // .set: the editor's rules of a sound font.
      {"SetHeaderCutShort", "in.set", [] { return std::string("\x07\x08\x00", 3); }, {}, "out.bdf",
       "in.set: byte 3: the file ends inside the 7-byte font header"},
      {"SetWidthZero", "in.set", [] { return SetFile(7 + 8, 0, 65, 0, 8, 8, 128); }, {}, "out.bdf",
       "in.set: byte 4: width 0 is outside 1 to 36"},
      {"SetTooWide", "in.set", [] { return SetFile(7 + 40 * 5, 0, 65, 40, 8, 40, 256); }, {}, "out.bdf",
       "in.set: byte 4: width 40 is outside 1 to 36"},
      {"SetTooHigh", "in.set", [] { return SetFile(7 + 40, 0, 65, 8, 40, 40, 128); }, {}, "out.bdf",
       "in.set: byte 5: height 40 is outside 1 to 36"},
      {"SetBytesPerGlyph", "in.set", [] { return SetFile(7 + 9, 0, 65, 8, 8, 9, 128); }, {}, "out.bdf",
       "in.set: byte 6: bytes per glyph 9, a 8 x 8 glyph takes 8"},
      {"SetSizeWord", "in.set", [] { return SetFile(100, 0, 65, 8, 8, 8, 128); }, {}, "out.bdf",
       "in.set: byte 0: size word 100, 1 glyphs of 8 bytes make 15"},
      {"SetCutShort", "in.set", [] { return SetFile(2055, 255, 0, 8, 8, 8, 1000); }, {}, "out.bdf",
       "in.set: byte 1000: the file ends after 1000 bytes, its size word says 2055"},
      {"SetCodesPast255", "in.set", [] { return SetFile(7 + 88, 10, 250, 8, 8, 8, 128); }, {}, "out.bdf",
       "in.set: byte 2: 11 codes from first code 250 run past code 255"},
      // PNG sheets.
      {"PngNotPng", "in.png", [] { return std::string("GIF89a and more"); }, {"--cell", "8x12"}, "out.set",
       "in.png: byte 0: not a PNG file: it does not start with the PNG signature"},
      {"PngCutShort", "in.png", [] { const std::string s = Sheet(nullptr); return s.substr(0, s.size() / 2); },
       {"--cell", "8x12"}, "out.set", "in.png: byte "},
      {"PngChunkPastTheEnd", "in.png",
       [] { return Replaced(Sheet(nullptr), std::string("\0\0\0\x0DIHDR", 8), std::string("\x7E\0\0\x0DIHDR", 8)); },
       {"--cell", "8x12"}, "out.set", "in.png: byte 8: PNG chunk 'IHDR' of 2113929229 bytes runs past the end of the file"},
      {"PngNotWholeCells", "in.png", [] { return Sheet(nullptr); }, {"--cell", "7x12"}, "out.set",
       "in.png: byte 16: the sheet is 128 x 72 pixels, not a whole number of 7 x 12 cells"},
      {"PngGridMissing", "in.png", [] { return Sheet(nullptr); }, {"--cell", "8x12", "--grid"}, "out.set",
       "in.png: byte 16: the sheet is 128 x 72 pixels, not a whole number of 8 x 12 cells with a one-pixel grid"},
      // yaff.
      {"YaffRowLength", "in.yaff", [] { return Yaff("0x41:\n    @@@@@@@@\n    @.....@\n"); }, {}, "out.set",
       "in.yaff:5: a row of 7 pixels; the glyph's first row, on line 4, has 8"},
      {"YaffBadCharacter", "in.yaff", [] { return Yaff("0x41:\n    @@x@\n"); }, {}, "out.set",
       "in.yaff:4: 'x' in column 3 of a glyph row; rows have '.' and '@' only"},
      {"YaffLabelWithoutRows", "in.yaff", [] { return Yaff("0x41:\n    @@@@\n0x42:\n"); }, {}, "out.set",
       "in.yaff:5: the file ends after the labels of a glyph, before its rows"},
      {"YaffStrayRow", "in.yaff", [] { return std::string("    @@@@\n"); }, {}, "out.set",
       "in.yaff:1: an indented line that belongs to no glyph or property: '@@@@'"},
      // Fonts that the output cannot hold.
      {"SetCellTooWide", "in.bdf",
       [] {
         // A row of 40 pixels is 5 bytes, so each has 10 hex digits; any other number would be
         // refused as a bad row before the cell size mattered.
         const std::string wide = "STARTCHAR A\nENCODING 65\nDWIDTH 40 0\nBBX 40 2 0 0\nBITMAP\nFFFFFFFFFF\n8100000001\n";
         // B is a glyph that would fit and stands before A, so the message has to name the glyph
         // that makes the cell too wide and not just the first one. CHARS goes up to 2 along with
         // it, or the count would be the fault reported.
         return Replaced(Replaced(GoodBdf, "CHARS 1\n", "CHARS 2\nSTARTCHAR B\nENCODING 66\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nFF\nFF\nENDCHAR\n"),
                         "STARTCHAR A\nENCODING 65\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nFF\n81\n", wide);
       },
       {}, "out.set",
       "out.set: the glyphs need a cell of 40 x 2 pixels (glyph U+0041 'A' reaches from 0 to 40 across the origin); "
       "a .set font holds at most 36 x 36"},
      {"SetCellTooHigh", "in.bdf",
       [] {
         // 37 rows is one more than a .set font holds. The box starts 3 below the baseline, so it
         // reaches from -3 to 34, the two numbers in the message.
         std::string rows;
         for (int i = 0; i < 37; ++i) rows += "FF\n";
         // The order matters: A's box and rows are changed before B is put in front of it. B has
         // the same "BBX 8 2 0 0", and with B there first, Replaced would find B's box and leave
         // A's alone.
         return Replaced(Replaced(Replaced(GoodBdf, "BBX 8 2 0 0", "BBX 8 37 0 -3"), "FF\n81\n", rows), "CHARS 1\n",
                         "CHARS 2\nSTARTCHAR B\nENCODING 66\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nFF\nFF\nENDCHAR\n");
       },
       {}, "out.set",
       "out.set: the glyphs need a cell of 8 x 37 pixels (glyph U+0041 'A' reaches from -3 to 34 around the baseline); "
       "a .set font holds at most 36 x 36"},
      {"RangeWithoutGlyphs", "in.set", [] { return ReadBytes(ShippedFont("normal.set")); }, {"--range", "200-210"},
       "out.set", "out.set: no glyph has a code in the range 200-210 (encoding loadable)"},
      {"Psf1TooWide", "in.set", [] { return testsupport::MakeFontFile(12, 10, 65, 90, Pattern); }, {"--to", "psf1"},
       "out.psf", "out.psf: the glyphs need a cell of 12 x 10 pixels; PSF 1 holds at most 8 x 255"},
  };
  return cases;
}

// GoogleTest finds this by the type's namespace and prints the case's name in its output. Without
// it a struct like this is shown as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

using BadInput = CaseTest<BadCase>;

// Runs the same bad conversion twice, first with no output file and then with one already there,
// since creating and replacing a file can go wrong in different ways.
TEST_P(BadInput, OneLineStatus65AndNothingWritten) {
  WriteBytes(dir.path / c.in, c.make());
  std::vector<std::string> args = c.options;
  // The input must come before the output; the tool tells them apart by position.
  args.insert(args.end(), {c.in, c.out});

  const Outcome fresh = RunConvert(dir.path, args);
  EXPECT_EQ(fresh.status, 65) << fresh.err;
  // rfind with position 0 can match only at the start, so this asks whether the message begins
  // with the expected text.
  EXPECT_EQ(fresh.err.rfind(std::string("tegn-convert: ") + c.expect, 0), 0u) << fresh.err;
  // One newline in all of standard error: a note printed beside the error would fail the case too.
  EXPECT_EQ(std::count(fresh.err.begin(), fresh.err.end(), '\n'), 1) << fresh.err;
  // This has to come before the old file is written below, or it would prove nothing.
  EXPECT_FALSE(fs::exists(dir.path / c.out));

  // An output that was there before stays as it was, and no part of the new
  // one is left beside it.
  WriteBytes(dir.path / c.out, "the old file");
  // The same arguments again; only the file already standing at the output's name is new.
  const Outcome again = RunConvert(dir.path, args);
  EXPECT_EQ(again.status, 65);
  EXPECT_EQ(ReadBytes(dir.path / c.out), "the old file");
  // The whole folder is compared, so a temporary file left under any name shows up as a third
  // entry. The comparison goes by position, and the names stand in the order FolderNames gives
  // them.
  EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{c.in, c.out}));
}

// Makes one test of each row. GoogleTest wants the suffixes that CaseName() supplies to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(Cases()), CaseName());

// A command line the tool cannot follow: status 64 with a one-line reason.
struct UsageCase {
  const char* name;
  // The whole command line, file names included, in the order given. Several rows name files that
  // do not exist, such as a.set: the fault in the options must be reported before the missing
  // input, which would give status 66.
  std::vector<std::string> args;
  // Also a prefix, but with "tegn-convert: " written out, unlike the field of the same name in
  // BadCase.
  const char* expect;
};

// Rows that get as far as the input use the files the test puts in the folder. DescentAboveHeight
// depends on normal.set being 12 pixels high, so that 13 is the first descent too large. In
// OperandsAfterTheEndOfOptions the "--" turns "--info" into a file name, and the complaint is
// therefore about its format.
const UsageCase UsageCases[] = {
    {"NoFiles", {}, "tegn-convert: give one input and one output file"},
    {"SeveralFilesWithoutOutDir", {"normal.set", "in.png", "out.bdf"},
     "tegn-convert: 3 files: give one input and one output, or --to FORMAT --out-dir DIR before several inputs"},
    {"UnknownOption", {"--fast", "a.set", "b.bdf"}, "tegn-convert: unknown option '--fast'"},
    {"FlagWithAValue", {"--grid=yes", "a.set", "b.bdf"}, "tegn-convert: --grid takes no value"},
    {"ValueMissing", {"normal.set", "out.set", "--range"}, "tegn-convert: --range needs a value"},
    {"OperandsAfterTheEndOfOptions", {"--", "--info", "normal.set"}, "tegn-convert: cannot tell the format of '--info'"},
    {"UnknownEncoding", {"--encoding", "ebcdic", "a.set", "b.bdf"},
     "tegn-convert: unknown encoding 'ebcdic'; the encodings are auto (the default), cp865, loadable, iso646-dk, cp437, latin1, none"},
    {"UnknownExtension", {"normal.set", "out.doc"}, "tegn-convert: cannot tell the format of 'out.doc' from its name; give --to"},
    {"SheetWithoutCell", {"in.png", "out.set"}, "tegn-convert: in.png: reading a PNG sheet needs its cell size: --cell WxH"},
    {"CSourceAsInput", {"in.h", "out.set"}, "tegn-convert: C source can be written but not read"},
    {"BadRange", {"--range", "65", "normal.set", "out.set"}, "tegn-convert: --range '65' is not two codes A-B"},
    // A range a .set font's bytes cannot have, and one that runs backwards,
    // whatever the output.
    {"RangeBeyondCodes", {"--range", "300-310", "normal.set", "out.set"},
     "tegn-convert: out.set: --range 300-310 does not fit a .set font's codes, 0 to 255"},
    {"RangeBeyondCSource", {"--range", "250-260", "normal.set", "out.h"},
     "tegn-convert: out.h: --range 250-260 does not fit byte codes, 0 to 255"},
    {"RangeBackwardsToBdf", {"--range", "90-65", "normal.set", "x.bdf"},
     "tegn-convert: --range '90-65' runs backwards: A is above B"},
    {"RangeBackwardsToPsf", {"--range", "90-65", "normal.set", "x.psf"},
     "tegn-convert: --range '90-65' runs backwards: A is above B"},
    {"StandardInputWithoutItsFormat", {"-", "x.bdf"},
     "tegn-convert: cannot tell the format of standard input from its bytes; give --from"},
    {"BadCell", {"--cell", "0x8", "in.png", "out.set"}, "tegn-convert: --cell '0x8' is not WxH with sides from 1 to 1024"},
    {"DescentAboveHeight", {"--descent", "13", "normal.set", "out.bdf"},
     "tegn-convert: --descent 13 is more than the glyphs' height 12"},
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

using Usage = CaseTest<UsageCase>;

// Every row runs in a folder with the same three inputs, so that a missing file is not what stops
// a row that names them.
TEST_P(Usage, Status64AndNothingWritten) {
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  // A sheet made elsewhere: no record of its cell.
  const std::vector<uint8_t> white(128 * 72, 255);
  // The size would divide into 16 x 6 cells of 8 x 12, but a plain white picture says nothing of
  // that. SheetWithoutCell needs such a file: the tool has to ask for --cell.
  WriteBytes(dir.path / "in.png", pngout::EncodeGrey({128, 72, 8, white.data(), 128}).bytes);
  // The file exists, so CSourceAsInput is refused for its format and not because it cannot be
  // opened.
  WriteBytes(dir.path / "in.h", "/* nothing */\n");
  const Outcome o = RunConvert(dir.path, c.args);
  EXPECT_EQ(o.status, 64) << o.err;
  EXPECT_EQ(o.err.rfind(c.expect, 0), 0u) << o.err;
  // Just the three inputs: a refused command line leaves neither an output nor a temporary file.
  EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{"in.h", "in.png", "normal.set"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Usage, ::testing::ValuesIn(UsageCases), CaseName());

// A missing input has a status of its own, apart from 65 for an input that opens but is bad.
TEST(Output, MissingInputIsStatus66) {
  testsupport::TempDir dir;
  const Outcome o = RunConvert(dir.path, {"absent.set", "out.bdf"});
  EXPECT_EQ(o.status, 66);
  // The check stops after "cannot open: ", so the reason that follows may be worded in any way.
  EXPECT_EQ(o.err.rfind("tegn-convert: absent.set: cannot open: ", 0), 0u) << o.err;
  EXPECT_TRUE(FolderNames(dir.path).empty());
}

// Forces a failure in the middle of writing, after the input has been read and converted, and
// checks that the old output survives it.
TEST(Output, AWriteThatFailsLeavesTheOldFileWholeAndNoPartOfTheNew) {
  testsupport::TempDir dir;
  // The largest font a .set file holds, to make the text far longer than the limit. A 36-pixel row
  // takes 10 hex digits and a line end, so the bitmap rows alone come to 11 * 36 * 256 = 101376
  // bytes against 4096.
  WriteBytes(dir.path / "big.set", testsupport::MakeFontFile(36, 36, 0, 255, Pattern));
  WriteBytes(dir.path / "out.bdf", "the old file");
  // The file size limit stops the write of the BDF text part way.
  const Outcome o = RunConvert(dir.path, {"big.set", "out.bdf"}, 4096);
  // 74 is for a write that fails once begun; an output that cannot be created at all gives 73, as
  // in the next test.
  EXPECT_EQ(o.status, 74) << o.err;
  EXPECT_EQ(o.err.rfind("tegn-convert: out.bdf: cannot write: ", 0), 0u) << o.err;
  EXPECT_EQ(ReadBytes(dir.path / "out.bdf"), "the old file");
  // The part already written must be gone as well, not only kept out of out.bdf.
  EXPECT_EQ(FolderNames(dir.path), (std::vector<std::string>{"big.set", "out.bdf"}));
}

TEST(Output, AFolderThatIsNotThereIsStatus73) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  // The input is sound and present, so the missing folder is the only fault. The tool is expected
  // to report it, not to make the folder.
  const Outcome o = RunConvert(dir.path, {"normal.set", "no/such/out.bdf"});
  EXPECT_EQ(o.status, 73);
  EXPECT_EQ(o.err.rfind("tegn-convert: no/such/out.bdf: cannot create: ", 0), 0u) << o.err;
}

// Guards against a replacement that swaps in a new file and so gives the output the default
// permissions in place of the ones it had.
TEST(Output, ReplacingAFileKeepsItsPermissions) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  WriteBytes(dir.path / "out.psf", "old");
  // Set after the file is written, and to 0640, which a new file under the common umask of 022
  // would not get: that would be 0644.
  fs::permissions(dir.path / "out.psf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(RunConvert(dir.path, {"normal.set", "out.psf"}).status, 0);
  // Shows that the old contents were really replaced by a PSF 2 font; otherwise the permissions
  // would be unchanged simply because nothing was written.
  EXPECT_EQ(ReadBytes(dir.path / "out.psf").substr(0, 4), "\x72\xB5\x4A\x86");
  // The mask keeps the nine read, write and execute bits and leaves out set-user-ID, set-group-ID
  // and sticky.
  EXPECT_EQ(fs::status(dir.path / "out.psf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace converttest
