// Fields as inputs of their own below bar items: real-number, switch and text
// fields and text blocks, what they show and when they store.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "graf/state.h"
#include "tests/menu/menu_fixture.h"

namespace {

using menu::Mn;
using menu::ResourceItem;
using menutest::Cells;
using menutest::Menu;
using menutest::Press;
using testsupport::Rig;

// Counts the runs of OnBlock; Define sets it back to 0, so each FieldBar starts a fresh count.
int blockActions = 0;
void OnBlock() { ++blockActions; }

// A bar whose items hold one field each; each input opens below its label.
struct FieldBar {
  // Define hands the menu pointers to these members, so a FieldBar must stay alive and in place
  // while Menu runs.
  std::array<ResourceItem, 5> bar = {
      {{'R', "Real"}, {'S', "Switch"}, {'B', "Block"}, {'T', "Text"}, {'F', "Form"}}};
  double real = 3.14159;
  uint8_t flag = 0;
  // Two lines of 6 bytes, each a length byte and room for 5 characters: "first" fills its line,
  // "end" leaves two bytes unused.
  uint8_t lines[2 * 6] = {5, 'f', 'i', 'r', 's', 't', 3, 'e', 'n', 'd'};
  machine::Text<3> shortText = "xy";
  // Three lines of 11 bytes; the last two have length 0 and show as empty.
  uint8_t formLabel[3 * 11] = {4, 'O', 'p', 't', 's'};
  uint8_t flagOff = 0, flagOn = 1;
  menu::ResourceRoot* root = nullptr;

  void Define() {
    blockActions = 0;
    // The definitions go from the outside in: first the root, then the bar, then the fields below
    // its letters. A code is the path to a field, so "F2" is field 2 of the form below 'F'.
    menu::InitResources(root, 0, 0, "");
    menu::DefineMenu(5, bar.data(), "", menu::KindMenuBar);
    // The variable must fit the kind: a double for KindRealField, one byte for KindSwitchField.
    menu::DefineResource(0, 0, 8, 2, &real, "R", menu::KindRealField);
    menu::DefineResource(0, 0, 3, 0, &flag, "S", menu::KindSwitchField);
    menu::DefineTextBlock(0, 0, 5, 2, lines, "B");
    menu::BindAction(OnBlock, "B");
    menu::DefineTextInput(10, shortText, "T");
    menu::DefineForm(30, 10, 3, "F");
    menu::DefineTextBlock(0, 0, 10, 3, formLabel, "F0");
    menu::DefineResource(0, 2, 3, 0, &flagOff, "F1", menu::KindSwitchField);
    menu::DefineResource(7, 2, 3, 0, &flagOn, "F2", menu::KindSwitchField);
  }
};

TEST(MenuFields, ARealFieldShowsItsFixedPointValueAndConvertsOnReturn) {
  Rig rig(machine::Config{.vpcQueue = true});
  rig.StartGraf();
  FieldBar f;
  f.Define();
  Press(rig, {"r"});
  // The keys run out while the field waits for more, so Menu gives false and the screen stays as
  // the user would see it.
  EXPECT_FALSE(Menu());
  // Below "Real": the window at columns 0..10, rows 2..4; two decimals.
  EXPECT_EQ(Cells(rig, 0, 2, 11), "\xC9" + std::string(9, '\xCD') + "\xBB");
  // The interior has 9 cells, one more than the field's width of 8.
  EXPECT_EQ(Cells(rig, 1, 3, 9), "3.14     ");
  EXPECT_EQ(menutest::PcAttr(rig, 1, 3), 0x70);
}

TEST(MenuFields, ARealFieldStoresTheConversionOfEveryReturn) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> keys;
    double value;
    int16_t error;
  };
  // A good Return closes the field, so one Esc then leaves the bar. "1,5" fails at position 2,
  // stores 0 and keeps the field open, which is why that case needs a second Esc. In "Mended"
  // Backspace removes the 'x' and the next Return clears the error.
  const Case cases[] = {
      {"Decimal", {"r", "^Y", "2.5", "Enter", "Esc"}, 2.5, 0},
      {"Exponent", {"r", "^Y", "-1e2", "Enter", "Esc"}, -100.0, 0},
      {"Comma", {"r", "^Y", "1,5", "Enter", "Esc", "Esc"}, 0.0, 2},
      {"Mended", {"r", "^Y", "7x", "Enter", "Backspace", "Enter", "Esc"}, 7.0, 0},
      {"EscapeKeeps", {"r", "^Y", "9", "Esc", "Esc"}, 3.14159, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.StartGraf();
    FieldBar f;
    f.Define();
    Press(rig, c.keys);
    ASSERT_TRUE(Menu());
    // An empty queue shows that the menu did not end before the last key.
    EXPECT_TRUE(rig.m.keys.empty());
    EXPECT_DOUBLE_EQ(f.real, c.value);
    EXPECT_EQ(Mn.ConversionError, c.error);
    EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
  }
}

