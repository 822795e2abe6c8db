// The converter's command line: '-' reads standard input, --range applies to
// every output or is refused, a missing output folder is named, --quiet
// drops the notes, and the notes that say a proportional font was made one
// width or a PSF font is beyond what the Linux console loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tests/support/screenread.h"
#include "tools/convert/tool.h"

namespace converttest {
namespace {

// A BDF font of three glyphs of the heights and advances given.
std::string SmallBdf(int height, int advanceA, int advanceB, const char* registry = "ISO10646") {
  // Each row is one byte, since the glyph box is 8 pixels wide whatever the advance: FF (all set)
  // on even rows, 81 (the two edge pixels) on odd ones. Height 3 gives FF, 81, FF.
  std::string rows;
  for (int i = 0; i < height; ++i) rows += i % 2 ? "81\n" : "FF\n";
  std::string out = "STARTFONT 2.1\nFONT small\nSIZE 8 72 72\nFONTBOUNDINGBOX 8 " + std::to_string(height) +
                    " 0 0\nSTARTPROPERTIES 4\nFONT_ASCENT " + std::to_string(height) +
                    "\nFONT_DESCENT 0\nCHARSET_REGISTRY \"" + registry + "\"\nCHARSET_ENCODING \"1\"\n" +
                    "ENDPROPERTIES\nCHARS 3\n";
  // The middle glyph alone takes advanceB, so 8 and 5 give the advances 8, 5, 8. The number of
  // entries here must stay equal to the CHARS count written above.
  const std::pair<int, int> glyphs[] = {{65, advanceA}, {66, advanceB}, {67, advanceA}};
  for (const auto& [code, advance] : glyphs) {
    out += "STARTCHAR g" + std::to_string(code) + "\nENCODING " + std::to_string(code) + "\nDWIDTH " +
           std::to_string(advance) + " 0\nBBX 8 " + std::to_string(height) + " 0 0\nBITMAP\n" + rows + "ENDCHAR\n";
  }
  return out + "ENDFONT\n";
}

// The notes of a run, one a line.
std::vector<std::string> Notes(const Outcome& o) {
  std::vector<std::string> notes;
  // The search resumes one character past each match, so the notes come back in the order printed,
  // prefix included. A last line without a newline is taken whole, since substr cuts an overlong
  // count to what is left.
  for (std::size_t at = o.err.find("tegn-convert: note: "); at != std::string::npos;
       at = o.err.find("tegn-convert: note: ", at + 1)) {
    notes.push_back(o.err.substr(at, o.err.find('\n', at) - at));
  }
  return notes;
}

// The options go before the file names in both runs of a case, the one by name and the one through
// '-'.
struct StdinCase {
  const char* file;  // made from normal.set first
  std::vector<std::string> options;
};

// Each font is converted twice, from its file by name and then from the same bytes on standard
// input, and the two BDF outputs must match byte for byte. The cases without --from show that the
// format is found from the content, since '-' has no extension to go by.
TEST(StandardInput, ReadsAsTheFileByItsBytesOrByFrom) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  const StdinCase cases[] = {
      {"normal.set", {}},         {"in.bdf", {}},  {"in.psf", {}}, {"in.psf.gz", {}}, {"in.yaff", {}},
      {"in.png", {}},             {"in.otb", {}},  {"in.ttf", {"--size", "12"}},
      {"in.bdf", {"--from", "bdf"}}, {"in.yaff", {"--from", "yaff"}},
  };
  for (const StdinCase& c : cases) {
    SCOPED_TRACE(c.file);
    // normal.set is the source the other inputs are made from and is already in the folder, so it
    // is not converted onto itself.
    if (std::string(c.file) != "normal.set") {
      ASSERT_EQ(RunConvert(dir.path, {"normal.set", c.file}).status, 0);
    }
    std::vector<std::string> byName = c.options, byInput = c.options;
    // The same output name: a BDF output is named after it.
    byName.insert(byName.end(), {c.file, "out.bdf"});
    byInput.insert(byInput.end(), {"-", "out.bdf"});
    const Outcome named = RunConvert(dir.path, byName);
    ASSERT_EQ(named.status, 0) << named.err;
    // Read before the piped run, which writes to the same out.bdf.
    const std::string a = ReadBytes(dir.path / "out.bdf");
    const Outcome piped = RunConvertWithInput(dir.path, byInput, ReadBytes(dir.path / c.file));
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::string b = ReadBytes(dir.path / "out.bdf");
    // Guards the comparison below: two empty or stunted outputs would be equal too.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b);
  }
  // Bytes that are no font's: refused with 64, nothing written.
  const Outcome o = RunConvertWithInput(dir.path, {"-", "nothing.bdf"}, "hello\n");
  EXPECT_EQ(o.status, 64);
  EXPECT_FALSE(fs::exists(dir.path / "nothing.bdf"));
  // A bad font on standard input is named so.
  const Outcome bad = RunConvertWithInput(dir.path, {"--from", "bdf", "-", "nothing.bdf"}, "STARTFONT 3.0\n");
  // With --from bdf the input is taken as BDF from the start, so the failure is bad data, 65, and
  // not the 64 given above for bytes of no known format.
  EXPECT_EQ(bad.status, 65);
  // rfind from position 0 can match at the start only, so this asks whether the message begins
  // with these words.
  EXPECT_EQ(bad.err.rfind("tegn-convert: standard input:1: ", 0), 0u) << bad.err;
}

// --range 65-70 of the start-up font (codes 32 to 127) into every format:
// the glyphs of A to F and no other.
TEST(Range, EveryOutputHasTheGlyphsOfItsCodesOnly) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  for (const char* out : {"r.bdf", "r.psf", "r.yaff", "r.png", "r.otb", "r.ttf", "r.set"}) {
    SCOPED_TRACE(out);
    const Outcome o = RunConvert(dir.path, {"--range", "65-70", "normal.set", out});
    ASSERT_EQ(o.status, 0) << o.err;
    convert::Settings atSize;
    atSize.size = 12;  // a TrueType font is read at the size of its strike
    const convert::Font back = std::string(out) == "r.ttf"
                                   ? convert::ReadFontFile((dir.path / out).string(), std::nullopt, atSize)
                                   : ReadBack(dir.path / out);
    std::vector<char32_t> characters;
    std::size_t drawn = 0;
    for (const convert::Glyph& g : back.glyphs) {
      for (const std::u32string& t : g.unicode) characters.push_back(t[0]);
      // Blank glyphs are not counted, so a format may hold empty cells beside the six as long as
      // they list no character.
      if (!convert::IsBlank(g.bitmap)) ++drawn;
    }
    // Sorting takes away the order in which a format stores its glyphs but keeps duplicates: a
    // character listed twice makes the vector longer and fails the comparison.
    std::sort(characters.begin(), characters.end());
    EXPECT_EQ(characters, (std::vector<char32_t>{U'A', U'B', U'C', U'D', U'E', U'F'}));
    EXPECT_EQ(drawn, 6u);
  }
  // A range no glyph has: 65, whatever the output.
  for (const char* out : {"n.bdf", "n.psf", "n.set"}) {
    const Outcome o = RunConvert(dir.path, {"--range", "200-210", "normal.set", out});
    // Codes 200 to 210 lie past the font's last code, 127, so there is nothing to write.
    EXPECT_EQ(o.status, 65) << out;
    EXPECT_FALSE(fs::exists(dir.path / out));
  }
}

