// mkfont, run as the build runs it, on real files in a temporary folder; and
// the two font files that the build makes with it, which the system needs at
// start-up: 8x8font.SET and normal.set.
//
// MKFONT_PATH names the built tool and FONTS_DIR the folder of the generated
// fonts.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef MKFONT_PATH
#error "MKFONT_PATH must name the built mkfont"
#endif
#ifndef FONTS_DIR
#error "FONTS_DIR must name the folder of the generated fonts"
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t HeaderSize = 7;
// Font files are filled with zeros to a multiple of this, so a file is usually longer than its
// size word says.
constexpr std::size_t RecordSize = 128;

// A file that cannot be opened reads as empty, so a missing output shows up as a failed comparison
// and not as an exception.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text) {
  // The unnamed stream is closed at the end of this statement, so the text is on file before
  // mkfont is started on it.
  std::ofstream(path, std::ios::binary) << text;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Wraps an argument for the shell in single quotes, inside which nothing is expanded. A quote in
// the text closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Outcome {
  // Stays -1 when the command did not exit normally, which matches none of the statuses that the
  // tests expect.
  int status = -1;
  std::string out;
  std::string err;
};

// Gives each test a new folder and runs the tool in a process of its own, so what is tested is the
// exit status, the two output streams and the files left behind.
class MkfontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mkfont-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
    // writable buffer, and dir can be set only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the tool through the shell with both streams sent to files in dir, reads them back and
  // removes them, so a later run cannot pick up old output.
  Outcome Mkfont(const std::vector<std::string>& args) {
    std::string command = Quoted(MKFONT_PATH);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    const fs::path out = dir / "stdout", err = dir / "stderr";
    command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
    const int wait = std::system(command.c_str());
    Outcome run;
    // system returns a wait status and not the exit code itself, so the code has to be taken out
    // of it, and only after a normal exit.
    if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
    run.out = ReadText(out);
    run.err = ReadText(err);
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  fs::path dir;
};

// A small font in the form --dump prints: 10 pixels wide, so that each row
// takes two bytes and the second holds the pixels of columns 9 and 10.
const std::string SmallFont =
    "width 10\nheight 2\nfirst 65\nlast 66\n"
    "\ncode 65 A\n#........#\n.#.#####..\n"
    "\ncode 66 B\n..........\n########.#\n";

// Checks both directions against fixed data: the text must give these exact bytes, and the dump of
// those bytes must give the text again, down to its blank lines and the letter after each code.
TEST_F(MkfontTest, TextBecomesTheSetFileAndComesBackIdentical) {
  WriteFile(dir / "small.txt", SmallFont);
  ASSERT_EQ(Mkfont({(dir / "small.txt").string(), (dir / "small.set").string()}).status, 0);

  // Worked from SmallFont: the row #........# is 10000000 01, stored as 0x80 0x40, and .#.#####..
  // is 01011111 00, stored as 0x5F 0x00. The empty row of B gives two zeros and its second row
  // 0xFF 0x40.
  Bytes expected = {15, 0, 1, 65, 10, 2, 4,                // size 2 x 4 + 7, last - first
                    0x80, 0x40, 0x5F, 0x00, 0x00, 0x00, 0xFF, 0x40};
  expected.resize(RecordSize, 0);
  EXPECT_EQ(ReadBytes(dir / "small.set"), expected);
  // The .tmp name beside the output must be gone once the tool has succeeded.
  EXPECT_FALSE(fs::exists(dir / "small.set.tmp"));

  const Outcome dump = Mkfont({"--dump", (dir / "small.set").string()});
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out, SmallFont);
}

