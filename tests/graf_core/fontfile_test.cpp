/*
 * Checks how font files are written and read in records of 128 bytes, and how the system font is
 * loaded on top of that. A font goes through OpenFontFile, then WriteFontBytes or ReadFontBytes in
 * pieces of any size, then CloseFontFile, whose result tells whether everything went well; one
 * file is in use at a time, kept in G.FontFile. Failures are brought about through the rig's fault
 * settings or through damaged files. The tests compare the bytes in the rig's folder or in machine
 * memory with a computed pattern, and the loader's errors are read from the text screen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graf/fontfile.h"
#include "graf/state.h"
#include "machine/files.h"
#include "machine/memory.h"
#include "tests/graf_core/core.h"
#include "tests/support/setfile.h"
#include "tests/support/casename.h"

namespace {

namespace fs = std::filesystem;
using graf::G;
using grafcore::Trimmed;
using testsupport::ReadFile;
using testsupport::Rig;
using testsupport::WriteFile;

// Repeatable test bytes in which a misplaced record shows. The i / 251 term keeps the bytes from
// repeating every 256: with seed 7, bytes 0, 128 and 256 are 1, 129 and 2. Another seed gives
// other content, which tells an old file from a new one.
std::string Pattern(size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * seed + i / 251 + 1) & 0xFF);
  return s;
}

// The pointer leads into the string itself, so the string has to outlive the call that uses it.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The file routines on a started machine, in the rig's folder.
struct Files : ::testing::Test {
  // Built without the shipped fonts, so the folder holds only what a test puts there.
  Rig rig{{}, false};
  // These tests call the file routines directly and not inside Run, so the units have to be
  // started here.
  void SetUp() override { rig.StartUnits(); }

  // Writes one whole file, one WriteFontBytes call for each piece. The result is false when the
  // open or anything up to the close fails; failed starts as true so that an open that does not
  // report success counts as a failure. The length is passed as 16 bits, so a piece must stay
  // below 65536 bytes.
  bool Save(const char* name, const std::vector<std::string>& pieces) {
    bool failed = true;
    graf::OpenFontFile(name, true, failed);
    if (failed) return false;
    for (const auto& p : pieces) graf::WriteFontBytes(static_cast<uint16_t>(p.size()), Bytes(p));
    return graf::CloseFontFile(true);
  }

  // Writes the file in.set and opens it for reading; true when it opened.
  bool OpenToRead(const std::string& data) {
    WriteFile(rig.Path("in.set"), data);
    bool failed = true;
    graf::OpenFontFile("in.set", false, failed);
    return !failed;
  }
};

TEST_F(Files, SizeOf1927IsSixteenRecordsWithAZeroTail) {
  // 1927 = 15 * 128 + 7, so the sixteenth record holds 7 bytes of the font and 121 zeros.
  const std::string font = Pattern(1927);
  // Split as a 7-byte header and the glyphs, so the second piece starts in the middle of a record.
  ASSERT_TRUE(Save("out.set", {font.substr(0, 7), font.substr(7)}));
  EXPECT_EQ(rig.m.recordWrites, 16) << "one machine call per record";
  const std::string file = ReadFile(rig.Path("out.set"));
  ASSERT_EQ(file.size(), 2048u);
  EXPECT_EQ(file.substr(0, 1927), font);
  EXPECT_EQ(file.substr(1927), std::string(121, '\0'));
}

TEST_F(Files, WholeRecordsGetNoExtraRecord) {
  // Exactly 2 * 128 bytes: the close finds no part-filled record and must not add one.
  const std::string data = Pattern(256);
  ASSERT_TRUE(Save("two.set", {data}));
  EXPECT_EQ(rig.m.recordWrites, 2);
  EXPECT_EQ(ReadFile(rig.Path("two.set")), data);
}

// The buffer is cleared for every file and every record, so what one save
// leaves in it never reaches the tail of the next: saves are repeatable.
TEST_F(Files, TailsAreZeroAfterAFullerSave) {
  // 0xFF is easy to see if it stays in the buffer. The next file has 130 bytes, so its second
  // record has 2 bytes of data and 126 that must be 0.
  ASSERT_TRUE(Save("full.set", {std::string(300, '\xFF')}));
  const std::string small(130, '\x11');
  ASSERT_TRUE(Save("a.set", {small}));
  // The same bytes in two pieces must give the same file, so the division into pieces leaves no
  // trace.
  ASSERT_TRUE(Save("b.set", {small.substr(0, 7), small.substr(7)}));
  const std::string a = ReadFile(rig.Path("a.set"));
  EXPECT_EQ(a, small + std::string(126, '\0'));
  EXPECT_EQ(ReadFile(rig.Path("b.set")), a);
}

TEST_F(Files, ReadsAcrossRecordsInAnyPieces) {
  const std::string data = Pattern(300);
  ASSERT_TRUE(OpenToRead(data));
  std::string got(300, '\0');
  auto* dst = reinterpret_cast<uint8_t*>(got.data());
  // The pieces end at 7, 207 and 300: the second crosses the record boundary at 128 and the third
  // the one at 256. The last record has only 44 bytes, which is no error as long as nothing beyond
  // them is asked for.
  graf::ReadFontBytes(7, dst);
  graf::ReadFontBytes(200, dst + 7);
  graf::ReadFontBytes(93, dst + 207);
  EXPECT_EQ(got, data);
  EXPECT_TRUE(graf::CloseFontFile(false));
}

TEST_F(Files, ReadingPastTheEndGivesZerosAndFails) {
  const std::string data = Pattern(128);
  ASSERT_TRUE(OpenToRead(data));
  // Filled with 0x55 so that the last 72 bytes can only be 0 if ReadFontBytes wrote them there.
  std::string got(200, '\x55');
  graf::ReadFontBytes(200, reinterpret_cast<uint8_t*>(got.data()));
  EXPECT_EQ(got, data + std::string(72, '\0'));
  EXPECT_TRUE(G.FontFile.error);
  EXPECT_FALSE(graf::CloseFontFile(false));
}

TEST_F(Files, ReadErrorFails) {
  rig.m.faults.failRead = true;  // the machine's reads; the file is written beside it
  ASSERT_TRUE(OpenToRead(Pattern(256)));
  std::string got(10, '\x55');
  graf::ReadFontBytes(10, reinterpret_cast<uint8_t*>(got.data()));
  EXPECT_EQ(got, std::string(10, '\0'));
  EXPECT_FALSE(graf::CloseFontFile(false));
}

TEST_F(Files, OpenFailuresAreReported) {
  // Starts as false, the opposite of the other tests, so that true must have come from
  // OpenFontFile.
  bool failed = false;
  graf::OpenFontFile("missing.set", false, failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(graf::CloseFontFile(false)) << "nothing is open";
  rig.m.faults.readOnly = true;
  failed = false;
  graf::OpenFontFile("new.set", true, failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(fs::exists(rig.Path("new.set")));
}

// Opening another file while a save is unfinished abandons the save: its
// file keeps the old content, and the new file works as usual.
TEST_F(Files, AnUnfinishedSaveNeverReplacesItsFile) {
  const std::string old = Pattern(128, 3);
  WriteFile(rig.Path("a.set"), old);
  WriteFile(rig.Path("b.set"), Pattern(128));
  bool failed = true;
  graf::OpenFontFile("a.set", true, failed);
  ASSERT_FALSE(failed);
  const std::string half = Pattern(200);
  // More than one record, so the save is left with both a full record and a part of one.
  graf::WriteFontBytes(200, Bytes(half));
  graf::OpenFontFile("b.set", false, failed);
  ASSERT_FALSE(failed);
  std::string got(128, '\0');
  graf::ReadFontBytes(128, reinterpret_cast<uint8_t*>(got.data()));
  EXPECT_EQ(got, Pattern(128));
  EXPECT_TRUE(graf::CloseFontFile(false));
  EXPECT_EQ(ReadFile(rig.Path("a.set")), old);
  // Checked both before and after this call, because dropping the save must not move its bytes
  // into a.set either.
  machine::CloseAll(rig.m);  // the end of the run drops the unfinished save
  EXPECT_EQ(ReadFile(rig.Path("a.set")), old);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(rig.dir.path)) ++files;
  // Only a.set and b.set remain.
  EXPECT_EQ(files, 2u);
}

// A named set of faults for the machine, of which each case switches on one.
struct WriteFault {
  const char* name;
  machine::FaultPlan plan;
};

class FailedSave : public ::testing::TestWithParam<WriteFault> {};

// A save that fails anywhere reports it and leaves the old file as it was.
TEST_P(FailedSave, ReportsFailureAndKeepsTheOldFile) {
  Rig rig({}, false);
  rig.StartUnits();
  const std::string old = Pattern(256, 3);
  WriteFile(rig.Path("font.set"), old);
  // Set after the old file is in place. The open still succeeds under each of these plans, so the
  // failure has to be kept until CloseFontFile reports it.
  rig.m.faults = GetParam().plan;
  bool failed = true;
  graf::OpenFontFile("font.set", true, failed);
  ASSERT_FALSE(failed);
  const std::string font = Pattern(1927);
  graf::WriteFontBytes(1927, Bytes(font));
  EXPECT_FALSE(graf::CloseFontFile(true));
  EXPECT_EQ(ReadFile(rig.Path("font.set")), old);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(rig.dir.path)) ++files;
  EXPECT_EQ(files, 1u) << "no half-written file is left beside it";
}

// Records count from 0: 3 is the fourth and 15 the last of the 16 that 1927 bytes take. The Close
// case fails only after all of them are written.
INSTANTIATE_TEST_SUITE_P(Files, FailedSave,
                         ::testing::Values(WriteFault{"FourthRecord", {.failWriteRecord = 3}},
                                           WriteFault{"LastRecord", {.failWriteRecord = 15}},
                                           WriteFault{"DiskFull", {.diskFull = true}},
                                           WriteFault{"Close", {.failClose = true}}),
                         testsupport::CaseName{});

// ---- The system font.

std::string SystemFontFile(size_t glyphBytes = 2048, std::string header = {}) {
  // The default header declares 2055 bytes: 7 of header and 256 glyphs of 8. It does not follow
  // glyphBytes, so a smaller count gives a file that ends before its declared size.
  if (header.empty()) header = testsupport::SetHeader(2055, 255, 0, 8, 8, 8);
  return header + Pattern(glyphBytes, 5);
}

// The glyphs are the 2048 bytes after the 7-byte header. SystemGlyphs is checked for nil first,
// since its linear address is then used as an index into the machine's memory.
void ExpectLoaded(const Rig& rig, const std::string& file) {
  const auto& h = G.SystemFontHeader;
  EXPECT_EQ(h.size, 2055);
  EXPECT_EQ(testsupport::ShapeOf(h), (testsupport::Shape{0, 255, 8, 8, 8}));
  ASSERT_FALSE(G.SystemGlyphs.IsNil());
  const uint8_t* glyphs = &rig.m.memory[G.SystemGlyphs.Linear()];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(glyphs), 2048), file.substr(7, 2048));
}

TEST(SystemFont, LoadsAnEightByEightFontOfAllCodes) {
  // Without padding the file ends 7 bytes into its seventeenth record, 2055 = 16 * 128 + 7; with
  // 121 zeros it fills that record, as a file saved by graf does.
  for (size_t padding : {size_t{0}, size_t{121}}) {
    Rig rig({}, false);
    const std::string file = SystemFontFile() + std::string(padding, '\0');
    WriteFile(rig.Path("8x8font.SET"), file);
    auto r = rig.Run([] { graf::LoadSystemFont(); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Trimmed(rig.TextRow(0)), "") << "no error";
    ExpectLoaded(rig, file);
    EXPECT_EQ(G.FontFile.file, -1) << "closed";
  }
}

TEST(SystemFont, LoadsTheShippedFile) {
  // Unlike the other tests this one uses the real font, so it is skipped where the fonts have not
  // been built.
  Rig rig;  // with the shipped fonts
  if (!fs::exists(rig.Path("8x8font.SET"))) GTEST_SKIP() << "the fonts are not built";
  const std::string file = ReadFile(rig.Path("8x8font.SET"));
  auto r = rig.Run([] { graf::LoadSystemFont(); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Trimmed(rig.TextRow(0)), "");
  ExpectLoaded(rig, file);
}

TEST(SystemFont, FoundWhateverTheLetterCaseOfItsName) {
  Rig rig({}, false);
  const std::string file = SystemFontFile();
  WriteFile(rig.Path("8X8FONT.set"), file);
  auto r = rig.Run([] { graf::LoadSystemFont(); });
  EXPECT_EQ(r.status, 0);
  ExpectLoaded(rig, file);
}

// A file the loader must refuse; present tells a missing file from an empty one. Some cases end at
// chosen places: 7 + 1913 = 1920 bytes is exactly 15 records, and 7 + 2047 = 2054 lacks only the
// last byte.
struct BadFont {
  const char* name;
  std::string content;  // empty name below: no file at all
  bool present;
};

// With first 0, the stored byte 2 is the last code.
std::string Header(uint16_t size, uint8_t last, uint8_t first, uint8_t w, uint8_t h, uint8_t bpg) {
  return testsupport::SetHeader(size, last, first, w, h, bpg);
}

class BadSystemFont : public ::testing::TestWithParam<BadFont> {};

// Anything but the 8 x 8 font of all 256 codes, whole, is GrafError 1, so the
// file can never put more than its 2048 bytes into SystemGlyphs.
TEST_P(BadSystemFont, IsGrafError1) {
  const BadFont& t = GetParam();
  Rig rig({}, false);
  if (t.present) WriteFile(rig.Path("8x8font.SET"), t.content);
  auto r = rig.Run([] { graf::LoadSystemFont(); });
  EXPECT_TRUE(r.ended);
  // GrafError ends with status 0, so the two lines of text are what proves the refusal.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Trimmed(rig.TextRow(0)), "Fejl ved anvendelsen af KAV-graf :");
  EXPECT_EQ(Trimmed(rig.TextRow(1)), "KAV-graf: Systemfonten findes ikke i aktive bibliotek");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(SystemFont, BadSystemFont, ::testing::Values(
    BadFont{"Missing",       "", false},
    BadFont{"Empty",         "", true},
    BadFont{"HeaderOnly",    Header(2055, 255, 0, 8, 8, 8), true},
    BadFont{"Short",         SystemFontFile(1000), true},
    BadFont{"RecordsShort",  SystemFontFile(1913), true},
    BadFont{"CutInLastRecord", SystemFontFile(2047), true},
    BadFont{"SizeTooLarge",  SystemFontFile(2048, Header(2056, 255, 0, 8, 8, 8)), true},
    BadFont{"Huge",          SystemFontFile(46080, Header(46087, 255, 0, 36, 36, 180)), true},
    BadFont{"LastNot255",    SystemFontFile(2048, Header(2055, 254, 0, 8, 8, 8)), true},
    BadFont{"FirstNot0",     SystemFontFile(2048, Header(2055, 255, 1, 8, 8, 8)), true},
    BadFont{"Width9",        SystemFontFile(2048, Header(2055, 255, 0, 9, 8, 8)), true},
    BadFont{"Height7",       SystemFontFile(2048, Header(2055, 255, 0, 8, 7, 8)), true},
    BadFont{"BytesPerGlyph9",SystemFontFile(2048, Header(2055, 255, 0, 8, 8, 9)), true}),
                         testsupport::CaseName{});
// clang-format on

TEST(SystemFont, ReadErrorIsGrafError1) {
  Rig rig({}, false);
  // The file itself is a good one, so only the failing read can cause the error.
  WriteFile(rig.Path("8x8font.SET"), SystemFontFile());
  rig.m.faults.failRead = true;
  auto r = rig.Run([] { graf::LoadSystemFont(); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Trimmed(rig.TextRow(1)), "KAV-graf: Systemfonten findes ikke i aktive bibliotek");
}

}  // namespace
