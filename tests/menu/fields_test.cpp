// Fields as inputs of their own below bar items: real-number, switch and text
// fields and text blocks, what they show and when they store.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "graf/state.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/casename.h"

namespace {

using menu::Mn;
using menu::ResourceItem;
using menutest::Cells;
using menutest::Menu;
using menutest::Press;
using menutest::Started;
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
  Started<FieldBar> x(machine::Config{.vpcQueue = true});
  EXPECT_FALSE(x.Run({"r"}));
  // Below "Real": the window at columns 0..10, rows 2..4; two decimals.
  EXPECT_EQ(Cells(x.rig, 0, 2, 11), "\xC9" + std::string(9, '\xCD') + "\xBB");
  EXPECT_EQ(Cells(x.rig, 1, 3, 9), "3.14     ");
  EXPECT_EQ(menutest::PcAttr(x.rig, 1, 3), 0x70);
}

// What the real-number field and the switch hold after their keys: the real
// field stores the conversion of every Return; the switch flips with Space
// and stores only on Return. Each case runs to the end of the menu.
// What the bar's variables hold afterwards, and the conversion's error.
struct Stored {
  double real;
  uint8_t flag;
  int16_t error;
};
struct StoreCase {
  const char* name;
  std::initializer_list<std::string_view> keys;
  Stored stored;
};
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const StoreCase realCases[] = {
    {"Decimal",     {"r", "^Y", "2.5", "Enter", "Esc"},                      {2.5, 0, 0}},
    {"Exponent",    {"r", "^Y", "-1e2", "Enter", "Esc"},                     {-100.0, 0, 0}},
    {"Comma",       {"r", "^Y", "1,5", "Enter", "Esc", "Esc"},               {0.0, 0, 2}},
    {"Mended",      {"r", "^Y", "7x", "Enter", "Backspace", "Enter", "Esc"}, {7.0, 0, 0}},
    {"EscapeKeeps", {"r", "^Y", "9", "Esc", "Esc"},                          {3.14159, 0, 0}},
};
const StoreCase switchCases[] = {
    {"Escape",          {"s", "Space", "Esc", "Esc"},               {3.14159, 0, 0}},
    {"Return",          {"s", "Space", "Enter", "Esc"},             {3.14159, 1, 0}},
    {"TwiceThenReturn", {"s", "Space", "Space", "Enter", "Esc"},    {3.14159, 0, 0}},
    {"Tab",             {"s", "Space", "Tab", "Esc"},               {3.14159, 0, 0}},
    {"OtherKeysWait",   {"s", "x", "Up", "Space", "Enter", "Esc"}, {3.14159, 1, 0}},
};
// clang-format on

class MenuFieldStores : public ::testing::TestWithParam<StoreCase> {};

TEST_P(MenuFieldStores, WhatItsKeysLeave) {
  const StoreCase& c = GetParam();
  Started<FieldBar> x;
  ASSERT_TRUE(x.Run(c.keys));
  EXPECT_TRUE(x.rig.m.keys.empty());
  EXPECT_DOUBLE_EQ(x.t.real, c.stored.real);
  EXPECT_EQ(x.t.flag, c.stored.flag);
  EXPECT_EQ(Mn.ConversionError, c.stored.error);
  EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
}

INSTANTIATE_TEST_SUITE_P(RealField, MenuFieldStores, ::testing::ValuesIn(realCases), testsupport::CaseName{});
INSTANTIATE_TEST_SUITE_P(Switch, MenuFieldStores, ::testing::ValuesIn(switchCases), testsupport::CaseName{});

TEST(MenuFields, ASwitchShowsFraAndTil) {
  Started<FieldBar> x(machine::Config{.vpcQueue = true});
  EXPECT_FALSE(x.Run({"s"}));
  // Below "Switch" (bar column 5): interior from column 6 of row 3.
  EXPECT_EQ(Cells(x.rig, 6, 3, 4), "FRA ");
  EXPECT_EQ(Cells(x.rig, 5, 2, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
}

TEST(MenuFields, ASwitchShowsTilOnceSpaceFlippedIt) {
  Started<FieldBar> x(machine::Config{.vpcQueue = true});
  EXPECT_FALSE(x.Run({"s", "Space"}));
  EXPECT_EQ(Cells(x.rig, 6, 3, 4), "TIL ");
  EXPECT_EQ(x.t.flag, 0);
}

TEST(MenuFields, SwitchesInAFormShowTheirValues) {
  Started<FieldBar> x(machine::Config{.vpcQueue = true});
  EXPECT_FALSE(x.Run({"f"}));  // waiting in F1
  // Form at (30, 10), interior from (31, 11); F2 at its column 7 of row 2.
  EXPECT_EQ(Cells(x.rig, 31, 11, 4), "Opts");
  EXPECT_EQ(Cells(x.rig, 38, 13, 3), "TIL");
  // F1's own window at (30, 12): its value in the first interior cell.
  EXPECT_EQ(Cells(x.rig, 31, 13, 3), "FRA");
  EXPECT_EQ(Cells(x.rig, 30, 12, 1), "\xC9");
}

TEST(MenuFields, ATextBlockInputShowsItsLinesAndWaitsForAKeyOfItsSet) {
  Started<FieldBar> x(machine::Config{.vpcQueue = true});
  EXPECT_FALSE(x.Run({"b", "x", "Left"}));
  // Below "Block" (bar column 12): columns 12..18, rows 2..5.
  EXPECT_EQ(Cells(x.rig, 13, 3, 5), "first");
  EXPECT_EQ(Cells(x.rig, 13, 4, 5), "end  ");
  EXPECT_EQ(Cells(x.rig, 12, 5, 7), "\xC8" + std::string(5, '\xCD') + "\xBC");
  EXPECT_EQ(blockActions, 0);
}

TEST(MenuFields, ATextBlockInputEndsWithItsKeysAndRunsItsAction) {
  for (std::string_view key : {"Enter", "Tab", "Up", "Down", "H", "P"}) {
    SCOPED_TRACE(key);
    Started<FieldBar> x;
    ASSERT_TRUE(x.Run({"b", key, "Esc"}));
    EXPECT_TRUE(x.rig.m.keys.empty());
    EXPECT_EQ(blockActions, 1);
    EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
  }
}

TEST(MenuFields, TextIsCutToTheCapacityOfItsVariable) {
  Started<FieldBar> x;
  EXPECT_EQ(x.t.bar[3].Height, 0);
  ASSERT_TRUE(x.Run({"t", "^Y", "abcdef", "Enter", "Esc"}));
  EXPECT_EQ(x.t.shortText, std::string_view("abc"));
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