// The output path is relative to the test's folder, and expect is the whole of standard error, not
// a part of it.
struct FolderCase {
  const char* output;
  const char* expect;
};

TEST(OutputFolder, AMissingOrFalseFolderIsNamed) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  // The folder named is the full parent of the output: nowhere/deeper, not the first missing step,
  // nowhere. The last case puts an existing font file where a folder should be.
  const FolderCase cases[] = {
      {"nowhere/x.bdf", "tegn-convert: nowhere/x.bdf: cannot create: nowhere: no such folder\n"},
      {"nowhere/deeper/x.bdf", "tegn-convert: nowhere/deeper/x.bdf: cannot create: nowhere/deeper: no such folder\n"},
      {"normal.set/x.bdf", "tegn-convert: normal.set/x.bdf: cannot create: normal.set is not a folder\n"},
  };
  for (const FolderCase& c : cases) {
    const Outcome o = RunConvert(dir.path, {"normal.set", c.output});
    EXPECT_EQ(o.status, 73);
    // Equality and not a search, so a note printed before the error would fail this too.
    EXPECT_EQ(o.err, c.expect);
  }
  // No folder may have been made on the way. The dot files that carry the standard streams are
  // already removed by Spawn, so they do not show up here.
  EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"normal.set"});
}

// Each command runs without and then with --quiet. The first run must print at least one note, or
// silence in the second would prove nothing, and normal.bdf must hold the same bytes after both.
TEST(Quiet, DropsEveryNoteOfOneAndOfManyConversions) {
  testsupport::TempDir dir;
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  fs::copy_file(ShippedFont("8x8font.SET"), dir.path / "system.set");
  fs::create_directory(dir.path / "out");
  const std::vector<std::vector<std::string>> runs = {
      {"normal.set", "normal.bdf"},
      {"--to", "bdf", "--out-dir", "out", "normal.set", "system.set"},
  };
  for (const std::vector<std::string>& run : runs) {
    SCOPED_TRACE(testing::PrintToString(run));
    const Outcome loud = RunConvert(dir.path, run);
    ASSERT_EQ(loud.status, 0);
    EXPECT_FALSE(Notes(loud).empty());  // the guessed baselines
    // The first command writes normal.bdf beside the input and the second writes it under out, so
    // both places are read and joined. This has to come before the quiet run, which writes to the
    // same path.
    const std::string written = ReadBytes(dir.path / "out" / "normal.bdf") + ReadBytes(dir.path / "normal.bdf");
    std::vector<std::string> args = run;
    args.insert(args.begin(), "--quiet");
    const Outcome quiet = RunConvert(dir.path, args);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(ReadBytes(dir.path / "out" / "normal.bdf") + ReadBytes(dir.path / "normal.bdf"), written);
  }
  // Errors still speak.
  const Outcome failed = RunConvert(dir.path, {"--quiet", "absent.set", "x.bdf"});
  // The input does not exist: --quiet leaves both the status, 66, and the message in place.
  EXPECT_EQ(failed.status, 66);
  EXPECT_NE(failed.err, "");
}

