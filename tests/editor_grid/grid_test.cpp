// The glyph grid: unpacking and packing glyphs of the edited font, the row
// and column shifts, and the editor's initialisation with its cell font.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/grid.h"
#include "editor/cellfont.h"
#include "editor/state.h"
#include "font/fonttable.h"
#include "font/glyph.h"
#include "graf/init.h"
#include "graf/state.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "tests/font/fontbytes.h"
#include "tests/support/rig.h"
#include "tests/support/setfile.h"

namespace {

using editor::Cell;
using editor::E;
using font::F;
using fonttest::FontFile;
using fonttest::Shape;
using testsupport::Rig;

constexpr uint8_t Outside = 7;  // a value no glyph operation writes

class Grid : public ::testing::Test {
 protected:
  Rig rig;
  Shape shape{};
  std::string file;
  void SetUp() override {
    rig.StartGraf();
    editor::EditorInit();
  }
  // The edited font in slot 1, its bytes from byte(code, i); the grid filled
  // with a value outside every region.
  void Edit(const Shape& s, const std::function<uint8_t(int, int)>& byte) {
    shape = s;
    file = FontFile(s, byte);
    testsupport::WriteFile(rig.Path("e.set"), file);
    bool failed = true;
    font::LoadFont(1, "e.set", failed);
    ASSERT_FALSE(failed);
    E.EditWidth = static_cast<int16_t>(s.width);
    E.EditHeight = static_cast<int16_t>(s.height);
    E.GlyphGrid.fill(Outside);
  }
  // Byte i of code's glyph as the slot holds it now.
  uint8_t GlyphByte(int code, int i) const {
    const font::FontSlot& s = F.FontTable[1];
    return machine::Ptr(s.GlyphBlock)[(code - s.header.first) * s.header.bytesPerGlyph + i];
  }
  // Pixel (x, y) of the grid's orientation (x from 1 at the left, y from 1
  // at the bottom) of code's glyph in the file it was loaded from.
  bool FilePixel(int code, int x, int y) const {
    int row = shape.height - y;  // stored from the top row down
    auto b = static_cast<uint8_t>(
        file[static_cast<std::size_t>(7 + (code - shape.first) * shape.GlyphBytes() +
                                      row * shape.RowBytes() + (x - 1) / 8)]);
    return ((b >> (7 - (x - 1) % 8)) & 1) != 0;
  }
  bool Region(int x, int y) const { return x <= E.EditWidth && y <= E.EditHeight; }
};

TEST_F(Grid, UnpackingFillsTheRegionTopRowFirstAndNothingElse) {
  for (Shape s : {Shape{32, 127, 12, 10}, Shape{32, 127, 8, 8}, Shape{0, 255, 5, 3},
                  Shape{0, 255, 36, 36}, Shape{40, 40, 1, 1}}) {
    SCOPED_TRACE(s.width);
    Edit(s, fonttest::Pattern);
    const int code = s.first == s.last ? s.first : 65;
    editor::UnpackGlyph(static_cast<int16_t>(code));
    EXPECT_EQ(F.CurrentFont.slot, 1);
    for (int x = 1; x <= 36; ++x)
      for (int y = 1; y <= 36; ++y) {
        if (Region(x, y))
          ASSERT_EQ(Cell(x, y), FilePixel(code, x, y) ? 1 : 0) << x << "," << y;
        else
          ASSERT_EQ(Cell(x, y), Outside) << x << "," << y;
      }
  }
}

TEST_F(Grid, TwelveWideRowsAreTwoBytesWithTheLowBitsCleared) {
  // Every stored bit set, those beyond the width too.
  Edit({32, 127, 12, 10}, [](int, int) { return uint8_t{0xFF}; });
  editor::UnpackGlyph('B');
  for (int y = 1; y <= 10; ++y)
    for (int x = 1; x <= 12; ++x) EXPECT_EQ(Cell(x, y), 1);
  EXPECT_EQ(Cell(13, 1), Outside);
  Cell(9, 10) = 0;   // top row: the first pixel of its second byte
  Cell(12, 1) = 0;   // bottom row: the last pixel
  editor::PackGlyph('B');
  for (int i = 0; i < 20; ++i) {
    uint8_t want = i % 2 == 0 ? 0xFF : 0xF0;
    if (i == 1) want = 0x70;   // pixel 9 of the top row
    if (i == 19) want = 0xE0;  // pixel 12 of the bottom row
    EXPECT_EQ(GlyphByte('B', i), want) << i;
  }
  // The neighbouring glyphs are untouched.
  EXPECT_EQ(GlyphByte('A', 19), 0xFF);
  EXPECT_EQ(GlyphByte('C', 0), 0xFF);
}

TEST_F(Grid, PackingWritesExactlyTheGlyphsBytes) {
  for (Shape s : {Shape{32, 127, 8, 8}, Shape{32, 127, 16, 4}, Shape{32, 127, 3, 2},
                  Shape{0, 255, 36, 36}, Shape{0, 255, 17, 5}}) {
    SCOPED_TRACE(s.width);
    Edit(s, [](int, int) { return uint8_t{0xAA}; });
    editor::UnpackGlyph('M');
    // A picture of our own: set where x + y is a multiple of 3.
    for (int x = 1; x <= s.width; ++x)
      for (int y = 1; y <= s.height; ++y) Cell(x, y) = (x + y) % 3 == 0 ? 1 : 0;
    editor::PackGlyph('M');
    for (int r = 0; r < s.height; ++r)
      for (int k = 0; k < s.RowBytes(); ++k) {
        uint8_t want = 0;
        for (int b = 0; b < 8; ++b) {
          int x = 8 * k + b + 1, y = s.height - r;
          if (x <= s.width && (x + y) % 3 == 0) want = static_cast<uint8_t>(want | (0x80 >> b));
        }
        EXPECT_EQ(GlyphByte('M', r * s.RowBytes() + k), want) << r << " " << k;
      }
    EXPECT_EQ(GlyphByte('L', s.GlyphBytes() - 1), 0xAA);
    EXPECT_EQ(GlyphByte('N', 0), 0xAA);
    // Unpacked again, the same picture.
    E.GlyphGrid.fill(Outside);
    editor::UnpackGlyph('M');
    for (int x = 1; x <= s.width; ++x)
      for (int y = 1; y <= s.height; ++y) ASSERT_EQ(Cell(x, y), (x + y) % 3 == 0 ? 1 : 0);
  }
}

TEST_F(Grid, TheCodeIsTakenModulo256) {
  Edit({0, 255, 8, 8}, fonttest::Pattern);
  editor::UnpackGlyph(65);
  const editor::Grid a = E.GlyphGrid;
  for (int16_t code : {321, -191, 65 + 256 * 100}) {
    E.GlyphGrid.fill(Outside);
    editor::UnpackGlyph(code);
    EXPECT_TRUE(E.GlyphGrid == a) << code;
  }
}

TEST_F(Grid, ACodeWithoutAGlyphUnpacksBlankAndPacksNowhere) {
  Edit({65, 90, 8, 8}, [](int, int) { return uint8_t{0xFF}; });
  const std::string before = fonttest::SlotBytes(1, 26 * 8);
  editor::UnpackGlyph('a');
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) EXPECT_EQ(Cell(x, y), 0);
  EXPECT_EQ(Cell(9, 1), Outside);
  for (int x = 1; x <= 8; ++x) Cell(x, 3) = 1;
  editor::PackGlyph('a');
  EXPECT_EQ(fonttest::SlotBytes(1, 26 * 8), before);
}

