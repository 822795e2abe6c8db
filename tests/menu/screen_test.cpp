// What the menu shows: the bar, a pull-down and the new-font form, in text
// mode (characters and attributes) and in graphics mode (frame-buffer cells
// in the system font), with only the current item's label inverted.
#include <gtest/gtest.h>

#include <string>

#include "graf/display.h"
#include "graf/state.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/casename.h"

namespace {

using menutest::Cells;
using menutest::EditorTable;
using menutest::Menu;
using menutest::MenuText;
using menutest::PcAttr;
using menutest::Press;
using menutest::Started;
using testsupport::Rig;

// Every label is followed by its own blanks. Filer starts at offset 8, which is column 9 on the
// screen because the frame takes column 0.
const std::string Bar =
    "Pr\x9B" "ve   Filer   Rediger tegn   nyt Tegn  +1 tegn   -1 tegn  ";
// Gives n + 2 characters. The right one may be another piece of line instead of a corner, for an
// edge that runs on under a second window.
std::string Edge(char left, int n, char right) {
  return std::string(1, left) + std::string(static_cast<std::size_t>(n), '\xCD') + right;
}
// In the order of the pull-down: entry i stands in row 3 + i.
const char* const FileItems[] = {"ny Font", "fontNavn", "Hent font", "Gem font", "Afslut"};

struct TextScreen {
  const char* name;
  machine::Config config;
};
void PrintTo(const TextScreen& t, std::ostream* os) { *os << t.name; }

class MenuTextScreen : public ::testing::TestWithParam<TextScreen> {};

TEST_P(MenuTextScreen, TheBarAndAPullDownWithTheCurrentLabelInverted) {
  Started<> x(GetParam().config);
  EXPECT_FALSE(x.Run({"f", "Down"}));
  // The bar: columns 0..79, rows 0..2; its labels from column 1 of row 1.
  EXPECT_EQ(Cells(x.rig, 0, 0, 80), Edge('\xC9', 78, '\xBB'));
  EXPECT_EQ(Cells(x.rig, 0, 1, 1), "\xBA");
  EXPECT_EQ(Cells(x.rig, 1, 1, static_cast<int>(Bar.size())), Bar);
  EXPECT_EQ(Cells(x.rig, 79, 1, 1), "\xBA");
  for (int c = 0; c < 80; ++c) {
    const bool label = c >= 9 && c <= 15;  // "Filer  ", two spaces included
    EXPECT_EQ(PcAttr(x.rig, c, 1), label ? 0x07 : 0x70) << c;
    EXPECT_EQ(PcAttr(x.rig, c, 0), 0x70) << c;
  }
  EXPECT_EQ(Cells(x.rig, 0, 2, 8), Edge('\xC8', 7, '\xCD').substr(0, 8));
  EXPECT_EQ(Cells(x.rig, 79, 2, 1), "\xBC");
  // The pull-down: columns 8..28, rows 2..8, its top edge on the bar's
  // bottom edge; "fontNavn" current after Down.
  EXPECT_EQ(Cells(x.rig, 8, 2, 21), Edge('\xC9', 19, '\xBB'));
  for (int i = 0; i < 5; ++i) {
    const std::string item = FileItems[i];
    EXPECT_EQ(Cells(x.rig, 8, 3 + i, 21), "\xBA" + item + std::string(19 - item.size(), ' ') + "\xBA");
    for (int c = 8; c <= 28; ++c) {
      const bool label = i == 1 && c >= 9 && c < 9 + static_cast<int>(item.size());
      EXPECT_EQ(PcAttr(x.rig, c, 3 + i), label ? 0x07 : 0x70) << i << " " << c;
    }
  }
  EXPECT_EQ(Cells(x.rig, 8, 8, 21), Edge('\xC8', 19, '\xBC'));
}

TEST_P(MenuTextScreen, TheNewFontFormWithItsLabelsValuesAndOk) {
  Started<> x(GetParam().config);
  EXPECT_FALSE(x.Run({"f", "f", "Enter", "Enter", "Enter", "Enter", "Enter"}));  // waiting on "OK"
  // The form: columns 15..57, rows 8..19; interior from column 16, row 9.
  EXPECT_EQ(Cells(x.rig, 15, 8, 35), Edge('\xC9', 34, '\xCD').substr(0, 35));
  EXPECT_EQ(Cells(x.rig, 15, 19, 43), Edge('\xC8', 41, '\xBC'));
  const std::string values[] = {"", "", "normal", "8", "8", "32", "126", "", ""};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const int row = 9 + i;
    const std::string& label = menutest::DialogLines[static_cast<std::size_t>(i)];
    EXPECT_EQ(Cells(x.rig, 15, row, 1), "\xBA");
    EXPECT_EQ(Cells(x.rig, 57, row, 1), "\xBA");
    if (i >= 2) {
      EXPECT_EQ(Cells(x.rig, 16, row, static_cast<int>(label.size())), label);
    }
    if (!values[i].empty()) {
      EXPECT_EQ(Cells(x.rig, 31, row, 5), (values[i] + "     ").substr(0, 5));
    }
    for (int c = 15; c <= 57; ++c) EXPECT_EQ(PcAttr(x.rig, c, row), 0x70) << c;
  }
  EXPECT_EQ(Cells(x.rig, 16, 9, 32), menutest::DialogLines[0]);
  EXPECT_EQ(Cells(x.rig, 16, 10, 34), std::string(34, '='));
  // "OK" in the window of its element: columns 50..53, rows 8..10.
  EXPECT_EQ(Cells(x.rig, 50, 8, 4), Edge('\xC9', 2, '\xBB'));
  EXPECT_EQ(Cells(x.rig, 50, 9, 4), "\xBA" "OK\xBA");
  EXPECT_EQ(Cells(x.rig, 50, 10, 4), Edge('\xC8', 2, '\xBC'));
  EXPECT_EQ(Cells(x.rig, 54, 10, 2), "==");
  EXPECT_EQ(PcAttr(x.rig, 51, 9), 0x70);
  // Row 18 is the form's empty last interior row.
  EXPECT_EQ(Cells(x.rig, 16, 18, 41), std::string(41, ' '));
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuTextScreen,
                         ::testing::Values(TextScreen{"ColoursUnmapped", {.greyMapping = false}},
                                           TextScreen{"Vpc", {.vpcQueue = true}}),
                         testsupport::CaseName{});