TEST(MenuFields, ASwitchFlipsWithSpaceAndStoresOnlyOnReturn) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> keys;
    uint8_t flag;
  };
  // Tab closes the field as Esc does, without storing; the Esc after it leaves the bar. 'x' and Up
  // change nothing and do not close the field.
  const Case cases[] = {
      {"Escape", {"s", "Space", "Esc", "Esc"}, 0},
      {"Return", {"s", "Space", "Enter", "Esc"}, 1},
      {"TwiceThenReturn", {"s", "Space", "Space", "Enter", "Esc"}, 0},
      {"Tab", {"s", "Space", "Tab", "Esc"}, 0},
      {"OtherKeysWait", {"s", "x", "Up", "Space", "Enter", "Esc"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.StartGraf();
    FieldBar f;
    f.Define();
    Press(rig, c.keys);
    ASSERT_TRUE(Menu());
    EXPECT_TRUE(rig.m.keys.empty());
    EXPECT_EQ(f.flag, c.flag);
  }
}

TEST(MenuFields, ASwitchShowsFraAndTil) {
  Rig rig(machine::Config{.vpcQueue = true});
  rig.StartGraf();
  FieldBar f;
  f.Define();
  // A label takes its length and one more column: "Real" puts "Switch" at 5, and that puts "Block"
  // at 5 + 6 + 1 = 12.
  Press(rig, {"s"});
  EXPECT_FALSE(Menu());
  // Below "Switch" (bar column 5): interior from column 6 of row 3.
  EXPECT_EQ(Cells(rig, 6, 3, 4), "FRA ");
  EXPECT_EQ(Cells(rig, 5, 2, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
}

TEST(MenuFields, ASwitchShowsTilOnceSpaceFlippedIt) {
  Rig rig(machine::Config{.vpcQueue = true});
  rig.StartGraf();
  FieldBar f;
  f.Define();
  Press(rig, {"s", "Space"});
  EXPECT_FALSE(Menu());
  EXPECT_EQ(Cells(rig, 6, 3, 4), "TIL ");
  // The flip is on the screen only; the variable keeps its 0 until Return.
  EXPECT_EQ(f.flag, 0);
}

TEST(MenuFields, SwitchesInAFormShowTheirValues) {
  Rig rig(machine::Config{.vpcQueue = true});
  rig.StartGraf();
  FieldBar f;
  f.Define();
  Press(rig, {"f"});
  EXPECT_FALSE(Menu());  // waiting in F1
  // Form at (30, 10), interior from (31, 11); F2 at its column 7 of row 2.
  EXPECT_EQ(Cells(rig, 31, 11, 4), "Opts");
  // F2 shows its value although the input is still in F1: column 30 + 1 + 7 = 38, row 10 + 1 + 2 =
  // 13.
  EXPECT_EQ(Cells(rig, 38, 13, 3), "TIL");
  // F1's own window at (30, 12): its value in the first interior cell.
  EXPECT_EQ(Cells(rig, 31, 13, 3), "FRA");
  EXPECT_EQ(Cells(rig, 30, 12, 1), "\xC9");
}

TEST(MenuFields, ATextBlockInputShowsItsLinesAndWaitsForAKeyOfItsSet) {
  Rig rig(machine::Config{.vpcQueue = true});
  rig.StartGraf();
  FieldBar f;
  f.Define();
  // Neither key belongs to the set that ends the block, so both are used up without running the
  // action.
  Press(rig, {"b", "x", "Left"});
  EXPECT_FALSE(Menu());
  // Below "Block" (bar column 12): columns 12..18, rows 2..5.
  EXPECT_EQ(Cells(rig, 13, 3, 5), "first");
  EXPECT_EQ(Cells(rig, 13, 4, 5), "end  ");
  EXPECT_EQ(Cells(rig, 12, 5, 7), "\xC8" + std::string(5, '\xCD') + "\xBC");
  EXPECT_EQ(blockActions, 0);
}

TEST(MenuFields, ATextBlockInputEndsWithItsKeysAndRunsItsAction) {
  // 'H' and 'P' have the character codes 48h and 50h, equal to the scan codes of Up and Down, and
  // end the input just as those keys do.
  for (std::string_view key : {"Enter", "Tab", "Up", "Down", "H", "P"}) {
    SCOPED_TRACE(key);
    Rig rig;
    rig.StartGraf();
    FieldBar f;
    f.Define();
    Press(rig, {"b", key, "Esc"});
    ASSERT_TRUE(Menu());
    EXPECT_TRUE(rig.m.keys.empty());
    EXPECT_EQ(blockActions, 1);
    EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
  }
}

TEST(MenuFields, TextIsCutToTheCapacityOfItsVariable) {
  Rig rig;
  rig.StartGraf();
  FieldBar f;
  f.Define();
  // DefineTextInput leaves the Height of item 'T' at 0 and is given the variable itself, whose
  // type carries the capacity of 3.
  EXPECT_EQ(f.bar[3].Height, 0);
  Press(rig, {"t", "^Y", "abcdef", "Enter", "Esc"});
  ASSERT_TRUE(Menu());
  // The field is 10 wide and has room for all six characters, so the cut comes from the variable.
  EXPECT_EQ(f.shortText, std::string_view("abc"));
}

TEST(MenuFields, ATextFieldDefinedWithAHeightStoresTheWholeText) {
  // The Height of a text field means nothing: a 100-character variable
  // defined through DefineResource with height 3 keeps all it is given.
  Rig rig;
  rig.StartGraf();
  std::array<ResourceItem, 1> bar = {{{'T', "Text"}}};
  machine::Str text = "xy";
  menu::ResourceRoot* root = nullptr;
  menu::InitResources(root, 0, 0, "");
  menu::DefineMenu(1, bar.data(), "", menu::KindMenuBar);
  menu::DefineResource(0, 0, 10, 3, &text, "T", menu::KindTextField);
  // The 3 is kept in the item, yet it does not limit the six characters stored below.
  EXPECT_EQ(bar[0].Height, 3);
  Press(rig, {"t", "^Y", "abcdef", "Enter", "Esc"});
  ASSERT_TRUE(Menu());
  EXPECT_EQ(text, std::string_view("abcdef"));
}

}  // namespace
