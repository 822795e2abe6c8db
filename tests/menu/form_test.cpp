// The new-font dialog and other forms: the focus moving over the elements,
// what is stored on Return, and how a form ends.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "graf/state.h"
#include "tests/menu/menu_fixture.h"

namespace {

using menu::Mn;
using menu::ResourceItem;
using menutest::Cells;
using menutest::EditorTable;
using menutest::Menu;
using menutest::Press;
using menutest::Started;
using testsupport::Rig;

// What the dialog's five variables hold after the run. They start as "normal", 8, 8, 32 and 126,
// so a case that stores nothing expects these again.
struct Values {
  const char* name;
  int16_t width, height, first, last;
};

// The keys must bring the menu to its end. code is the path to the element that had the focus
// last, and lastKey is 13 for Return or 27 for Escape.
struct FormCase {
  const char* title;
  std::initializer_list<std::string_view> keys;
  const char* code;
  uint8_t lastKey;
  Values values;
};

// The first two f keys open the dialog. FF1 is the name, FF2 the width, FF3 the height, FF4 and
// FF5 the first and last codes, FF6 "OK". Return stores and steps on; Up and Down move without
// storing. So "^Y", "12", Enter in FF2 stores 12, and "99" followed by Escape in FF3 leaves 8. A
// number that cannot be converted stores 0, and the key after it, be it Down, Up or Tab, still
// leaves the path at FF2. The field three wide takes four digits: "12345" gives 1234.
const FormCase formCases[] = {
    {"ReturnOnOkConfirms", {"f", "f", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter"}, "FF6", 13,
     {"normal", 8, 8, 32, 126}},
    {"EscapeOnOk", {"f", "f", "Enter", "Enter", "Enter", "Enter", "Enter", "Esc"}, "FF6", 27,
     {"normal", 8, 8, 32, 126}},
    {"ReturnStoresEachFieldAndMovesOn",
     {"f", "f", "^Y", "abc", "Enter", "^Y", "12", "Enter", "^Y", "16", "Enter", "^Y", "$41",
      "Enter", "^Y", "90", "Enter", "Enter"},
     "FF6", 13, {"abc", 12, 16, 65, 90}},
    {"EscapeInTheHeightFieldKeepsWhatWasStored", {"f", "f", "Enter", "^Y", "12", "Enter", "^Y", "99", "Esc"},
     "FF3", 27, {"normal", 12, 8, 32, 126}},
    {"EscapeInTheNameField", {"f", "f", "^Y", "abc", "Esc"}, "FF1", 27, {"normal", 8, 8, 32, 126}},
    {"DownOnOkGoesToTheName", {"f", "f", "Down", "Down", "Down", "Down", "Down", "Down", "Esc"}, "FF1", 27,
     {"normal", 8, 8, 32, 126}},
    {"UpOnTheNameGoesToOk", {"f", "f", "Up", "Esc"}, "FF6", 27, {"normal", 8, 8, 32, 126}},
    {"UpFromOkToTheLastNumber", {"f", "f", "Up", "Up", "Esc"}, "FF5", 27, {"normal", 8, 8, 32, 126}},
    {"DownDiscardsTypedText", {"f", "f", "^Y", "abc", "Down", "^Y", "77", "Up", "Esc"}, "FF1", 27,
     {"normal", 8, 8, 32, 126}},
    {"TabEntersTheSameFieldAfresh", {"f", "f", "Enter", "^Y", "5", "Tab", "Enter", "Esc"}, "FF3", 27,
     {"normal", 8, 8, 32, 126}},
    {"AFailedNumberGivesZeroAndStays", {"f", "f", "Enter", "^Y", "12a", "Enter", "Down", "Esc"}, "FF2", 27,
     {"normal", 0, 8, 32, 126}},
    {"AFailedNumberIsLeftWithTab", {"f", "f", "Enter", "^Y", "12a", "Enter", "Tab", "Esc"}, "FF2", 27,
     {"normal", 0, 8, 32, 126}},
    {"AnEmptyNumberFails", {"f", "f", "Enter", "^Y", "Enter", "Up", "Esc"}, "FF2", 27,
     {"normal", 0, 8, 32, 126}},
    {"DollarHexGives65", {"f", "f", "Enter", "^Y", "$41", "Enter", "Esc"}, "FF3", 27,
     {"normal", 65, 8, 32, 126}},
    {"FourDigitsInAThreeDigitField", {"f", "f", "Enter", "^Y", "12345", "Enter", "Esc"}, "FF3", 27,
     {"normal", 1234, 8, 32, 126}},
    {"CapitalHOnOkMovesUp", {"f", "f", "Up", "H", "Esc"}, "FF5", 27, {"normal", 8, 8, 32, 126}},
    {"CapitalPOnOkMovesDown", {"f", "f", "Up", "P", "Esc"}, "FF1", 27, {"normal", 8, 8, 32, 126}},
    {"OtherKeysOnOkWait", {"f", "f", "Up", "h", "x", "Left", "Esc"}, "FF6", 27, {"normal", 8, 8, 32, 126}},
    {"TabOnOkStaysThere", {"f", "f", "Up", "Tab", "Enter"}, "FF6", 13, {"normal", 8, 8, 32, 126}},
};
// GoogleTest finds this by its name and prints the title in messages instead of the bytes of the
// struct.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.title; }

class NewFontForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(NewFontForm, EndsWithThePathOfTheLastElementAndItsKey) {
  Started<> x;
  ASSERT_TRUE(x.Run(GetParam().keys));
  // An empty queue shows that the form ended on the last key of the case and not on an earlier
  // one.
  EXPECT_TRUE(x.rig.m.keys.empty());
  EXPECT_EQ(Mn.ChosenCode, std::string_view(GetParam().code));
  EXPECT_EQ(graf::G.LastKey, GetParam().lastKey);
  const Values& v = GetParam().values;
  EXPECT_EQ(x.t.dialogFontName, std::string_view(v.name));
  EXPECT_EQ(x.t.dialogWidth, v.width);
  EXPECT_EQ(x.t.dialogHeight, v.height);
  EXPECT_EQ(x.t.dialogFirst, v.first);
  EXPECT_EQ(x.t.dialogLast, v.last);
  // No window may stay open once the menu has returned.
  EXPECT_TRUE(graf::G.OpenList.IsNil());
}

// The titles become parts of test names, so they must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Menu, NewFontForm, ::testing::ValuesIn(formCases),
                         [](const auto& p) { return std::string(p.param.title); });

// The form at column 15, row 8: its interior from column 16, row 9; the
// fields' values at column 31 of rows 11 to 15.
constexpr int ValueCol = 31;

// A field's window covers the row above and below its value: the values are
// read where no focused field covers them.
TEST(MenuForm, AStoredValueIsRedrawnInTheForm) {
  // Run returns false here because the keys run out while the menu still waits, which leaves the
  // form on the screen to be read.
  Started<> x(machine::Config{.vpcQueue = true});
  EXPECT_FALSE(x.Run({"f", "f", "Enter", "^Y", "123", "Enter", "Enter", "Enter", "Enter"}));  // waiting on "OK"
  EXPECT_EQ(x.t.dialogWidth, 123);
  EXPECT_EQ(Cells(x.rig, ValueCol, 12, 4), "123 ");
  EXPECT_EQ(Cells(x.rig, 16, 12, 12), "x-bits     :");
}

TEST(MenuForm, TextTypedAndLeftWithDownIsReplacedByTheStoredValue) {
  Started<> x(machine::Config{.vpcQueue = true});
  // A failed number stores 0 and Tab leaves it: the form shows the 0.
  EXPECT_FALSE(x.Run({"f", "f", "Enter", "^Y", "9x", "Enter", "Tab", "Down", "^Y", "55", "Down", "Down"}));  // waiting in the last-code field
  EXPECT_EQ(x.t.dialogWidth, 0);
  // The typed 55 is gone because Down does not store. The two Downs at the end carry the focus to
  // the last-code field, whose window covers rows 14 to 16 and so leaves rows 12 and 13 readable.
  EXPECT_EQ(x.t.dialogHeight, 8);
  EXPECT_EQ(Cells(x.rig, ValueCol, 12, 4), "0   ");
  EXPECT_EQ(Cells(x.rig, ValueCol, 13, 4), "8   ");
}

TEST(MenuForm, TabShowsTheStoredValueAgain) {
  Started<> x(machine::Config{.vpcQueue = true});
  EXPECT_FALSE(x.Run({"f", "f", "Enter", "^Y", "5", "Tab"}));
  // The width field's window (columns 30..35, rows 11..13) opened afresh.
  EXPECT_EQ(Cells(x.rig, 30, 11, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(Cells(x.rig, ValueCol, 12, 4), "8   ");
  EXPECT_EQ(Mn.ChosenCode, std::string_view(""));  // not set until the run ends
  // path counts from 1: the letters F and F, then '2' for the width field at depth 3.
  EXPECT_EQ(Mn.Run.chosenDepth, 3);
  EXPECT_EQ(Mn.Run.path[3], '2');
}

// ---- Forms of other shapes, on a bar of their own.

struct SmallForm {
  // The menu code works on this array itself: DefineForm fills in bar[0].Data. The object must
  // therefore stay in place until the menu has returned.
  std::array<ResourceItem, 1> bar = {{{'D', "Dialog"}}};
  std::array<ResourceItem, 2> items = {{{'A', "Aaa"}, {'B', "Bbb"}}};
  // Each line takes 11 bytes, a length and then room for 10 characters. The 5 belongs to "Label";
  // the second line has length 0 and is empty.
  uint8_t label[2 * 11] = {5, 'L', 'a', 'b', 'e', 'l'};
  int16_t number = 7;
  menu::ResourceRoot* root = nullptr;

  // The form hangs below the bar's letter D, so its elements have the codes D0 to D(count - 1).
  // Begin comes before the definitions of the elements, which are looked up by these codes; one
  // that is never defined stays without data.
  void Begin(int16_t count) {
    menu::InitResources(root, 0, 0, "");
    menu::DefineMenu(1, bar.data(), "", menu::KindMenuBar);
    menu::DefineForm(10, 5, count, "D");
  }
};

// Neither a label nor an element without data can take the focus. With no place to wait, the form
// sets LastKey to 27 itself and ends the run, although the only key queued is the d that opens it.
TEST(MenuForm, AFormWithNothingToFocusEndsAsEscapeWithoutReadingAKey) {
  struct Case {
    const char* name;
    int16_t count;
    bool withLabel;
  };
  const Case cases[] = {{"NoElements", 0, false}, {"OnlyTheLabel", 1, true},
                        {"ElementsWithoutData", 4, true}, {"NothingAtAll", 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.StartGraf();
    SmallForm f;
    f.Begin(c.count);
    if (c.withLabel) menu::DefineTextBlock(0, 0, 10, 2, f.label, "D0");
    Press(rig, {"d"});
    ASSERT_TRUE(Menu());  // no key was waited for
    EXPECT_EQ(graf::G.LastKey, 27);
    EXPECT_TRUE(Mn.MenuDone);
    EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
    EXPECT_TRUE(graf::G.OpenList.IsNil());
  }
}

// The step goes on in the same direction until an element can take the focus, wrapping at both
// ends. Up from D2 passes D1 and the label D0, then wraps to D4. In the Down case the focus goes
// from D2 over D3 to D4, where Return stores 4 in b; the step after that wraps over D0 and D1 back
// to D2, where Escape ends the form.
TEST(MenuForm, ElementsWithoutDataArePassedOverInTheDirectionOfTheMove) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> keys;
    const char* code;
    int16_t a, b;
  };
  // D0 the label, D1 without data, D2 the field a, D3 without data, D4 the
  // field b.
  const Case cases[] = {
      // Entered with the letter d, which gives no direction: forward to D2.
      {"EntryStepsForward", {"d", "Esc"}, "D2", 7, 9},
      {"ReturnStepsOverD3", {"d", "^Y", "5", "Enter", "Esc"}, "D4", 5, 9},
      {"UpStepsBackOverD3", {"d", "Enter", "Up", "Esc"}, "D2", 7, 9},
      {"UpStepsBackOverD1AndWraps", {"d", "Up", "Esc"}, "D4", 7, 9},
      {"DownWrapsAndStepsOverD1", {"d", "Down", "^Y", "4", "Enter", "Esc"}, "D2", 7, 4},
      {"TabStays", {"d", "Tab", "Tab", "Esc"}, "D2", 7, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.StartGraf();
    SmallForm f;
    // Declared inside the loop, so that every case starts from 7 and 9 whatever the case before it
    // stored.
    int16_t a = 7, b = 9;
    f.Begin(5);
    menu::DefineTextBlock(0, 0, 10, 2, f.label, "D0");
    menu::DefineNumberField(0, 2, 3, a, "D2");
    menu::DefineNumberField(5, 2, 3, b, "D4");
    Press(rig, c.keys);
    ASSERT_TRUE(Menu());
    EXPECT_TRUE(rig.m.keys.empty());
    EXPECT_EQ(Mn.ChosenCode, std::string_view(c.code));
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
  }
}

TEST(MenuForm, AMenuInAFormIsNeitherDrawnNorEntered) {
  Rig rig(machine::Config{.vpcQueue = true});
  rig.StartGraf();
  SmallForm f;
  f.Begin(3);
  menu::DefineTextBlock(0, 0, 10, 2, f.label, "D0");
  menu::DefineMenu(2, f.items.data(), "D1", menu::KindPullDown);
  menu::DefineNumberField(2, 2, 3, f.number, "D2");
  // D2 is the only element that can take the focus. Up passes D1 and D0 and wraps back to it, and
  // Down wraps round to it as well, so both keys cross the menu at D1 without opening it.
  Press(rig, {"d", "Up", "Down"});
  EXPECT_FALSE(Menu());  // waiting in D2 again
  EXPECT_EQ(Mn.Run.path[2], '2');
  // Form at (10, 5): its interior from (11, 6); no pull-down was opened.
  EXPECT_EQ(Cells(rig, 11, 6, 5), "Label");
  // All 25 rows are searched, since a pull-down opened by mistake could appear anywhere.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(rig.TextRow(r).find("Aaa"), std::string::npos) << r;
}

TEST(MenuForm, AFirstElementThatIsATextFieldGivesTheWindowOfAField) {
  // A 10-wide field bound to a text of 100 characters: the form's window is
  // the field's, three rows high, whatever the variable can hold.
  Rig rig(machine::Config{.vpcQueue = true});
  rig.StartGraf();
  SmallForm f;
  machine::Str name = "abc";
  f.Begin(2);
  menu::DefineTextField(0, 0, 10, name, "D0");
  menu::DefineNumberField(0, 0, 3, f.number, "D1");
  // The next line reads through this pointer, so the test has to stop here if DefineForm left it
  // null.
  ASSERT_NE(f.bar[0].Data, nullptr);
  EXPECT_EQ(static_cast<const ResourceItem*>(f.bar[0].Data)[0].Height, 0);
  Press(rig, {"d"});
  EXPECT_FALSE(Menu());  // waiting in D1
  // Form at (10, 5): columns 10..22 (S + 2 = 12 further), rows 5..7.
  EXPECT_EQ(Cells(rig, 10, 5, 1), "\xC9");
  EXPECT_EQ(Cells(rig, 22, 5, 1), "\xBB");
  EXPECT_EQ(Cells(rig, 10, 7, 1), "\xC8");
  EXPECT_EQ(Cells(rig, 22, 7, 1), "\xBC");
  // A blank row directly below the frame shows that the window ends after three rows.
  EXPECT_EQ(Cells(rig, 10, 8, 13), std::string(13, ' '));
}

// The form has no bar above it, so its elements have one-character codes. Only element 1 can take
// the focus: Return stores "new", the step passes 2 and 0 and comes back to 1, and Escape there
// ends the whole run with the code "1".
TEST(MenuForm, AFormAsTheTopResourceEndsTheRun) {
  Rig rig;
  rig.StartGraf();
  std::array<ResourceItem, 3> elements{};
  uint8_t label[11] = {4, 'N', 'a', 'm', 'e'};
  machine::Str name = "old";
  menu::ResourceRoot* root = nullptr;
  menu::InitResources(root, 0, 0, "");
  menu::DefineMenu(3, elements.data(), "", menu::KindForm);
  // The elements were passed in empty; defining them as a form gives each its position as its
  // letter, which is what the codes "0" and "1" below rely on.
  EXPECT_EQ(elements[2].Letter, '2');
  menu::DefineTextBlock(0, 0, 10, 1, label, "0");
  menu::DefineTextField(5, 0, 8, name, "1");
  Press(rig, {"^Y", "new", "Enter", "Esc"});
  ASSERT_TRUE(Menu());
  EXPECT_EQ(name, std::string_view("new"));
  EXPECT_EQ(Mn.ChosenCode, std::string_view("1"));
}

}  // namespace

namespace {

// An action that asks the menu to finish; it is bound to the name field below.
void EndTheRun() { menu::Mn.MenuDone = true; }

// Return first stores the text, and the action then ends the form before the focus moves on. That
// is why the code is FF1 and not FF2, and why no Escape has to be queued.
TEST(MenuForm, AnElementsActionThatSetsMenuDoneEndsTheForm) {
  Started<> x;
  menu::BindAction(EndTheRun, "FF1");
  ASSERT_TRUE(x.Run({"f", "f", "^Y", "abc", "Enter"}));
  EXPECT_EQ(Mn.ChosenCode, std::string_view("FF1"));
  EXPECT_EQ(x.t.dialogFontName, std::string_view("abc"));
  EXPECT_TRUE(graf::G.OpenList.IsNil());
}

}  // namespace
