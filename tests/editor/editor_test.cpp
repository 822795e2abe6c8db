// The whole editor run with keys on the machine, checked on its screen, its
// files and its exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/program.h"
#include "editor/state.h"
#include "font/fonttable.h"
#include "graf/state.h"
#include "graf/windows.h"
#include "menu/state.h"
#include "tests/support/rig.h"
#include "tests/support/screenread.h"

namespace {

using testsupport::MakeFontFile;
using testsupport::ReadFile;
using testsupport::Rig;
using testsupport::WriteFile;

// A glyph pattern that differs for every code: row r of code c.
uint8_t PatternRow(int c, int r) { return static_cast<uint8_t>((c * 7 + r * 37 + 1) & 0xFF); }
bool Pattern(int c, int x, int y) { return (PatternRow(c, y) & (0x80 >> (x % 8))) != 0; }
bool Blank(int, int, int) { return false; }

struct EditorRig : Rig {
  explicit EditorRig(machine::Config c = {}) : Rig(c, true) {}
  void Font(const std::string& name, int w, int h, int first, int last,
            bool (*pixel)(int, int, int) = Blank) {
    WriteFile(Path(name), MakeFontFile(w, h, first, last, pixel));
  }
  machine::RunResult RunEditor() { return Run(&editor::Program, false); }
};

// The code the editor edits after the keys, run on an 8 x 8 font of the codes
// first..last (the editor's state stays for the caller to look at).
int16_t CodeAfter(int first, int last, std::initializer_list<std::string_view> keys) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, first, last);
  rig.Press(keys);
  rig.RunEditor();
  return editor::E.CurrentCode;
}

void ExpectEndsWithStatus0(const machine::RunResult& r) {
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
}

TEST(EditorStartUp, WithoutNormalSetEndsWithGrafError6) {
  EditorRig rig;
  std::filesystem::remove(rig.Path("normal.set"));
  ExpectEndsWithStatus0(rig.RunEditor());
  EXPECT_TRUE(rig.m.textShown);
  EXPECT_EQ(rig.TextRow(0).substr(0, 34), "Fejl ved anvendelsen af KAV-graf :");
  EXPECT_EQ(rig.TextRow(1).substr(0, 47), "KAV-font: Fonten findes ikke i aktive bibliotek");
}

TEST(EditorStartUp, WithoutSystemFontEndsWithGrafError1) {
  EditorRig rig;
  std::filesystem::remove(rig.Path("8x8font.SET"));
  ExpectEndsWithStatus0(rig.RunEditor());
  EXPECT_NE(rig.m.transcript.find("KAV-graf: Systemfonten findes ikke i aktive bibliotek"),
            std::string::npos);
}

TEST(EditorStartUp, AfslutEndsWithExitCodeZeroOnTheTextScreen) {
  EditorRig rig;
  rig.Type("fa");
  ExpectEndsWithStatus0(rig.RunEditor());
  EXPECT_TRUE(rig.m.textShown);
  EXPECT_EQ(graf::G.TextMode, 1);
}

struct Geometry {
  int w, h;
  int gridMaxX, gridMaxY, previewX, previewMaxX, previewMaxY, sampleMaxY;
};

class EditorLayout : public testing::TestWithParam<Geometry> {};

TEST_P(EditorLayout, WindowsFollowTheFontSize) {
  const Geometry g = GetParam();
  EditorRig rig;
  rig.Font("normal.set", g.w, g.h, 32, 127);
  auto r = rig.RunEditor();
  EXPECT_FALSE(r.ended);  // waiting at the menu when the keys ran out
  const auto& grid = graf::Rec(editor::E.GridWindow).Bounds;
  EXPECT_EQ(grid.X, 0);
  EXPECT_EQ(grid.Y, 0);
  EXPECT_EQ(grid.MaxX, g.gridMaxX);
  EXPECT_EQ(grid.MaxY, g.gridMaxY);
  const auto& preview = graf::Rec(editor::E.PreviewWindow).Bounds;
  EXPECT_EQ(preview.X, g.previewX);
  EXPECT_EQ(preview.MaxX, g.previewMaxX);
  EXPECT_EQ(preview.MaxY, g.previewMaxY);
  const auto& sample = graf::Rec(editor::E.SampleWindow).Bounds;
  EXPECT_EQ(sample.Y, 100);
  EXPECT_EQ(sample.MaxY, g.sampleMaxY);
  EXPECT_EQ(sample.MaxX, graf::G.MaxX);
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorLayout,
                         testing::Values(Geometry{8, 8, 87, 46, 104, 15, 9, 24},
                                         Geometry{36, 36, 343, 186, 352, 47, 37, 52}));

