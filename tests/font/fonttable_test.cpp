// The font table: selection, loading and saving of font files, file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "font/fonttable.h"
#include "graf/init.h"
#include "graf/state.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "tests/font/fontbytes.h"
#include "tests/support/rig.h"

namespace {

using font::F;
using font::FontProblem;
using fonttest::FontFile;
using fonttest::Pattern;
using fonttest::RawHeader;
using fonttest::Shape;
using testsupport::Rig;

// Font files are built byte by byte in the folder of a fresh rig, loaded into a numbered slot, and
// checked against the slot, the current selection and the heap's free memory. SetUp starts graf
// before the font table, since slot 0 takes over graf's system glyphs. Loading fills a slot,
// selecting turns its header into CurrentFont with an offset for each of the 256 codes, and saving
// writes the slot to a file again. Calls that end in a graf error do not return, so their tests
// run them inside Run on a rig of their own.
class FontTable : public ::testing::Test {
 protected:
  Rig rig;
  void SetUp() override {
    rig.StartGraf();
    font::InitFontTable();
  }
  void Put(const std::string& name, const std::string& bytes) {
    testsupport::WriteFile(rig.Path(name), bytes);
  }
  std::string Get(const std::string& name) { return testsupport::ReadFile(rig.Path(name)); }
  // The flag starts as false, so a test that expects a refusal passes only if LoadFont sets it
  // itself.
  bool Load(int16_t slot, const std::string& name) {
    bool failed = false;
    font::LoadFont(slot, machine::Str(name), failed);
    return !failed;
  }
  // A name without a dot gets ".set" from SaveFont, so what is saved as "again" is read back with
  // Get("again.set").
  bool Save(int16_t slot, const std::string& name) {
    bool failed = false;
    font::SaveFont(slot, machine::Str(name), failed);
    return !failed;
  }
};

// ---- The table and the selection.

TEST_F(FontTable, InitTakesTheSystemFontIntoSlot0AndSelectsIt) {
  const font::FontSlot& s0 = F.FontTable[0];
  EXPECT_EQ(s0.GlyphBlock, graf::G.SystemGlyphs);
  // By the rule for files the size would be 256 * 8 + 7 = 2055. The system font carries 0 instead,
  // and saving slot 0 is refused further down.
  EXPECT_EQ(s0.header.size, 0);
  EXPECT_EQ(s0.header.first, 0);
  EXPECT_EQ(s0.header.last, 255);
  EXPECT_EQ(s0.header.width, 8);
  EXPECT_EQ(s0.header.height, 8);
  EXPECT_EQ(s0.header.bytesPerGlyph, 8);
  for (int n = 1; n <= 10; ++n) {
    EXPECT_TRUE(F.FontTable[static_cast<std::size_t>(n)].GlyphBlock.IsNil()) << n;
    EXPECT_EQ(F.FontTable[static_cast<std::size_t>(n)].header.size, 0) << n;
  }
  const auto& c = F.CurrentFont;
  EXPECT_EQ(c.slot, 0);
  // Slot 0 is expected with direction 2, where a font loaded from a file is selected with
  // direction 1.
  EXPECT_EQ(c.direction, 2);
  EXPECT_EQ(c.BytesPerRow, 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(c.GlyphOffsets[static_cast<std::size_t>(i)], i * 8) << i;
}

// A code outside the font takes the offset of code 32. With 32..127 at 12 x 10 a glyph is 2 * 10 =
// 20 bytes, so code 65 lies at 33 * 20 = 660, while code 200 gets the space's offset, 0.
TEST_F(FontTable, SelectionBuildsPositionsWithTheSpaceForCodesOutsideTheFont) {
  struct Case {
    Shape shape;
    int bytesPerRow;
  };
  // The widths lie on both sides of a byte boundary: 8 pixels fit in 1 byte per row, 9 need 2, and
  // 36 need (36 + 7) / 8 = 5. In the last shape no code is outside the font, so the space is not
  // used as a substitute there.
  for (Case k : {Case{{32, 127, 1, 1}, 1}, Case{{32, 127, 8, 10}, 1}, Case{{32, 127, 9, 3}, 2},
                 Case{{32, 127, 12, 10}, 2}, Case{{0, 255, 36, 36}, 5}}) {
    SCOPED_TRACE(k.shape.width);
    Put("f.set", FontFile(k.shape, Pattern));
    ASSERT_TRUE(Load(2, "f.set"));
    font::SelectFont(2);
    const auto& c = F.CurrentFont;
    EXPECT_EQ(c.BytesPerRow, k.bytesPerRow);
    EXPECT_EQ(c.direction, 1);
    EXPECT_EQ(c.slot, 2);
    EXPECT_EQ(c.first, k.shape.first);
    EXPECT_EQ(c.last, k.shape.last);
    EXPECT_EQ(c.glyphBlock, F.FontTable[2].GlyphBlock);
    for (int i = 0; i < 256; ++i) {
      int code = (i < k.shape.first || i > k.shape.last) ? 32 : i;
      EXPECT_EQ(c.GlyphOffsets[static_cast<std::size_t>(i)], (code - k.shape.first) * k.shape.GlyphBytes())
          << i;
    }
  }
}

// The font holds 65..90 only, so there is no space to fall back on. NoGlyph has to differ from 0,
// because offset 0 is the real glyph of code 65.
TEST_F(FontTable, CodesHaveNoGlyphWhenTheSpaceIsOutsideTheFontToo) {
  Shape s{65, 90, 8, 8};
  Put("caps.set", FontFile(s, Pattern));
  ASSERT_TRUE(Load(1, "caps.set"));
  font::SelectFont(1);
  const auto& c = F.CurrentFont;
  for (int i = 0; i < 256; ++i) {
    if (i >= 65 && i <= 90)
      EXPECT_EQ(c.GlyphOffsets[static_cast<std::size_t>(i)], (i - 65) * 8) << i;
    else
      EXPECT_EQ(c.GlyphOffsets[static_cast<std::size_t>(i)], font::NoGlyph) << i;
  }
  // The count covers the glyphs alone, 26 * 8 = 208, without the 7 header bytes that the size word
  // includes.
  EXPECT_EQ(c.glyphBytes, 26 * 8);
}

// A slot's header changed in place (as the editor's new font does, on a block
// that may come back at the same address) counts at its next selection, also
// when that slot is the one selected.
TEST_F(FontTable, ASlotChangedInPlaceCountsAtItsNextSelection) {
  Put("a.set", FontFile({32, 127, 8, 8}, Pattern));
  Put("b.set", FontFile({65, 90, 12, 10}, Pattern));
  ASSERT_TRUE(Load(2, "a.set"));
  ASSERT_TRUE(Load(3, "b.set"));
  // States the whole offset rule: the code's own glyph, else the space's, else NoGlyph. For 30..57
  // with 4 bytes per glyph, code 48 gives 18 * 4 = 72 and code 200 gives (32 - 30) * 4 = 8.
  const auto expectPositions = [](int first, int last, int bytesPerGlyph) {
    const bool space = first <= 32 && 32 <= last;
    for (int i = 0; i < 256; ++i) {
      const bool in = first <= i && i <= last;
      const int want = in ? (i - first) * bytesPerGlyph : space ? (32 - first) * bytesPerGlyph : font::NoGlyph;
      ASSERT_EQ(F.CurrentFont.GlyphOffsets[static_cast<std::size_t>(i)], want) << i;
    }
  };
  // The order covers a change of slot, the way back, and the same slot twice in a row. Offsets
  // left over from slot 3 would show at once, since its glyphs are 20 bytes against 8 and its
  // codes start at 65.
  for (int16_t n : {2, 3, 2, 2}) {
    font::SelectFont(n);
    if (n == 2) expectPositions(32, 127, 8);
    if (n == 3) expectPositions(65, 90, 20);
  }

  font::FontSlot& s = F.FontTable[2];
  struct Case {
    uint8_t first, last, height, bytesPerGlyph;
  };
  // Slot 2 is already selected, so each pass selects it again after an edit of its header. The
  // passes change the code range, then only the glyph size, then widen the range to take in the
  // space, and finally repeat the header unchanged. The largest needs 28 * 4 = 112 bytes, well
  // within the 768 glyph bytes loaded from a.set.
  for (Case k : {Case{48, 57, 8, 8}, Case{48, 57, 4, 4}, Case{30, 57, 4, 4}, Case{30, 57, 4, 4}}) {
    SCOPED_TRACE(::testing::Message() << int{k.first} << ".." << int{k.last} << " " << int{k.bytesPerGlyph});
    s.header.first = k.first;
    s.header.last = k.last;
    s.header.height = k.height;
    s.header.bytesPerGlyph = k.bytesPerGlyph;
    // The size word is kept in step with the other fields, as in a sound font: 30..57 at 4 bytes
    // gives 28 * 4 + 7 = 119.
    s.header.size = static_cast<uint16_t>((k.last - k.first + 1) * k.bytesPerGlyph + 7);
    font::SelectFont(2);
    expectPositions(k.first, k.last, k.bytesPerGlyph);
    EXPECT_EQ(F.CurrentFont.height, k.height);
    EXPECT_EQ(F.CurrentFont.glyphBytes, (k.last - k.first + 1) * k.bytesPerGlyph);
  }
  // The same header on another block: drawing takes the new block.
  const machine::FarPtr other = machine::StaticBlock(28 * 4);
  // Only the pointer changes here. A selection that compared headers alone would take the font for
  // the old one and go on drawing from the previous block.
  s.GlyphBlock = other;
  font::SelectFont(2);
  EXPECT_EQ(F.CurrentFont.glyphBlock, other);
  expectPositions(30, 57, 4);
}

// Slots 1 and 10 are within the table but empty; 11, -1 and 32767 are outside it. Both kinds must
// end the program instead of returning to the caller.
TEST_F(FontTable, SelectingAnEmptyOrInvalidSlotIsGrafError6) {
  for (int16_t n : {1, 10, 11, -1, 32767}) {
    SCOPED_TRACE(n);
    // The error ends the run on its machine, so each slot number gets a new rig.
    Rig r;
    auto result = r.Run([n] {
      graf::InitGraf();
      font::InitFontTable();
      font::SelectFont(n);
      ADD_FAILURE() << "SelectFont returned";
    });
    EXPECT_TRUE(result.ended);
    // A graf error ends with exit status 0, so the message in the transcript is what tells it from
    // a normal end.
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(r.m.transcript.find("KAV-font: Fonten findes ikke i aktive bibliotek"), std::string::npos)
        << r.m.transcript;
  }
}

// ---- Loading and saving.

TEST_F(FontTable, ByteTwoIsTheCountOnDiskAndTheLastCodeInMemory) {
  Shape s{65, 90, 12, 10};
  std::string file = FontFile(s, Pattern);
  // The file stores 90 - 65 = 25, one less than the 26 codes. Loading adds the first code again,
  // which gives the 90 checked below.
  ASSERT_EQ(static_cast<uint8_t>(file[2]), 25);
  Put("caps.set", file);
  ASSERT_TRUE(Load(1, "caps.set"));
  EXPECT_EQ(F.FontTable[1].header.last, 90);
  EXPECT_EQ(F.FontTable[1].header.first, 65);
  EXPECT_EQ(F.FontTable[1].header.size, s.Size());
  EXPECT_EQ(fonttest::SlotBytes(1, static_cast<std::size_t>(s.Size() - 7)),
            file.substr(7, static_cast<std::size_t>(s.Size() - 7)));

  ASSERT_TRUE(Save(1, "again"));
  std::string saved = Get("again.set");
  // The comparison includes byte 2, so it shows that the save turned the last code 90 back into 25
  // for the file. It stops after 7 + 26 * 20 = 527 bytes; the padding behind them has its own
  // test.
  EXPECT_EQ(saved.substr(0, static_cast<std::size_t>(7 + 26 * s.GlyphBytes())),
            file.substr(0, static_cast<std::size_t>(7 + 26 * s.GlyphBytes())));
  EXPECT_EQ(F.FontTable[1].header.last, 90);  // the last code again after the write
}

TEST_F(FontTable, SavingWritesWholeRecordsWithAZeroTail) {
  struct Case {
    Shape shape;
    std::size_t fileLength;
  };
  // The sizes lie around the 128-byte record: 96 * 20 + 7 = 1927 is rounded up to 2048, while 249
  // + 7 = 256 and 11 * 11 + 7 = 128 fill their records exactly and must not gain an empty one.
  for (Case k : {Case{{32, 127, 12, 10}, 2048},  // size 1927: 16 records
                 Case{{0, 248, 8, 1}, 256},      // size 256: no extra record
                 Case{{0, 10, 8, 11}, 128},      // size 128
                 Case{{7, 7, 1, 1}, 128}}) {     // size 8
    SCOPED_TRACE(k.shape.Size());
    // A file whose tail holds rubbish: only the size word's count is the font.
    std::string in = FontFile(k.shape, Pattern, false);
    // The file is built without padding and then filled up with 0xEE, so zeros in the saved tail
    // can only come from the save. In the two exact cases nothing is added and the tail is empty.
    in.resize(k.fileLength, '\xEE');
    Put("in.set", in);
    ASSERT_TRUE(Load(4, "in.set"));
    ASSERT_TRUE(Save(4, "out.set"));
    std::string out = Get("out.set");
    auto size = static_cast<std::size_t>(k.shape.Size());
    EXPECT_EQ(out.size(), k.fileLength);
    EXPECT_EQ(out.substr(0, size), in.substr(0, size));
    EXPECT_EQ(out.substr(size), std::string(k.fileLength - size, '\0'));
  }
}

TEST_F(FontTable, TheLargestFontLoadsAndSavesWhole) {
  Shape s{0, 255, 36, 36};
  // 36 pixels take 5 bytes per row, so a glyph is 180 bytes and the font 256 * 180 + 7 = 46087, or
  // 361 records. That is above 32767, so a size handled as a signed 16-bit number would turn
  // negative.
  ASSERT_EQ(s.Size(), 46087);
  std::string file = FontFile(s, Pattern);
  ASSERT_EQ(file.size(), 46208u);
  Put("big.set", file);
  uint32_t before = machine::MaxAvail();
  ASSERT_TRUE(Load(1, "big.set"));
  EXPECT_EQ(F.FontTable[1].header.size, 46087);
  EXPECT_EQ(F.FontTable[1].header.last, 255);
  EXPECT_LT(machine::MaxAvail(), before - 46000);
  EXPECT_EQ(fonttest::SlotBytes(1, 46080), file.substr(7, 46080));
  ASSERT_TRUE(Save(1, "big2"));
  EXPECT_EQ(Get("big2.set"), file);
}

TEST_F(FontTable, MalformedFilesAreRefusedAndTheSlotKeepsItsFont) {
  Shape good{32, 127, 8, 8};
  Put("good.set", FontFile(good, Pattern));
  ASSERT_TRUE(Load(1, "good.set"));
  // The slot is copied with its header and block pointer, and the glyph bytes separately. A
  // refused load that wrote into the old block would leave the pointer equal but not the bytes.
  const font::FontSlot kept = F.FontTable[1];
  const std::string keptBytes = fonttest::SlotBytes(1, 96 * 8);

  auto body = [](std::size_t n) { return std::string(n, '\x55'); };
  struct Case {
    const char* what;
    std::string bytes;
    FontProblem problem;
  };
  // Where a case breaks more than one rule, the expected problem also fixes the order of the
  // checks. Width 0 is reported before its 8 bytes per glyph, which do not match either. Stored
  // byte 200 with first code 100 gives 300, which is 44 in a byte, and counts as FirstAboveLast
  // before the size is compared. Size 65535 is a Size problem although the file is also far too
  // short for it.
  const std::vector<Case> cases = {
      {"width 0", RawHeader(7 + 96 * 8, 95, 32, 0, 8, 8) + body(768), FontProblem::ZeroWidth},
      {"height 0", RawHeader(7, 95, 32, 8, 0, 0) + body(0), FontProblem::ZeroHeight},
      {"width 37", RawHeader(7 + 96 * 15, 95, 32, 37, 3, 15) + body(1440), FontProblem::TooWide},
      {"height 37", RawHeader(7 + 96 * 37, 95, 32, 8, 37, 37) + body(3552), FontProblem::TooHigh},
      {"bytes per glyph not height x row bytes",
       RawHeader(7 + 96 * 9, 95, 32, 8, 8, 9) + body(864), FontProblem::BytesPerGlyph},
      {"bytes per glyph 0", RawHeader(7, 95, 32, 8, 8, 0), FontProblem::BytesPerGlyph},
      {"first above last after conversion", RawHeader(7 + 100 * 8, 200, 100, 8, 8, 8) + body(800),
       FontProblem::FirstAboveLast},
      {"size one short", RawHeader(7 + 96 * 8 - 1, 95, 32, 8, 8, 8) + body(767), FontProblem::Size},
      {"size one over", RawHeader(7 + 96 * 8 + 1, 95, 32, 8, 8, 8) + body(769), FontProblem::Size},
      {"size 65535", RawHeader(65535, 95, 32, 8, 8, 8) + body(768), FontProblem::Size},
      {"size 0", RawHeader(0, 95, 32, 8, 8, 8) + body(768), FontProblem::Size},
      {"shorter than its size word", RawHeader(7 + 96 * 8, 95, 32, 8, 8, 8) + body(200),
       FontProblem::ShortFile},
      {"one record short", FontFile(good, Pattern).substr(0, 768), FontProblem::ShortFile},
      {"cut inside its last record", RawHeader(7 + 96 * 8, 95, 32, 8, 8, 8) + body(767),
       FontProblem::ShortFile},
      {"empty file", std::string(), FontProblem::ShortFile},
  };
  // Taken with the good font loaded, so a refused load must give back whatever it took, also when
  // the shortage shows only while the glyphs are being read.
  const uint32_t avail = machine::MaxAvail();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Put("bad.set", k.bytes);
    bool failed = false;
    font::LoadFont(1, "bad.set", failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(font::LastLoadProblem(), k.problem) << font::FontProblemText(font::LastLoadProblem());
    EXPECT_EQ(F.FontTable[1].GlyphBlock, kept.GlyphBlock);
    EXPECT_EQ(F.FontTable[1].header.size, kept.header.size);
    EXPECT_EQ(F.FontTable[1].header.last, kept.header.last);
    EXPECT_EQ(F.FontTable[1].header.first, kept.header.first);
    EXPECT_EQ(fonttest::SlotBytes(1, 96 * 8), keptBytes);
    EXPECT_EQ(machine::MaxAvail(), avail);
  }
  // The file routines are free again: a sound file still loads.
  EXPECT_TRUE(Load(1, "good.set"));
  // The last case left ShortFile behind, so a successful load has to reset the recorded problem.
  EXPECT_EQ(font::LastLoadProblem(), FontProblem::None);
}

TEST_F(FontTable, AMissingFileOrABadSlotChangesNothing) {
  Put("good.set", FontFile({32, 127, 8, 8}, Pattern));
  ASSERT_TRUE(Load(1, "good.set"));
  const machine::FarPtr block = F.FontTable[1].GlyphBlock;
  const uint32_t avail = machine::MaxAvail();
  EXPECT_FALSE(Load(1, "missing.set"));
  EXPECT_EQ(F.FontTable[1].GlyphBlock, block);
  EXPECT_EQ(F.FontTable[1].header.last, 127);
  // Slot 0 is refused along with the numbers outside the table: no file may replace the system
  // font, and it cannot be saved.
  for (int16_t n : {0, 11, -1, -32768}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(Load(n, "good.set"));
    EXPECT_FALSE(Save(n, "written"));
  }
  EXPECT_EQ(F.FontTable[0].GlyphBlock, graf::G.SystemGlyphs);
  EXPECT_EQ(machine::MaxAvail(), avail);
  EXPECT_FALSE(std::filesystem::exists(rig.Path("written.set")));
  // A disk that cannot be read.
  rig.m.faults.failRead = true;
  // The file itself is sound, so only the read fault makes this load fail. It is reported as
  // ShortFile, just like a truncated file, and the old block stays in the slot.
  EXPECT_FALSE(Load(1, "good.set"));
  rig.m.faults.failRead = false;
  EXPECT_EQ(font::LastLoadProblem(), FontProblem::ShortFile);
  EXPECT_EQ(F.FontTable[1].GlyphBlock, block);
  EXPECT_EQ(machine::MaxAvail(), avail);
}

TEST_F(FontTable, LoadingAgainReleasesTheBlockItReplaces) {
  // The new block is taken while the old one is still held (a failed read
  // keeps the old font), so the old one may leave a hole: what is free in all
  // is the measure of a leak.
  Put("a.set", FontFile({32, 127, 8, 8}, Pattern));
  Put("b.set", FontFile({0, 255, 20, 30}, Pattern));
  // MemAvail is the sum of all free memory, unlike MaxAvail, which gives the largest free block
  // and would also shrink from a mere hole.
  const uint32_t empty = machine::MemAvail();
  ASSERT_TRUE(Load(1, "a.set"));
  const uint32_t withA = machine::MemAvail();
  EXPECT_EQ(empty - withA, 776u);  // 775 bytes in the heap's 8-byte granules
  // One load that kept its old block would lower the free memory by another 776 bytes, so each
  // pass would show it.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Load(1, "a.set"));
    EXPECT_EQ(machine::MemAvail(), withA) << i;
  }
  ASSERT_TRUE(Load(1, "b.set"));
  EXPECT_EQ(F.FontTable[1].header.size, 256 * 90 + 7);
  // A row of 20 pixels is 3 bytes and a glyph 90, so b.set needs 23047 bytes, or 23048 in
  // granules. The difference is exactly that, which shows that the 776 bytes of a.set were
  // released.
  EXPECT_EQ(empty - machine::MemAvail(), 23048u);
  ASSERT_TRUE(Load(1, "a.set"));
  EXPECT_EQ(machine::MemAvail(), withA);
  // With nothing allocated after it, the largest block is whole again.
  ASSERT_TRUE(Load(1, "a.set"));
  // Since the new block is taken before the old one is freed, successive loads may land in
  // alternating places. Two loads are therefore made before each reading of the largest block.
  ASSERT_TRUE(Load(1, "a.set"));
  const uint32_t largest = machine::MaxAvail();
  ASSERT_TRUE(Load(1, "a.set"));
  ASSERT_TRUE(Load(1, "a.set"));
  EXPECT_EQ(machine::MaxAvail(), largest);
}

TEST_F(FontTable, LoadingIntoTheSelectedSlotKeepsTheSelectionOnTheNewBlock) {
  Put("a.set", FontFile({32, 127, 8, 8}, Pattern));
  Put("b.set", FontFile({65, 90, 12, 10}, Pattern));
  ASSERT_TRUE(Load(1, "a.set"));
  font::SelectFont(1);
  ASSERT_TRUE(Load(1, "b.set"));
  // SelectFont is not called after the load. LoadFont itself must renew the selection, or
  // CurrentFont would still point at the released block of a.set.
  EXPECT_EQ(F.CurrentFont.glyphBlock, F.FontTable[1].GlyphBlock);
  EXPECT_EQ(F.CurrentFont.width, 12);
  // Code 66 is the second glyph of b.set, one glyph of 20 bytes in. The offsets of a.set would
  // give (66 - 32) * 8 = 272.
  EXPECT_EQ(F.CurrentFont.GlyphOffsets[66], 20);
  // Another slot selected: its selection is left as it is.
  font::SelectFont(0);
  ASSERT_TRUE(Load(1, "a.set"));
  EXPECT_EQ(F.CurrentFont.slot, 0);
  EXPECT_EQ(F.CurrentFont.glyphBlock, graf::G.SystemGlyphs);
}

TEST_F(FontTable, ABuiltInBlockIsNeverReleased) {
  // Slot 5 holding a table of the program's fixed data, as the editor's
  // cell font does.
  machine::FarPtr table = machine::StaticBlock(20);
  font::FontSlot& s = F.FontTable[5];
  // The header describes codes 0 to 4 at 4 bytes each, which fills the 20-byte table. Its size is
  // 0, as in the editor's cell font.
  s.header = graf::FontHeader{0, 4, 0, 8, 4, 4};
  s.GlyphBlock = table;
  Put("a.set", FontFile({32, 127, 8, 8}, Pattern));
  // What one load of a.set takes, into an empty slot.
  uint32_t before = machine::MemAvail();
  ASSERT_TRUE(Load(6, "a.set"));
  // Slot 6 was empty, so this is the cost of a load that releases nothing, and the measure for the
  // two loads into slot 5.
  const uint32_t taken = before - machine::MemAvail();
  ASSERT_GT(taken, 0u);

  before = machine::MemAvail();
  ASSERT_TRUE(Load(5, "a.set"));
  EXPECT_NE(F.FontTable[5].GlyphBlock, table);
  EXPECT_TRUE(machine::IsHeapBlock(F.FontTable[5].GlyphBlock));
  EXPECT_EQ(before - machine::MemAvail(), taken);  // nothing given back for the table
  ASSERT_TRUE(Load(5, "a.set"));  // now the heap block is released
  // The total is still one block: the second load took a new one and gave back the first, because
  // this time the slot held a heap block.
  EXPECT_EQ(before - machine::MemAvail(), taken);
}

TEST_F(FontTable, AFontThatDoesNotFitIsGrafError8) {
  // A heap that holds the graphics buffer and graf's windows, and little more.
  Rig small(machine::Config{.heapSize = 40000});
  testsupport::WriteFile(small.Path("big.set"), FontFile({0, 255, 36, 36}, Pattern));
  testsupport::WriteFile(small.Path("huge.set"), RawHeader(65535, 95, 32, 8, 8, 8));
  static bool refused;
  // A static keeps its value when the test is repeated in one process, so it is cleared before
  // each run.
  refused = false;
  auto result = small.Run([] {
    graf::InitGraf();
    font::InitFontTable();
    bool failed = false;
    // A header that breaks the rules is refused before its size is looked at.
    font::LoadFont(1, "huge.set", failed);
    // The result is stored before the second load, which never returns to this function.
    refused = failed;
    // This font is well formed, so lack of memory is not reported through the flag as a bad file
    // is, but ends the program.
    font::LoadFont(1, "big.set", failed);
    ADD_FAILURE() << "LoadFont returned";
  });
  EXPECT_TRUE(refused);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(small.m.transcript.find("KAV-graf: Lageret er opbrugt"), std::string::npos)
      << small.m.transcript;
}

// A save that fails leaves the file that was there byte for byte.
TEST_F(FontTable, AFailedSaveLeavesTheOldFile) {
  Shape s{32, 127, 12, 10};  // 16 records
  Put("edit.set", FontFile(s, Pattern));
  ASSERT_TRUE(Load(1, "edit.set"));
  Put("old.set", FontFile({65, 90, 8, 8}, [](int c, int i) { return static_cast<uint8_t>(c + i); }));
  const std::string old = Get("old.set");

  struct Case {
    const char* what;
    void (*plan)(machine::Machine&);
  };
  // The record to fail is given as an absolute number, counted from the writes the machine has
  // made so far. The font has 16 records, so + 0 hits the first, + 7 the eighth and + 15 the last.
  const Case cases[] = {
      {"first record", [](machine::Machine& m) { m.faults.failWriteRecord = m.recordWrites; }},
      {"last record", [](machine::Machine& m) { m.faults.failWriteRecord = m.recordWrites + 15; }},
      {"middle record", [](machine::Machine& m) { m.faults.failWriteRecord = m.recordWrites + 7; }},
      {"close", [](machine::Machine& m) { m.faults.failClose = true; }},
      {"disk full", [](machine::Machine& m) { m.faults.diskFull = true; }},
      {"read-only folder", [](machine::Machine& m) { m.faults.readOnly = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A plan sets only its own field, so the faults of the case before must be cleared first.
    rig.m.faults = machine::FaultPlan{};
    k.plan(rig.m);
    EXPECT_FALSE(Save(1, "old"));
    rig.m.faults = machine::FaultPlan{};
    EXPECT_EQ(Get("old.set"), old);
    EXPECT_FALSE(std::filesystem::exists(rig.Path("new.set")));
    // A file that did not exist is not left half-written either.
    k.plan(rig.m);
    // The plan is made again just before this save, because its record number depends on the write
    // count at that moment.
    EXPECT_FALSE(Save(1, "new"));
    rig.m.faults = machine::FaultPlan{};
    EXPECT_FALSE(std::filesystem::exists(rig.Path("new.set")));
  }
  // Without a fault the file is replaced.
  ASSERT_TRUE(Save(1, "old"));
  // edit.set was built with zero padding to whole records, as the save writes it, so the files
  // agree to the last byte.
  EXPECT_EQ(Get("old.set"), Get("edit.set"));
}

TEST_F(FontTable, OnlyASoundFontInASlotIsSaved) {
  // Slot 0's system font has no size word; slot 2 is empty.
  EXPECT_FALSE(Save(0, "sys"));
  // No font was loaded into slot 2, so there is nothing to write, and a refused save must not
  // leave an empty file behind.
  EXPECT_FALSE(Save(2, "empty"));
  EXPECT_FALSE(std::filesystem::exists(rig.Path("sys.set")));
  EXPECT_FALSE(std::filesystem::exists(rig.Path("empty.set")));
}

TEST(FontFileName, AppendsSetOnlyToANameWithoutADot) {
  struct Case {
    std::string name, file;
  };
  const std::string a100(100, 'a');
  // A dot anywhere, even first or last, stops the extension. The result holds at most 100
  // characters: 96 letters leave room for all of ".set", 97 only for ".se" and 98 for ".s". A name
  // of 99 letters and a dot just fits and keeps its dot.
  const std::vector<Case> cases = {
      {"abc", "abc.set"},
      {"abc.fnt", "abc.fnt"},
      {"a.b", "a.b"},
      {".x", ".x"},
      {"abc.", "abc."},
      {"", ".set"},
      {"norm\x91l", "norm\x91l.set"},
      {std::string(96, 'b'), std::string(96, 'b') + ".set"},
      {std::string(97, 'b'), std::string(97, 'b') + ".se"},
      {std::string(98, 'b'), std::string(98, 'b') + ".s"},
      {a100, a100},
      {a100 + ".set", a100},  // cut to 100 first: no dot is left, nothing fits
      {std::string(99, 'c') + ".", std::string(99, 'c') + "."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(font::FontFileName(machine::Str(k.name)).str(), k.file);
  }
}

TEST_F(FontTable, SavingUsesTheFileNameRule) {
  Put("a.set", FontFile({32, 127, 8, 8}, Pattern));
  ASSERT_TRUE(Load(1, "a.set"));
  ASSERT_TRUE(Save(1, "abc"));
  ASSERT_TRUE(Save(1, "abc.fnt"));
  // The extension affects the name alone; both files hold the same font as a.set, padding
  // included.
  EXPECT_EQ(Get("abc.set"), Get("a.set"));
  EXPECT_EQ(Get("abc.fnt"), Get("a.set"));
}

TEST_F(FontTable, TheShippedStartUpFontLoads) {
  // The font is a product of the build, so without it the test is skipped, not failed.
  if (!std::filesystem::exists(rig.Path("normal.set"))) GTEST_SKIP() << "normal.set was not built";
  ASSERT_TRUE(Load(1, "normal.set"));
  EXPECT_EQ(font::CheckFont(F.FontTable[1].header), FontProblem::None);
  font::SelectFont(1);
  EXPECT_EQ(F.CurrentFont.slot, 1);
  // The shape of this font is not fixed here, so the test asks only for a usable width and leaves
  // the other rules to CheckFont.
  EXPECT_GE(F.CurrentFont.width, 1);
}

}  // namespace