TEST(MenuGraphicsScreen, TheBarAndAPullDownInTheSystemFont) {
  Started<> x;
  graf::EnterGraphics();
  ASSERT_EQ(graf::G.TextMode, 0);
  EXPECT_FALSE(x.Run({"f"}));
  const int lastCol = graf::G.MaxCol;  // 89 on the large screen
  // Frames and labels drawn by clearing pixels on set cells.
  EXPECT_EQ(MenuText(x.rig, 0, 0, lastCol + 1, false), Edge('\xC9', lastCol - 1, '\xBB'));
  EXPECT_EQ(MenuText(x.rig, 0, 1, 1, false), "\xBA");
  EXPECT_EQ(MenuText(x.rig, 1, 1, 8, false), Bar.substr(0, 8));
  EXPECT_EQ(MenuText(x.rig, 9, 1, 7, true), "Filer  ");  // inverted
  EXPECT_EQ(MenuText(x.rig, 16, 1, static_cast<int>(Bar.size()) - 15, false), Bar.substr(15));
  EXPECT_EQ(MenuText(x.rig, lastCol, 1, 1, false), "\xBA");
  // Only the label is inverted: the cell after it stays set.
  EXPECT_EQ(menutest::CellBytes(x.rig, 16, 1), std::vector<uint8_t>(8, 0xFF));
  EXPECT_EQ(menutest::CellBytes(x.rig, 15, 1), std::vector<uint8_t>(8, 0x00));
  // The pull-down below "Filer  ", "ny Font" current.
  EXPECT_EQ(MenuText(x.rig, 8, 2, 21, false), Edge('\xC9', 19, '\xBB'));
  EXPECT_EQ(MenuText(x.rig, 9, 3, 7, true), "ny Font");
  EXPECT_EQ(MenuText(x.rig, 16, 3, 12, false), std::string(12, ' '));
  for (int i = 1; i < 5; ++i) {
    const std::string item = FileItems[i];
    EXPECT_EQ(MenuText(x.rig, 8, 3 + i, 21, false),
              "\xBA" + item + std::string(19 - item.size(), ' ') + "\xBA");
  }
  EXPECT_EQ(MenuText(x.rig, 8, 8, 21, false), Edge('\xC8', 19, '\xBC'));
}

TEST(MenuGraphicsScreen, TheHighlightMovesWithTheCursorKeys) {
  Started<> x;
  graf::EnterGraphics();
  EXPECT_FALSE(x.Run({"f", "Up"}));
  EXPECT_EQ(MenuText(x.rig, 9, 3, 7, false), "ny Font");
  EXPECT_EQ(MenuText(x.rig, 9, 7, 6, true), "Afslut");
  EXPECT_EQ(menutest::CellBytes(x.rig, 15, 7), std::vector<uint8_t>(8, 0xFF));
}

TEST(MenuGraphicsScreen, TheNewFontForm) {
  Started<> x;
  graf::EnterGraphics();
  EXPECT_FALSE(x.Run({"f", "f", "Enter", "Enter", "Enter", "Enter", "Enter"}));  // waiting on "OK"
  EXPECT_EQ(MenuText(x.rig, 15, 19, 43, false), Edge('\xC8', 41, '\xBC'));
  EXPECT_EQ(MenuText(x.rig, 16, 9, 32, false), menutest::DialogLines[0]);
  for (int i = 2; i < 9; ++i)
    EXPECT_EQ(MenuText(x.rig, 16, 9 + i, static_cast<int>(menutest::DialogLines[static_cast<std::size_t>(i)].size()), false),
              menutest::DialogLines[static_cast<std::size_t>(i)])
        << i;
  EXPECT_EQ(MenuText(x.rig, 31, 11, 7, false), "normal ");
  EXPECT_EQ(MenuText(x.rig, 31, 12, 2, false), "8 ");
  EXPECT_EQ(MenuText(x.rig, 31, 14, 3, false), "32 ");
  EXPECT_EQ(MenuText(x.rig, 31, 15, 4, false), "126 ");
  EXPECT_EQ(MenuText(x.rig, 50, 9, 4, false), "\xBA" "OK\xBA");
  EXPECT_EQ(MenuText(x.rig, 15, 12, 1, false), "\xBA");
  EXPECT_EQ(MenuText(x.rig, 57, 12, 1, false), "\xBA");
}

}  // namespace