TEST(EditorScreen, InfoPanelLines) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127);
  rig.RunEditor();
  // InfoWindow: columns 69..89, rows 30..42 of the large screen; the text
  // frame leaves the interior from column 70, row 31.
  EXPECT_EQ(testsupport::GraphicsText(rig, 70, 32, 6, true), "normal");
  EXPECT_EQ(testsupport::GraphicsText(rig, 70, 33, 16, true), "Bits:    8 x   8");
  EXPECT_EQ(testsupport::GraphicsText(rig, 70, 34, 10, true), "Ascii:  32");
  EXPECT_EQ(testsupport::GraphicsText(rig, 70, 35, 16, true), "<F1> g\x86 til tegn");
  EXPECT_EQ(testsupport::GraphicsText(rig, 70, 40, 14, true), "<ESC> for menu");
  EXPECT_EQ(testsupport::GraphicsChar(rig, 69, 30, true), 0xC9);  // the frame's corner
}

TEST(EditorEditing, ReturnTogglesThePixelAndGemFontSavesIt) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127);
  rig.Press({"rt", "Enter",  // cell (4, 4)
             "Esc", "fn", "^Y", "abc", "Enter", "g", "fa"});
  auto r = rig.RunEditor();
  EXPECT_EQ(r.status, 0);
  std::string f = ReadFile(rig.Path("abc.set"));
  ASSERT_EQ(f.size(), 896u);  // size 775: seven records
  EXPECT_EQ(static_cast<uint8_t>(f[2]), 95);  // last - first in the file
  EXPECT_EQ(static_cast<uint8_t>(f[7 + 4]), 0x10);  // row 4 from the top, pixel 4
  EXPECT_FALSE(editor::E.SaveFailed);
}

TEST(EditorEditing, ToggledPixelShowsInThePreviewAndTheCursorLook) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127);
  rig.Press({"rt", "Enter"});
  auto r = rig.RunEditor();
  EXPECT_FALSE(r.ended);
  // The preview draws clear pixels on a set background: world x 2 is window
  // pixel 1 of the framed window (13 / 15 of it), so the glyph starts at 106.
  EXPECT_FALSE(rig.Pixel(106 + 3, 1 + 7 - 4));
  EXPECT_TRUE(rig.Pixel(106 + 2, 1 + 7 - 4));
  // The cursor's cell (4, 4) at (37, 21) shows the cursor look of a set cell.
  uint8_t rows[4];
  for (int k = 0; k < 4; ++k) {
    rows[k] = 0;
    for (int i = 0; i < 8; ++i)
      if (rig.Pixel(37 + i, 21 + 3 - k)) rows[k] = static_cast<uint8_t>(rows[k] | (0x80 >> i));
  }
  EXPECT_EQ(rows[0], 0xE7);
  EXPECT_EQ(rows[1], 0x00);
  EXPECT_EQ(rows[3], 0xE7);
}

struct CursorCase {
  const char* what;
  std::vector<const char*> keys;
  int x, y;
};

class EditorCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(EditorCursor, StaysInTheGlyphAndMovesDiagonallyOnlyWhenBothStepsCan) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127);
  rig.Type("rt");
  for (const char* k : GetParam().keys) {
    if (std::string_view(k).size() == 1)
      rig.Type(k);
    else
      rig.Key(k);
  }
  rig.RunEditor();
  EXPECT_EQ(editor::E.CursorX, GetParam().x);
  EXPECT_EQ(editor::E.CursorY, GetParam().y);
}

std::vector<const char*> Repeat(std::vector<const char*> keys, int n, std::vector<const char*> then) {
  std::vector<const char*> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), keys.begin(), keys.end());
  out.insert(out.end(), then.begin(), then.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Editor, EditorCursor,
    testing::Values(
        CursorCase{"top right: up-right and up-left do nothing",
                   Repeat({"Up", "Right"}, 9, {"PgUp", "Home"}), 8, 8},
        CursorCase{"top right: down-left", Repeat({"Up", "Right"}, 9, {"End"}), 7, 7},
        CursorCase{"bottom left: up-right", Repeat({"Down", "Left"}, 9, {"PgUp"}), 2, 2},
        CursorCase{"bottom left: down-right and down-left do nothing",
                   Repeat({"Down", "Left"}, 9, {"PgDn", "End"}), 1, 1},
        CursorCase{"letters act like the keys of their codes", {"H", "M", "K", "K", "P"}, 3, 4}));