// advanceA goes to glyphs 65 and 67, advanceB to 66. The note is a fragment looked for inside a
// printed note, without its tegn-convert prefix.
struct WidthCase {
  int advanceA, advanceB;
  const char* output;
  const char* note;  // empty for none
};

// An output with one cell width for the whole font takes the widest advance: of 8, 5 and 8 pixels
// that is 8. Equal advances lose nothing, so 8 and 8 must bring no such note even in those
// formats.
TEST(OneWidth, AProportionalFontsAdvancesMadeOneAreNoted) {
  testsupport::TempDir dir;
  const WidthCase cases[] = {
      {8, 5, "w.set", "w.set: the glyphs' advances of 5 to 8 pixels are made one width, 8 pixels: a .set font"},
      {8, 5, "w.psf", "w.psf: the glyphs' advances of 5 to 8 pixels are made one width, 8 pixels: PSF 2"},
      {8, 5, "w.h", "w.h: the glyphs' advances of 5 to 8 pixels are made one width, 8 pixels: C source"},
      {8, 5, "w.png", "w.png: the glyphs' advances of 5 to 8 pixels are made one width, 8 pixels: a PNG sheet"},
      {8, 5, "w.bdf", ""},  // BDF keeps every advance
      {8, 8, "w.set", ""},
      {8, 8, "w.psf", ""},
  };
  for (const WidthCase& c : cases) {
    // The second advance is part of the trace because w.set and w.psf each appear twice in the
    // table.
    SCOPED_TRACE(std::string(c.output) + " " + std::to_string(c.advanceB));
    WriteBytes(dir.path / "in.bdf", SmallBdf(8, c.advanceA, c.advanceB));
    const Outcome o = RunConvert(dir.path, {"in.bdf", c.output});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> notes = Notes(o);
    const bool noted = std::any_of(notes.begin(), notes.end(), [&](const std::string& n) {
      // The first character is tested first because an empty string is found in every note, which
      // would make a case without a note count as noted.
      return *c.note && n.find(c.note) != std::string::npos;
    });
    EXPECT_EQ(noted, *c.note != '\0') << o.err;
    // Where no note is expected, the whole error text is searched for the wording itself, so a
    // note with other numbers is caught as well.
    if (!*c.note) {
      EXPECT_EQ(o.err.find("made one width"), std::string::npos) << o.err;
    }
  }
}