// The noted text holds the same font as the plain one, with CRLF ends, a tab and double spaces
// between words, comments before, between and after the parts, and one code line without a note.
// Equal output shows that none of this reaches the font.
TEST_F(MkfontTest, CommentsBlankLinesCrlfAndCodeNotesDoNotChangeTheFont) {
  WriteFile(dir / "plain.txt", SmallFont);
  WriteFile(dir / "noted.txt",
            "; a font\r\n\r\nwidth 10\r\n; between header lines\r\nheight  2\r\nfirst\t65\r\n"
            "last 66\r\n   \r\ncode 65 the letter A, any note\r\n#........#\r\n.#.#####..\r\n"
            "; between glyphs\r\ncode 66\r\n..........\r\n########.#\r\n\r\n; the end\r\n");
  ASSERT_EQ(Mkfont({(dir / "plain.txt").string(), (dir / "plain.set").string()}).status, 0);
  ASSERT_EQ(Mkfont({(dir / "noted.txt").string(), (dir / "noted.set").string()}).status, 0);
  EXPECT_EQ(ReadBytes(dir / "noted.set"), ReadBytes(dir / "plain.set"));
}

// Takes the shipped fonts through dump and rebuild. Comparing whole files also covers the header
// and the zero fill, not just the glyphs.
TEST_F(MkfontTest, GeneratedFontsComeBackFromTheirDumpByteForByte) {
  for (const char* name : {"8x8font.SET", "normal.set"}) {
    SCOPED_TRACE(name);
    // The shipped files are only read; what is rebuilt goes into the test's own folder.
    const fs::path original = fs::path(FONTS_DIR) / name;
    const Outcome dump = Mkfont({"--dump", original.string()});
    ASSERT_EQ(dump.status, 0) << dump.err;
    WriteFile(dir / "dumped.txt", dump.out);
    ASSERT_EQ(Mkfont({(dir / "dumped.txt").string(), (dir / "again.set").string()}).status, 0);
    EXPECT_EQ(ReadBytes(dir / "again.set"), ReadBytes(original));
  }
}

// One malformed text, the line that the error must name, counted from 1, and a part of its
// message. When the text ends too early, the line is the one after the last: a lone comment line
// gives 2, and the header with glyph A, 7 lines in all, gives 8.
struct BadText {
  const char* what;
  std::string text;
  int line;
  const char* message;
};

// These pieces must stand before BadTexts, whose entries join them: strings at namespace scope are
// built in the order in which they are defined.
const std::string Header = "width 3\nheight 2\nfirst 65\nlast 66\n";  // lines 1-4
const std::string GlyphA = "code 65\n.#.\n#.#\n";                     // lines 5-7 after Header
const std::string GlyphB = "code 66\n###\n.#.\n";