TEST(EditorEditing, F1IgnoresEscapeAndTakesKeyCodes) {
  EXPECT_EQ(CodeAfter(32, 127,
                      {"rt", "F1", "Esc",  // 27 lies outside 32..127: ignored
                       "Up"}),             // 72: H
            72);
  EditorRig again;
  again.Font("normal.set", 8, 8, 32, 127);
  again.Press({"rt", "F1", "F1"});  // 59: ;
  again.RunEditor();
  EXPECT_EQ(editor::E.CurrentCode, 59);
  EXPECT_EQ(testsupport::GraphicsText(again, 70, 34, 10, true), "Ascii:  59");
}

TEST(EditorEditing, PlusAndMinusStopAtTheEndsOfTheRange) {
  EXPECT_EQ(CodeAfter(65, 66,
                      {"-",  // the menu's "-1 tegn" on the first code
                       "rt++"}),
            66);
}

TEST(EditorEditing, RowShiftsAtTheTopRow) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 65, 65, [](int, int, int y) { return y < 2; });
  rig.Type("rt");
  for (int i = 0; i < 4; ++i) rig.Key("Up");  // the top row, 8
  rig.Press({"F3",  // inserting at the top row changes nothing
             "Esc", "fgfa"});
  rig.RunEditor();
  std::string f = ReadFile(rig.Path("normal.set"));
  EXPECT_EQ(static_cast<uint8_t>(f[7]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(f[8]), 0xFF);
  EditorRig del;
  del.Font("normal.set", 8, 8, 65, 65, [](int, int, int y) { return y < 2; });
  del.Type("rt");
  for (int i = 0; i < 4; ++i) del.Key("Up");
  del.Press({"F2",  // deleting the top row clears only it
             "Esc", "fgfa"});
  del.RunEditor();
  f = ReadFile(del.Path("normal.set"));
  EXPECT_EQ(static_cast<uint8_t>(f[7]), 0x00);
  EXPECT_EQ(static_cast<uint8_t>(f[8]), 0xFF);
}

TEST(EditorEditing, ColumnShiftsAtTheRightColumn) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 65, 65, [](int, int x, int) { return x >= 6; });
  rig.Type("rt");
  for (int i = 0; i < 4; ++i) rig.Key("Right");  // column 8
  rig.Press({"F4",  // clears the rightmost column
             "Esc", "fgfa"});
  rig.RunEditor();
  std::string f = ReadFile(rig.Path("normal.set"));
  for (int r = 0; r < 8; ++r) EXPECT_EQ(static_cast<uint8_t>(f[7 + r]), 0x02) << r;
}

TEST(EditorCommands, CopyAndPasteAcrossFontsOfDifferentSizes) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127);
  rig.Font("big.set", 12, 10, 32, 127);
  rig.Type("rt");
  for (int i = 0; i < 4; ++i) rig.Key("End");  // to (1, 1)... (4,4) - 3 steps, then stops
  rig.Key("Enter");
  for (int i = 0; i < 8; ++i) rig.Key("PgUp");  // to (8, 8)
  rig.Press({"Enter", "Esc", "rk",  // copy
             "fn", "^Y", "big", "Enter", "h",  // load big.set
             "rp",  // paste
             "fgfa"});
  auto r = rig.RunEditor();
  EXPECT_EQ(r.status, 0);
  std::string f = ReadFile(rig.Path("big.set"));
  // 12 x 10: two bytes a row; (1, 1) on the bottom row, (8, 8) on the third row.
  EXPECT_EQ(static_cast<uint8_t>(f[7 + 9 * 2]), 0x80);
  EXPECT_EQ(static_cast<uint8_t>(f[7 + 2 * 2]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(f[7 + 2 * 2 + 1]), 0x00);
}

TEST(EditorCommands, NewFontFromTheDialog) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127);
  rig.Press({"ff", "Enter",  // the name stays
             "^Y", "12", "Enter", "^Y", "10", "Enter", "Enter",  // 32
             "Enter",  // 127
             "Enter"});  // OK
  rig.RunEditor();
  const auto& slot = font::F.FontTable[1];
  EXPECT_EQ(slot.header.size, 1927);
  EXPECT_EQ(slot.header.bytesPerGlyph, 20);
  EXPECT_EQ(editor::E.CurrentCode, 32);
  EXPECT_EQ(editor::E.CursorX, 6);
  EXPECT_EQ(editor::E.CursorY, 5);
  EXPECT_EQ(graf::Rec(editor::E.GridWindow).Bounds.MaxX, 127);  // 123 widened to the byte
}