// ---- Row and column shifts.

// A grid model: the region's cells as the shift leaves them.
using Model = std::vector<std::vector<int>>;  // [x][y], 1-based

TEST_F(Grid, ShiftsMoveTheRegionAndLeaveTheRestAlone) {
  Edit({32, 127, 12, 10}, fonttest::Pattern);
  const int w = 12, h = 10;
  auto fill = [&] {
    E.GlyphGrid.fill(Outside);
    for (int x = 1; x <= w; ++x)
      for (int y = 1; y <= h; ++y) Cell(x, y) = ((x * 3 + y * 5) % 4 == 0) ? 1 : 0;
  };
  auto start = [&] {
    Model m(w + 2, std::vector<int>(h + 2, 0));
    for (int x = 1; x <= w; ++x)
      for (int y = 1; y <= h; ++y) m[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = ((x * 3 + y * 5) % 4 == 0) ? 1 : 0;
    return m;
  };
  auto at = [](Model& m, int x, int y) -> int& {
    return m[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
  };
  struct Case {
    const char* what;
    void (*op)(int16_t);
    int at;
  };
  const Case cases[] = {
      {"delete row", editor::DeleteGridRow, 1},      {"delete row", editor::DeleteGridRow, 4},
      {"delete row", editor::DeleteGridRow, h},      {"insert row", editor::InsertGridRow, 1},
      {"insert row", editor::InsertGridRow, 4},      {"insert row", editor::InsertGridRow, h},
      {"delete column", editor::DeleteGridColumn, 1}, {"delete column", editor::DeleteGridColumn, 5},
      {"delete column", editor::DeleteGridColumn, w}, {"insert column", editor::InsertGridColumn, 1},
      {"insert column", editor::InsertGridColumn, 5}, {"insert column", editor::InsertGridColumn, w},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.what << " at " << k.at);
    fill();
    Model m = start();
    const std::string what = k.what;
    // What each key means, said in terms of the picture.
    if (what == "delete row") {
      for (int y = k.at; y < h; ++y)
        for (int x = 1; x <= w; ++x) at(m, x, y) = at(m, x, y + 1);
      for (int x = 1; x <= w; ++x) at(m, x, h) = 0;
    } else if (what == "insert row") {
      for (int y = h; y > k.at; --y)
        for (int x = 1; x <= w; ++x) at(m, x, y) = at(m, x, y - 1);
    } else if (what == "delete column") {
      for (int x = k.at; x < w; ++x)
        for (int y = 1; y <= h; ++y) at(m, x, y) = at(m, x + 1, y);
      for (int y = 1; y <= h; ++y) at(m, w, y) = 0;
    } else {
      for (int x = w; x > k.at; --x)
        for (int y = 1; y <= h; ++y) at(m, x, y) = at(m, x - 1, y);
    }
    k.op(static_cast<int16_t>(k.at));
    for (int x = 1; x <= 36; ++x)
      for (int y = 1; y <= 36; ++y) {
        int want = (x <= w && y <= h) ? at(m, x, y) : Outside;
        ASSERT_EQ(Cell(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(Grid, ShiftsAtTheTopRowAndTheRightmostColumn) {
  Edit({32, 127, 12, 10}, fonttest::Pattern);
  auto fill = [] {
    E.GlyphGrid.fill(Outside);
    for (int x = 1; x <= 12; ++x)
      for (int y = 1; y <= 10; ++y) Cell(x, y) = 1;
  };
  fill();
  editor::DeleteGridRow(10);
  for (int x = 1; x <= 12; ++x) {
    EXPECT_EQ(Cell(x, 10), 0);
    EXPECT_EQ(Cell(x, 9), 1);
  }
  fill();
  const editor::Grid full = E.GlyphGrid;
  editor::InsertGridRow(10);
  EXPECT_TRUE(E.GlyphGrid == full);
  editor::InsertGridColumn(12);
  EXPECT_TRUE(E.GlyphGrid == full);
  editor::DeleteGridColumn(12);
  for (int y = 1; y <= 10; ++y) {
    EXPECT_EQ(Cell(12, y), 0);
    EXPECT_EQ(Cell(11, y), 1);
  }
}

TEST_F(Grid, ShiftsOutsideTheRegionChangeNothing) {
  Edit({32, 127, 12, 10}, fonttest::Pattern);
  editor::UnpackGlyph('R');
  const editor::Grid before = E.GlyphGrid;
  for (int16_t p : {0, -1, 11, 13, 36, 37, -32768, 32767}) {
    editor::DeleteGridRow(p);
    editor::InsertGridRow(p);
    if (p != 11) {
      editor::DeleteGridColumn(p);
      editor::InsertGridColumn(p);
    }
    EXPECT_TRUE(E.GlyphGrid == before) << p;
  }
  // A region the grid cannot hold is not touched at all.
  E.EditWidth = 37;
  editor::DeleteGridRow(1);
  editor::DeleteGridColumn(1);
  E.EditWidth = 12;
  E.EditHeight = 0;
  editor::DeleteGridRow(1);
  editor::DeleteGridColumn(1);
  EXPECT_TRUE(E.GlyphGrid == before);
}

// ---- The editor's initialisation.

TEST_F(Grid, InitInstallsTheCellFontInSlot3) {
  font::SelectFont(3);
  const auto& c = F.CurrentFont;
  EXPECT_EQ(testsupport::ShapeOf(c), (testsupport::Shape{0, 4, 8, 4, 4}));
  EXPECT_EQ(c.BytesPerRow, 1);
  EXPECT_EQ(c.direction, 1);
  for (int code = 0; code <= 4; ++code) EXPECT_EQ(c.GlyphOffsets[static_cast<std::size_t>(code)], 4 * code);
  EXPECT_EQ(c.GlyphOffsets[200], font::NoGlyph);  // the space is outside it too
  EXPECT_EQ(F.FontTable[3].header.size, 0);
  EXPECT_EQ(c.glyphBlock, E.CellFontGlyphs);
  // Fixed data, not a heap block: loading over it never releases it.
  EXPECT_FALSE(machine::IsHeapBlock(E.CellFontGlyphs));
  for (std::size_t i = 0; i < 16; ++i)
    EXPECT_EQ(machine::Ptr(E.CellFontGlyphs)[i], editor::CellFontGlyphBytes[i]) << i;
  // The other slots: the system font in 0, 1 2 4..10 empty.
  EXPECT_EQ(F.FontTable[0].GlyphBlock, graf::G.SystemGlyphs);
  for (std::size_t n : {1u, 2u, 4u, 5u, 10u}) EXPECT_TRUE(F.FontTable[n].GlyphBlock.IsNil()) << n;
}

TEST_F(Grid, TheCellGlyphsDrawAsTheirPictures) {
  font::SelectFont(3);
  graf::G.Win.Mode = 255;
  const uint32_t base = static_cast<uint32_t>(machine::FrameSegmentOf(rig.m)) << 4;
  const uint8_t rows[4][4] = {{0x00, 0x00, 0x00, 0x00},
                              {0xFF, 0xFF, 0xFF, 0xFF},
                              {0x18, 0xFF, 0xFF, 0x18},
                              {0xE7, 0x00, 0x00, 0xE7}};
  for (int code = 0; code < 4; ++code) {
    for (uint32_t i = 0; i < 32768; ++i) rig.m.memory[base + i] = 0x5A;
    font::DrawGlyph(static_cast<int16_t>(8 * code + 40), 20, F.CurrentFont.GlyphOffsets[static_cast<std::size_t>(code)]);
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rig.Pixel(8 * code + 40 + i, 23 - r), ((rows[code][r] >> (7 - i)) & 1) != 0)
            << code << " " << r << " " << i;
    EXPECT_EQ(rig.Pixel(8 * code + 48, 23), ((0x5A >> 7) & 1) != 0);  // the next byte kept
  }
}

TEST_F(Grid, InitClearsTheGrid) {
  E.GlyphGrid.fill(1);
  editor::EditorInit();
  for (uint8_t v : E.GlyphGrid) ASSERT_EQ(v, 0);
  EXPECT_EQ(E.GlyphGrid.size(), 1296u);
  // The layout: column 1's 36 rows first.
  Cell(1, 2) = 1;
  Cell(2, 1) = 1;
  EXPECT_EQ(E.GlyphGrid[1], 1);
  EXPECT_EQ(E.GlyphGrid[36], 1);
}

}  // namespace