// clang-format off
const BadText BadTexts[] = {
  {"empty file",            "",                                             1, "expected 'width N'"},
  {"only a comment",        "; nothing\n",                                  2, "expected 'width N'"},
  {"header out of order",   "height 2\nwidth 3\n",                          1, "expected 'width N'"},
  {"no last line",          "width 3\nheight 2\nfirst 65\n" + GlyphA,       4, "expected 'last N'"},
  {"extra word in header",  "width 3 4\n",                                  1, "expected 'width N'"},
  {"width not a number",    "width 3x\n",                                   1, "not a decimal number"},
  {"signed width",          "width -3\n",                                   1, "not a decimal number"},
  {"width 0",               "width 0\n",                                    1, "width 0 is outside 1 to 36"},
  {"width 37",              "width 37\n",                                   1, "width 37 is outside 1 to 36"},
  {"height 37",             "width 3\nheight 37\n",                         2, "height 37 is outside 1 to 36"},
  {"last 256",              "width 3\nheight 2\nfirst 65\nlast 256\n",      4, "last 256 is outside 0 to 255"},
  {"last below first",      "width 3\nheight 2\nfirst 65\nlast 64\n",       4, "last 64 is below first 65"},
  {"row too short",         Header + "code 65\n.#\n#.#\n" + GlyphB,         6, "row of 2 characters, the width is 3"},
  {"row too long",          Header + "code 65\n.#.\n#.#.\n" + GlyphB,       7, "row of 4 characters, the width is 3"},
  {"bad character",         Header + "code 65\n.o.\n#.#\n" + GlyphB,        6, "bad character 'o' in column 2"},
  {"trailing space",        Header + "code 65\n.#. \n#.#\n" + GlyphB,       6, "bad character ' ' in column 4"},
  {"too few rows",          Header + "code 65\n.#.\n" + GlyphB,             7, "code 65 has only 1 of 2 rows"},
  {"comment inside glyph",  Header + "code 65\n.#.\n; x\n#.#\n" + GlyphB,   7, "code 65 has only 1 of 2 rows"},
  {"too many rows",         Header + "code 65\n.#.\n#.#\n###\n" + GlyphB,   8, "expected 'code 66'"},
  {"code missing",          Header + GlyphB,                                5, "code 65 is missing (found code 66)"},
  {"duplicate code",        Header + GlyphA + GlyphA,                       8, "code 65 is a duplicate or out of order"},
  {"code beyond last",      Header + GlyphA + "code 67\n###\n.#.\n",        8, "code 67 is beyond last 66"},
  {"code without number",   Header + "code\n.#.\n#.#\n",                    5, "expected 'code 65'"},
  {"code not a number",     Header + "code A\n.#.\n#.#\n",                  5, "code 'A' is not a number"},
  {"ends before a glyph",   Header + GlyphA,                                8, "unexpected end of file, expected 'code 66'"},
  {"ends inside a glyph",   Header + GlyphA + "code 66\n###\n",             10, "end of file in the glyph of code 66 after 1 of 2 rows"},
  {"text after last glyph", Header + GlyphA + GlyphB + "\nmore\n",          12, "unexpected 'more' after the last glyph"},
};
// clang-format on

TEST_F(MkfontTest, MalformedTextIsRejectedAndNoOutputIsWritten) {
  // The three paths serve the whole table, so each entry has to leave out and temp absent for the
  // next one.
  const fs::path in = dir / "bad.txt", out = dir / "out.set", temp = dir / "out.set.tmp";
  for (const BadText& bad : BadTexts) {
    SCOPED_TRACE(bad.what);
    WriteFile(in, bad.text);
    const std::string where = in.string() + ":" + std::to_string(bad.line) + ": ";

    Outcome run = Mkfont({in.string(), out.string()});
    EXPECT_EQ(run.status, 1);
    // A result of 0 means that the error begins with this prefix; finding it further on would not
    // do.
    EXPECT_EQ(run.err.find("mkfont: " + where), 0u) << run.err;
    EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(temp));

    // An earlier font file of the same name stays as it was.
    WriteFile(out, std::string("old font"));
    run = Mkfont({in.string(), out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadText(out), "old font");
    EXPECT_FALSE(fs::exists(temp));
    // Without this the next entry would find the old file and fail its check that no output
    // exists.
    fs::remove(out);
  }
}