TEST(EditorCommands, RejectedDialogLeavesTheFontAndRingsTheBell) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127, Pattern);
  rig.Press({"ff", "Enter", "^Y", "40",  // wider than the grid
             "Enter", "Enter", "Enter", "Enter", "Enter"});  // OK
  auto bellsBefore = rig.m.bells;
  rig.RunEditor();
  EXPECT_GT(rig.m.bells, bellsBefore);
  const auto& slot = font::F.FontTable[1];
  EXPECT_EQ(slot.header.width, 8);
  EXPECT_EQ(slot.header.size, 96 * 8 + 7);
  // The message stands in PromptWindow (columns 35..50, rows 10..12).
  EXPECT_EQ(testsupport::GraphicsText(rig, 36, 11, 14), "Ugyldige tal  ");
}

TEST(EditorCommands, AMessageLeavesThePromptRowAsItFoundIt) {
  // Each rejected dialog tells why in PromptWindow; the glyph editor's F1
  // prompt, written there afterwards, shows alone.
  struct Case {
    const char* name;
    uint32_t heap;
    std::vector<std::string> values;  // width, height, first, last
    const char* message;
  };
  const Case cases[] = {
      {"BadValues", machine::DefaultHeapSize, {"40", "8", "32", "127"}, "Ugyldige tal  "},
      {"NoMemory", 0x10000, {"36", "36", "0", "255"}, "For lidt lager"},
  };
  for (const Case& c : cases) {
    for (bool thenF1 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (thenF1 ? " then F1" : ""));
      EditorRig rig(machine::Config{.heapSize = c.heap});
      rig.Font("normal.set", 8, 8, 32, 127);
      rig.Press({"ff", "Enter"});  // the name stays
      for (const std::string& v : c.values) rig.Press({"^Y", v, "Enter"});
      rig.Key("Enter");  // OK
      if (thenF1) {
        rig.Press({"Esc",  // the message goes
                   "rt", "F1"});
      }
      rig.RunEditor();
      EXPECT_EQ(font::F.FontTable[1].header.width, 8);
      // PromptWindow: columns 35..50, rows 10..12; its row holds 14 cells.
      EXPECT_EQ(testsupport::GraphicsText(rig, 36, 11, 14), thenF1 ? "Tryk en taste " : c.message);
    }
  }
}

TEST(EditorScreen, TheInfoPanelShowsOnlyTheNewName) {
  // "ab" after "normal", by each way a font is taken into the editor.
  struct Case {
    const char* name;
    bool fileExists;
    std::initializer_list<std::string_view> keys;
  };
  const Case cases[] = {
      {"Loaded", true, {"fn", "^Y", "ab", "Enter", "h"}},
      {"FailedLoad", false, {"fn", "^Y", "ab", "Enter", "h"}},
      {"NewFont", false, {"ff", "^Y", "ab", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig;
    rig.Font("normal.set", 8, 8, 32, 127);
    if (c.fileExists) rig.Font("ab.set", 8, 8, 32, 127);
    rig.Press(c.keys);
    rig.RunEditor();
    ASSERT_EQ(editor::E.FontName, std::string_view("ab"));
    // The panel's interior: columns 70..88, the name on row 32.
    EXPECT_EQ(testsupport::GraphicsText(rig, 70, 32, 19, true), "ab" + std::string(17, ' '));
  }
}

TEST(EditorCommands, AFailedHentFontRingsTheBell) {
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "loaded" : "missing");
    EditorRig rig;
    rig.Font("normal.set", 8, 8, 32, 127);
    if (exists) rig.Font("other.set", 12, 10, 65, 90);
    rig.Press({"fn", "^Y", "other", "Enter", "h"});
    rig.RunEditor();
    EXPECT_EQ(rig.m.bells, exists ? 0u : 1u);
    EXPECT_EQ(editor::E.FontName, std::string_view("other"));
    EXPECT_EQ(font::F.FontTable[1].header.width, exists ? 12 : 8);
  }
}

TEST(EditorCommands, SampleDrawsDanishLettersWithTheirSevenBitGlyphs) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127, Pattern);
  rig.Type("pu");
  rig.RunEditor();  // the keys run out while the sample is shown
  // SampleWindow's interior starts at (1, 101); world (8, 8) is window pixel
  // (7, 7) of the framed window, screen pixel (8, 108).
  auto glyphAt = [&](int x0, int code) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (rig.Pixel(x0 + x, 108 + 7 - y) != Pattern(code, x, y)) return false;
    return true;
  };
  EXPECT_TRUE(glyphAt(8 + 16 * 8, 91));   // Æ
  EXPECT_TRUE(glyphAt(8 + 17 * 8, 123));  // æ
  EXPECT_TRUE(glyphAt(8, '!'));
}