struct ConsoleCase {
  const char* name;
  int width, height, first, last;  // a .set font's shape
  const char* output;
  bool noted;
};

TEST(ConsoleLimits, APsfBeyondWhatTheConsoleLoadsIsWrittenWithANote) {
  testsupport::TempDir dir;
  // Tall and TallPsf1 pass the limit of 32 in height with 34, Wide passes it in width with 36,
  // each with only 96 glyphs (codes 32 to 127). Fits sits exactly on it, 32 x 32 with 256 glyphs,
  // and must bring no note.
  const ConsoleCase cases[] = {
      {"Tall", 16, 34, 32, 127, "big.psf", true},
      {"Wide", 36, 20, 32, 127, "big.psf", true},
      {"Fits", 32, 32, 0, 255, "big.psf", false},
      {"TallPsf1", 8, 34, 32, 127, "big.psf1", true},
  };
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.path / "in.set", testsupport::MakeFontFile(c.width, c.height, c.first, c.last, Pattern));
    std::vector<std::string> args = {"in.set", c.output};
    // big.psf1 is a mark in the table and not a file name: it asks for PSF 1 through --to, while
    // the output is still big.psf, so the reading back below serves every case.
    if (std::string(c.output) == "big.psf1") args = {"--to", "psf1", "in.set", "big.psf"};
    const Outcome o = RunConvert(dir.path, args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("more than the Linux console loads (at most 512 glyphs of 32 x 32)") != std::string::npos,
              c.noted)
        << o.err;
    // The limit brings a note and no change to the font: Tall must come back 34 pixels high, not
    // cut to 32.
    EXPECT_EQ(ReadBack(dir.path / "big.psf").glyphs.front().bitmap.height, c.height);
  }
  // More than 512 glyphs: a BDF of 600.
  std::string bdf = "STARTFONT 2.1\nFONT many\nSIZE 8 72 72\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 4\n"
                    "FONT_ASCENT 8\nFONT_DESCENT 0\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
                    "ENDPROPERTIES\nCHARS 600\n";
  // The codes run from 19968 (0x4E00) to 20567, in decimal as to_string writes them. Each glyph
  // has a single row of ink, yet the note below must say 8 x 8, the size of the font's box and not
  // of the glyph's.
  for (int i = 0; i < 600; ++i) {
    bdf += "STARTCHAR c" + std::to_string(i) + "\nENCODING " + std::to_string(0x4E00 + i) +
           "\nDWIDTH 8 0\nBBX 8 1 0 0\nBITMAP\nFF\nENDCHAR\n";
  }
  WriteBytes(dir.path / "many.bdf", bdf + "ENDFONT\n");
  const Outcome o = RunConvert(dir.path, {"many.bdf", "many.psf"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("many.psf: 600 glyphs of 8 x 8 pixels: more than the Linux console loads"), std::string::npos)
      << o.err;
  // All 600 glyphs must be in the file, not just the 512 the console can load.
  EXPECT_EQ(ReadBack(dir.path / "many.psf").glyphs.size(), 600u);
}

}  // namespace
}  // namespace converttest