// The text is good, so the failure can come only from the output, whose folder does not exist. The
// tool must name that path and must not create the folder.
TEST_F(MkfontTest, AnOutputThatCannotBeCreatedFailsAndLeavesNothing) {
  WriteFile(dir / "small.txt", SmallFont);
  const fs::path out = dir / "missing" / "small.set";
  const Outcome run = Mkfont({(dir / "small.txt").string(), out.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(out.string()), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// One change to a good set file. With value 0x60 at offset 8, the second byte of A's first row
// goes from 0x40 to 0x60, which sets column 11 of a font 10 wide. First code 255 with a span of 1
// would reach code 256.
struct BadSet {
  const char* what;
  std::size_t offset;  // byte to change, or the length to cut the file to
  int value;           // new byte value; -1: cut the file at offset
  const char* message;
};

// clang-format off
// Changes to the set file of SmallFont: size 15, last - first 1, first 65,
// 10 x 2 pixels, 4 bytes a glyph.
const BadSet BadSets[] = {
  {"no whole header",      5,  -1,   "only 5 bytes"},
  {"glyphs cut short",     12, -1,   "ends after 12 bytes, the size word says 15"},
  {"size word too big",    0,  16,   "size word 16"},
  {"bytes per glyph",      6,  5,    "bytes per glyph 5"},
  {"width 0",              4,  0,    "width 0 is outside 1 to 36"},
  {"height 40",            5,  40,   "height 40 is outside 1 to 36"},
  {"codes past 255",       3,  255,  "run past code 255"},
  {"pixel beyond width",   8,  0x60, "code 65 has pixels set beyond the width in row 1"},
};
// clang-format on

TEST_F(MkfontTest, DumpRejectsMalformedSetFilesAndPrintsNothing) {
  WriteFile(dir / "small.txt", SmallFont);
  ASSERT_EQ(Mkfont({(dir / "small.txt").string(), (dir / "small.set").string()}).status, 0);
  // The good file is made once by the tool itself, and each entry starts from a fresh copy, so
  // that a single fault is present at a time.
  const Bytes good = ReadBytes(dir / "small.set");
  for (const BadSet& bad : BadSets) {
    SCOPED_TRACE(bad.what);
    Bytes bytes = good;
    if (bad.value < 0) {
      bytes.resize(bad.offset);
    } else {
      bytes[bad.offset] = static_cast<std::uint8_t>(bad.value);
    }
    WriteFile(dir / "bad.set", bytes);
    const Outcome run = Mkfont({"--dump", (dir / "bad.set").string()});
    EXPECT_EQ(run.status, 1);
    // The faults in the glyph data must be found before anything is printed; a partial dump on
    // standard output would fail here.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
  }
}

// Status 2 sets a wrong command line apart from bad input, which gives 1. The last line has two
// arguments, as a proper call does, so it is the unknown option that must be refused.
TEST_F(MkfontTest, AWrongCommandLineIsAUsageError) {
  WriteFile(dir / "small.txt", SmallFont);
  // The single file named here exists, so its line fails for want of an output name and not for
  // want of the file.
  const std::vector<std::vector<std::string>> lines = {
      {}, {"--dump"}, {(dir / "small.txt").string()}, {"a", "b", "c"}, {"--bogus", "x"}};
  for (const auto& args : lines) {
    const Outcome run = Mkfont(args);
    EXPECT_EQ(run.status, 2) << args.size();
    EXPECT_NE(run.err.find("usage: mkfont"), std::string::npos);
  }
}

// The generated fonts.

struct SetFile {
  Bytes bytes;
  // The low byte comes first: 0x07, 0x08 is 0x0807, or 2055. The count includes the header.
  std::size_t Size() const { return bytes[0] | static_cast<std::size_t>(bytes[1]) << 8; }
  int First() const { return bytes[3]; }
  // Byte 2 holds the distance from the first code, so 32 and 95 give 127.
  int Last() const { return bytes[3] + bytes[2]; }
  int BytesPerGlyph() const { return bytes[6]; }
  // The code must lie between First and Last. With 8 bytes a glyph and first code 0, code 32
  // starts at 7 + 256 = 263.
  bool Blank(int code) const {
    const std::size_t at = HeaderSize + static_cast<std::size_t>((code - First()) * BytesPerGlyph());
    for (std::size_t i = 0; i < static_cast<std::size_t>(BytesPerGlyph()); ++i) {
      if (bytes[at + i] != 0) return false;
    }
    return true;
  }
  // Size counts the header too, so it is the index of the first filler byte. A file with no filler
  // passes.
  bool TailIsZero() const {
    for (std::size_t i = Size(); i < bytes.size(); ++i) {
      if (bytes[i] != 0) return false;
    }
    return true;
  }
};

SetFile Generated(const char* name) { return SetFile{ReadBytes(fs::path(FONTS_DIR) / name)}; }

TEST(GeneratedFonts, SystemFontIsAnEightByEightFontOfAll256Codes) {
  const SetFile font = Generated("8x8font.SET");
  // 256 glyphs of 8 bytes and the header make 2055 bytes; 16 records hold 2048, so a 17th is
  // needed.
  ASSERT_EQ(font.bytes.size(), 2176u);  // 17 records
  EXPECT_EQ(Bytes(font.bytes.begin(), font.bytes.begin() + HeaderSize),
            (Bytes{0x07, 0x08, 255, 0, 8, 8, 8}));  // size 2055
  EXPECT_TRUE(font.TailIsZero());
  for (int code = 0; code <= 255; ++code) {
    // Both ways are checked: these three codes must be empty, and every other code must have at
    // least one pixel set.
    const bool blank = code == 0 || code == 32 || code == 255;
    EXPECT_EQ(font.Blank(code), blank) << "code " << code;
  }
}

TEST(GeneratedFonts, StartupFontHoldsCodes32To127) {
  const SetFile font = Generated("normal.set");
  ASSERT_GE(font.bytes.size(), HeaderSize);
  EXPECT_EQ(font.bytes[3], 32);  // first
  EXPECT_EQ(font.bytes[2], 95);  // last - first
  const int width = font.bytes[4], height = font.bytes[5];
  // The shape is not fixed here, only its range, so the checks below derive the sizes from the
  // width and height that the file gives.
  EXPECT_TRUE(width >= 1 && width <= 36 && height >= 1 && height <= 36);
  EXPECT_EQ(font.BytesPerGlyph(), height * ((width + 7) / 8));
  EXPECT_EQ(font.Size(), 96u * static_cast<std::size_t>(font.BytesPerGlyph()) + HeaderSize);
  // Rounds up to whole records: 129 bytes would give 256 / 128 = 2 records, while 128 stays at
  // one.
  EXPECT_EQ(font.bytes.size(), (font.Size() + RecordSize - 1) / RecordSize * RecordSize);
  EXPECT_TRUE(font.TailIsZero());
  for (int code = 32; code <= 127; ++code) EXPECT_EQ(font.Blank(code), code == 32) << "code " << code;
}

// The text frame is drawn from these characters cell by cell, and the help
// window's key names put 17 beside 196; the lines must meet at the cell edges.
TEST(GeneratedFonts, FrameAndLineCharactersJoinAcrossCells) {
  const SetFile font = Generated("8x8font.SET");
  ASSERT_EQ(font.bytes.size(), 2176u);
  // Multiplying the code by 8 gives the glyph's place because this font starts at code 0 and has 8
  // bytes a glyph, as the system font's own test checks.
  auto row = [&](int code, int y) { return font.bytes[HeaderSize + static_cast<std::size_t>(code * 8 + y)]; };
  // Gathers one pixel column into a byte, the top row in the highest bit, so equal values mean
  // pixels at the same heights. A line in row 3 alone gives 0x10.
  auto column = [&](int code, int x) {
    int bits = 0;
    for (int y = 0; y < 8; ++y) bits = bits << 1 | (row(code, y) >> (7 - x) & 1);
    return bits;
  };
  constexpr int TopLeft = 0xC9, TopRight = 0xBB, BottomLeft = 0xC8, BottomRight = 0xBC;
  constexpr int Vertical = 0xBA, Horizontal = 0xCD, Line = 196, LeftArrowhead = 17;

  // The edge must hold a pixel at all, since two empty edges would also compare equal. With its
  // left and right edges alike, the character joins a copy of itself; the vertical one is checked
  // the same way by rows.
  EXPECT_NE(column(Horizontal, 0), 0);
  EXPECT_EQ(column(Horizontal, 0), column(Horizontal, 7));
  EXPECT_NE(row(Vertical, 0), 0);
  EXPECT_EQ(row(Vertical, 0), row(Vertical, 7));
  EXPECT_NE(column(Line, 0), 0);
  EXPECT_EQ(column(Line, 0), column(Line, 7));

  // Each corner is compared on its two inner sides with the edge that it touches: the right column
  // of the top left corner with the left column of the horizontal line, and its bottom row with
  // the top row of the vertical line. The other three follow by turning the sides round.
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