TEST(EditorCommands, SampleClosesOnReturnWithTheGridIntact) {
  auto frame = [](bool sample) {
    EditorRig rig;
    rig.Font("normal.set", 36, 36, 32, 127, Pattern);
    if (sample) {
      rig.Press({"pu", "x",  // ignored
                 "Enter"});
    }
    rig.RunEditor();
    uint32_t base = static_cast<uint32_t>(machine::FrameSegmentOf(rig.m)) << 4;
    return std::vector<uint8_t>(rig.m.memory.begin() + base, rig.m.memory.begin() + base + 31680);
  };
  EXPECT_EQ(frame(true), frame(false));
}

TEST(EditorCommands, TypedCharacterAndCode) {
  EXPECT_EQ(CodeAfter(32, 127, {"ttB", "Enter"}), 66);
  EXPECT_EQ(menu::Mn.ChosenCode.size(), 0u);
  EXPECT_EQ(CodeAfter(32, 127,
                      {"ta300",  // outside the font: nothing changes, the input's pull-down stays
                       "Enter", "a", "^Y", "100", "Enter"}),
            100);
}

TEST(EditorCommands, EscapeInTheTypedCharacterInputChangesNothing) {
  EXPECT_EQ(CodeAfter(32, 127, {"ttB", "Esc"}), 32);
}

TEST(EditorCommands, EmptyTypedCharacterChangesNothing) {
  EXPECT_EQ(CodeAfter(0, 255, {"tt", "^Y", "Enter"}), 0);
  EXPECT_TRUE(editor::E.TypedChar.empty());
}

TEST(EditorCommands, FailedSaveRingsTheBellAndKeepsTheOldFile) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127);
  std::string old = ReadFile(rig.Path("normal.set"));
  rig.m.faults.failWriteRecord = 2;
  rig.Press({"rt", "Enter", "Esc", "fg"});
  rig.RunEditor();
  EXPECT_TRUE(editor::E.SaveFailed);
  EXPECT_GE(rig.m.bells, 1u);
  EXPECT_EQ(ReadFile(rig.Path("normal.set")), old);
}

}  // namespace

namespace {

TEST(EditorCommands, ANameWithADotIsUsedUnchanged) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127);
  rig.Press({"fn", "^Y", "abc.fnt", "Enter", "g", "fa"});
  EXPECT_EQ(rig.RunEditor().status, 0);
  EXPECT_TRUE(std::filesystem::exists(rig.Path("abc.fnt")));
  EXPECT_FALSE(std::filesystem::exists(rig.Path("abc.fnt.set")));
}

TEST(EditorScreen, GridShowsTheCodeItselfWherePreviewMapsIt) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 0, 255, Pattern);
  rig.Press({"ta", "^Y", "145",  // æ
             "Enter"});
  rig.RunEditor();
  ASSERT_EQ(editor::E.CurrentCode, 145);
  // The grid: cell (x, y) as an 8 x 4 block at (9x + 1, 5y + 1), set when the
  // glyph of 145 has the pixel (glyph rows from the top: y = 8 is row 0).
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      EXPECT_EQ(rig.Pixel(9 * x + 1 + 4, 5 * y + 1), Pattern(145, x - 1, 8 - y)) << x << "," << y;
  // The preview (clear pixels on a set background at (106, 1)) shows 123.
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) EXPECT_EQ(!rig.Pixel(106 + x, 1 + 7 - y), Pattern(123, x, y));
}

TEST(EditorCommands, TypedCharacterOutsideTheFontChangesNothing) {
  EXPECT_EQ(CodeAfter(65, 90, {"tt1", "Enter"}), 65);
  EXPECT_FALSE(menu::Mn.MenuDone);  // the run goes on in the pull-down
}

TEST(EditorEditing, F1InAFontOfCodeZeroAloneEndsOnEscape) {
  EXPECT_EQ(CodeAfter(0, 0,
                      {"rt", "F1", "Esc",  // ends the prompt: no key could ever read as code 0
                       "Up"}),             // moves the cursor in the editing loop again
            0);
  EXPECT_EQ(editor::E.CursorY, 5);
}

TEST(EditorCommands, HentFontOfAMissingFileKeepsTheFontAndResetsTheEditor) {
  EditorRig rig;
  rig.Font("normal.set", 8, 8, 32, 127);
  rig.Press({"rt", "Up", "Esc", "+", "fn", "^Y", "missing", "Enter", "h"});
  rig.RunEditor();
  EXPECT_EQ(editor::E.CurrentCode, 32);
  EXPECT_EQ(editor::E.CursorY, 4);
  EXPECT_EQ(editor::E.FontName, std::string_view("missing"));
  EXPECT_EQ(font::F.FontTable[1].header.width, 8);
}

}  // namespace
