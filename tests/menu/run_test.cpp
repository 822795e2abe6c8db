// The menu run over the editor's table: the bar and its pull-downs, chosen by
// letters and cursor keys, the inputs below them and the bound actions.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graf/state.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/casename.h"

namespace {

using menu::Mn;
using menutest::Chain;
using menutest::EditorTable;
using menutest::Menu;
using menutest::Press;
using menutest::Started;
using testsupport::Rig;

// These tests feed scripted keys to the menu and check what the run leaves behind: the chosen
// code, the screen, the bound variables and how often actions were called. Keys are queued first
// and Menu then works through them. It returns true when the run has ended and false when the keys
// ran out while it was still waiting, which some tests use to look at an open menu. Results are
// read from the globals Mn and graf::G, so they must be checked before the next run changes them.
std::vector<std::string> Screen(const Rig& rig) {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) rows.push_back(rig.TextRow(r));
  return rows;
}

// One scripted run and the code it must end with. An empty code stands for a run that ended
// without a choice. A key is given as a letter, by name, or with a leading @ for an extended code.
struct Choice {
  const char* name;
  std::initializer_list<std::string_view> keys;
  const char* code;
};

// ValuesIn copies each Choice, but a copied initializer_list still points to the original
// elements, so this table needs static storage. The expected codes follow the item order: "f", Up
// wraps to the last item, Down wraps back to the first, and two more Downs reach H, giving FH.
// Moving onto a command chooses it at once only while a pull-down is open; on the bar alone it
// still takes Enter.
const Choice choices[] = {
    {"LowerCaseLettersOpenAndChoose", {"f", "h"}, "FH"},
    {"UpperCaseLettersOpenAndChoose", {"F", "H"}, "FH"},
    {"LettersOfAnotherPullDown", {"r", "k"}, "RK"},
    {"CommandOnTheBar", {"+"}, "+"},
    {"OtherCommandOnTheBar", {"-"}, "-"},
    {"ReturnOpensTheFirstItem", {"Enter", "Enter"}, "PU"},
    {"UnknownLettersDoNothing", {"x", "Z", "f", "q", "Q", "g"}, "FG"},
    {"ExtendedCodeOfALetterIsNoLetter", {"@F", "r", "t"}, "RT"},
    {"RightAndDownOnTheBarMoveRight", {"Right", "Down", "Enter", "t"}, "RT"},
    {"LeftOnTheFirstBarItemWrapsToTheLast", {"Left", "Enter"}, "-"},
    {"UpOnTheBarMovesLeft", {"Up", "Up", "Enter"}, "+"},
    {"RightOnTheLastBarItemWrapsToTheFirst", {"Left", "Right", "Enter", "u"}, "PU"},
    {"UpOnTheFirstPullDownItemWrapsToTheLast", {"f", "Up", "Enter"}, "FA"},
    {"DownOnTheLastPullDownItemWrapsToTheFirst", {"f", "Up", "Down", "Down", "Down", "Enter"}, "FH"},
    {"RightOpensTheNextPullDown", {"f", "Right", "k"}, "RK"},
    {"LeftOpensThePreviousPullDown", {"f", "Left", "u"}, "PU"},
    {"RightOntoACommandEndsTheRun", {"t", "Right"}, "+"},
    {"LeftFromTheFirstPullDownOntoACommand", {"p", "Left"}, "-"},
    {"RightThenCursorKeysInTheNewPullDown", {"f", "Right", "Down", "Down", "Enter"}, "RP"},
    {"EscapeOnTheBar", {"Esc"}, ""},
    {"EscapeClosesThePullDownOnly", {"f", "Esc", "Esc"}, ""},
    {"EscapeThenAnotherPullDown", {"f", "Esc", "r", "p"}, "RP"},
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class MenuChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(MenuChoice, EndsWithTheChosenCodeAndPutsTheScreenBack) {
  Started<> x;
  Press(x.rig, GetParam().keys);
  // Taken after the keys are queued but before Menu draws anything, so it is the picture that the
  // run must restore.
  const auto before = Screen(x.rig);
  ASSERT_TRUE(Menu());
  EXPECT_EQ(Mn.ChosenCode, std::string_view(GetParam().code));
  // Keys left over would mean that the run ended earlier than the case intends, even if the code
  // happened to match.
  EXPECT_TRUE(x.rig.m.keys.empty());
  // Every level's window is gone and what it covered is back.
  EXPECT_TRUE(graf::G.OpenList.IsNil());
  EXPECT_EQ(Screen(x.rig), before);
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuChoice, ::testing::ValuesIn(choices), testsupport::CaseName{});

TEST(MenuRun, EscapeOnTheBarLeavesLastKey27AndTheRunCanBeRepeated) {
  Started<> x;
  ASSERT_TRUE(x.Run({"f", "h"}));
  EXPECT_EQ(Mn.ChosenCode, std::string_view("FH"));
  ASSERT_TRUE(x.Run({"Esc"}));
  // The run before left FH here, so the empty code shows that a cancelled run does not keep an old
  // choice.
  EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
  EXPECT_EQ(graf::G.LastKey, 27);
  ASSERT_TRUE(x.Run({"r", "t"}));
  EXPECT_EQ(Mn.ChosenCode, std::string_view("RT"));
}

// ---- Inputs below pull-down items.

TEST(MenuRun, AnInputLeavesItsPullDownOpen) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> keys;
    const char* fontName;
  };
  // ^Y empties the field before typing. Without it the typed characters replace the old ones from
  // the left: xy over normal gives xyrmal.
  const Case cases[] = {
      {"ReturnStores", {"f", "n", "^Y", "abc", "Enter", "h"}, "abc"},
      {"EscapeKeeps", {"f", "n", "^Y", "abc", "Esc", "h"}, "normal"},
      {"TabKeeps", {"f", "n", "^Y", "abc", "Tab", "h"}, "normal"},
      {"TypingOverwritesFromTheStart", {"f", "n", "xy", "Enter", "h"}, "xyrmal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Started<> x;
    ASSERT_TRUE(x.Run(c.keys));
    // The pull-down was still open: h chose "Hent font" in it.
    EXPECT_EQ(Mn.ChosenCode, std::string_view("FH"));
    EXPECT_EQ(x.t.fontName, std::string_view(c.fontName));
    EXPECT_EQ(x.t.sampleText, std::string_view("Hej"));  // only the bound text changes
  }
}

TEST(MenuRun, AfterAnInputItsItemStaysHighlightedInThePullDown) {
  Started<> x(machine::Config{.vpcQueue = true});
  EXPECT_FALSE(x.Run({"f", "n", "^Y", "abc", "Enter"}));  // waiting in the pull-down
  EXPECT_EQ(x.t.fontName, std::string_view("abc"));
  // The "Filer  " pull-down (columns 8..28, rows 2..8) with "fontNavn" inverted.
  EXPECT_EQ(menutest::Cells(x.rig, 9, 4, 8), "fontNavn");
  // The eight letters of "fontNavn" fill columns 9 to 16. Attribute 0x07 is the inverse of the
  // menu's 0x70, and column 17 must already be back to 0x70.
  for (int c = 9; c < 17; ++c) EXPECT_EQ(menutest::PcAttr(x.rig, c, 4), 0x07) << c;
  EXPECT_EQ(menutest::PcAttr(x.rig, 17, 4), 0x70);
  EXPECT_EQ(menutest::Cells(x.rig, 9, 3, 7), "ny Font");
  EXPECT_EQ(menutest::PcAttr(x.rig, 9, 3), 0x70);
  // No input window (columns 11..73, rows 5..7) is left over the pull-down.
  EXPECT_EQ(menutest::Cells(x.rig, 8, 5, 21), "\xBAHent font          \xBA");
  EXPECT_EQ(menutest::Cells(x.rig, 8, 6, 21), "\xBAGem font           \xBA");
  // Column 73 is where the input window had its right edge, far outside the pull-down, so a blank
  // here shows that the frame was removed.
  EXPECT_EQ(menutest::Cells(x.rig, 73, 5, 1), " ");
  EXPECT_EQ(menutest::Cells(x.rig, 73, 7, 1), " ");
}

TEST(MenuRun, TheTypedCharacterInputStoresOnlyWhatItsVariableHolds) {
  Started<> x;
  // The first t opens the pull-down and the second opens the input in it.
  ASSERT_TRUE(x.Run({"t", "t", "^Y", "xy", "Enter"}));
  EXPECT_EQ(x.t.typedChar, std::string_view("x"));
  // The action ended the run: an empty code, as Escape on the bar gives.
  EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
  EXPECT_EQ(menutest::Actions.typedChar, 1);
  EXPECT_EQ(menutest::Actions.keyAtTypedChar, 13);
  EXPECT_EQ(graf::G.LastKey, 13);
}

TEST(MenuRun, AnActionThatDoesNotEndTheRunLeavesThePullDownOpen) {
  Started<> x;
  // Escape leaves only the input, and the run goes on, so the a is taken by the same pull-down.
  // $41 is hexadecimal for 65, the code of the letter A, which is why the character variable ends
  // as A too.
  ASSERT_TRUE(x.Run({"t", "t", "q", "Esc", "a", "^Y", "$41", "Enter"}));
  EXPECT_EQ(menutest::Actions.typedChar, 1);  // called after Escape too
  EXPECT_EQ(menutest::Actions.keyAtTypedChar, 27);
  EXPECT_EQ(x.t.typedChar, std::string_view("A"));
  EXPECT_EQ(menutest::Actions.typedCode, 1);
  EXPECT_EQ(x.t.typedCode, 65);
  EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
}

TEST(MenuRun, TheCodeInputTakesFourDigitsAndStaysOnAFailedNumber) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> keys;
    int16_t value;
    int16_t error;
    int actions;
  };
  // The expected error is the position at which the number fails, counted from 1: 3 for the a in
  // 12a, and 1 for an empty field. In FailedThenEscape the first Escape leaves the field, the
  // second closes the pull-down and the third leaves the bar.
  const Case cases[] = {
      {"FourDigits", {"t", "a", "^Y", "1234", "Enter"}, 1234, 0, 1},
      {"FifthDigitRefused", {"t", "a", "^Y", "12345", "Enter"}, 1234, 0, 1},
      {"Hexadecimal", {"t", "a", "^Y", "$41", "Enter"}, 65, 0, 1},
      // 12a gives 0 and the typed text is edited again: Down does not leave,
      // the Backspace removes the a, Return then stores 12.
      {"FailedThenMended", {"t", "a", "^Y", "12a", "Enter", "Down", "Backspace", "Enter"}, 12, 0, 1},
      {"FailedThenEscape", {"t", "a", "^Y", "12a", "Enter", "Esc", "Esc", "Esc"}, 0, 3, 1},
      // Tab leaves the failed field; the action takes it for no cancel.
      {"EmptyFails", {"t", "a", "^Y", "Enter", "Tab"}, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Started<> x;
    ASSERT_TRUE(x.Run(c.keys));
    EXPECT_EQ(x.t.typedCode, c.value);
    EXPECT_EQ(Mn.ConversionError, c.error);
    EXPECT_EQ(menutest::Actions.typedCode, c.actions);
    EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
    EXPECT_TRUE(x.rig.m.keys.empty());
  }
}

// ---- Actions.

int calls = 0;
// Actions are bound as plain functions without arguments, so they count through a global, which
// each test sets to 0 before its runs.
void Count() { ++calls; }
void CountAndEnd() {
  ++calls;
  Mn.MenuDone = true;
}

TEST(MenuRun, AnActionOnACommandIsNeverCalled) {
  Started<> x;
  // One binding is on a command inside a pull-down, the other on a command on the bar; neither may
  // be called.
  menu::BindAction(Count, "FH");
  menu::BindAction(Count, "+");
  calls = 0;
  ASSERT_TRUE(x.Run({"f", "h"}));
  EXPECT_EQ(Mn.ChosenCode, std::string_view("FH"));
  ASSERT_TRUE(x.Run({"+"}));
  EXPECT_EQ(Mn.ChosenCode, std::string_view("+"));
  EXPECT_EQ(calls, 0);
}

TEST(MenuRun, AnActionOnAPullDownRunsWhenItEndsButNotAfterEscape) {
  Started<> x;
  menu::BindAction(Count, "R");
  calls = 0;
  // The first Escape closes the pull-down and the second ends the run from the bar.
  ASSERT_TRUE(x.Run({"r", "Esc", "Esc"}));
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(x.Run({"r", "t"}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Mn.ChosenCode, std::string_view("RT"));
  // The pointer is still set after the run, although the action has already been called.
  EXPECT_EQ(Mn.PendingAction, &Count);
}

TEST(MenuRun, AnActionSettingMenuDoneEndsTheRunWithAnEmptyCode) {
  Rig rig;
  rig.StartGraf();
  EditorTable t;
  t.Define(false);
  menu::BindAction(CountAndEnd, "FN");
  calls = 0;
  // One Escape is enough here: it leaves the input, and the action then ends the run with the
  // pull-down still open.
  Press(rig, {"f", "n", "Esc"});
  ASSERT_TRUE(Menu());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
  EXPECT_TRUE(graf::G.OpenList.IsNil());
}

// ---- Titles and limits.

TEST(MenuRun, TheTitleIsShownOnlyOnTheBar) {
  Rig rig(machine::Config{.vpcQueue = true});
  rig.StartGraf();
  EditorTable t;
  t.title = "Titel";
  t.Define();
  // With no further key the run stops with the pull-down open, so both top edges can be checked.
  Press(rig, {"f"});
  EXPECT_FALSE(Menu());
  // The bar's top edge, 80 columns: the title from position 39.
  EXPECT_EQ(menutest::Cells(rig, 38, 0, 5), "Titel");
  EXPECT_EQ(menutest::Cells(rig, 0, 0, 1), "\xC9");
  // The pull-down's top edge lies on the bar's bottom row without a title.
  EXPECT_EQ(menutest::Cells(rig, 8, 2, 21), "\xC9" + std::string(19, '\xCD') + "\xBB");
  EXPECT_EQ(rig.TextRow(0).find("Titel"), 38u);
  for (int r = 1; r < 25; ++r) EXPECT_EQ(rig.TextRow(r).find("Titel"), std::string::npos) << r;
}

TEST(MenuRun, ACommandOnTheEighthLevelIsChosen) {
  Rig rig;
  rig.StartGraf();
  Chain c;
  c.Define(8);
  // Each letter goes one level deeper, and the eighth reaches the command.
  Press(rig, {"aaaaaaaa"});
  ASSERT_TRUE(Menu());
  EXPECT_EQ(Mn.ChosenCode, std::string_view("AAAAAAAA"));
  EXPECT_TRUE(graf::G.OpenList.IsNil());
}

TEST(MenuRun, ALevelBelowTheEighthIsNotEntered) {
  Rig rig;
  rig.StartGraf();
  Chain c;
  c.Define(9);  // the pull-down at 8 letters holds a ninth-level item
  // The first eight letters open the pull-downs; the ninth letter, Enter and the last a all aim at
  // the ninth-level item and must change nothing.
  Press(rig, {"aaaaaaaaa", "Enter", "a"});
  EXPECT_FALSE(Menu());  // still waiting in the eighth pull-down
  EXPECT_EQ(Mn.MenuDepth, 8);
  EXPECT_FALSE(Mn.MenuDone);
  EXPECT_EQ(Mn.Run.chosenDepth, 0);
  for (int d = 1; d <= 8; ++d) EXPECT_EQ(Mn.Run.path[static_cast<std::size_t>(d)], 'A');
}

TEST(MenuRun, ALevelBelowTheEighthIsNotEnteredAndEscapeLeavesEveryLevel) {
  Rig rig;
  rig.StartGraf();
  Chain c;
  c.Define(9);
  Press(rig, {"aaaaaaaaa"});
  // One Escape for each of the eight open pull-downs and one for the bar.
  for (int i = 0; i < 9; ++i) Press(rig, {"Esc"});
  ASSERT_TRUE(Menu());
  EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
  EXPECT_TRUE(graf::G.OpenList.IsNil());
}

}  // namespace

namespace {

TEST(MenuRun, AMenuWithoutItemsWaitsForEscape) {
  for (int16_t size : {0, -3}) {
    SCOPED_TRACE(size);
    Rig rig;
    rig.StartGraf();
    // The array does hold an item with the letter A, but the size passed on says there is none, so
    // the a typed below must not find it.
    std::array<menu::ResourceItem, 1> items = {{{'A', "Aaa"}}};
    menu::ResourceRoot* root = nullptr;
    menu::InitResources(root, 2, 3, "");
    menu::DefineMenu(size, items.data(), "", menu::KindPullDown);
    Press(rig, {"Enter", "a", "Down", "Up", "Esc"});
    ASSERT_TRUE(Menu());
    // Enter, a, Down and Up are taken without effect, and only the Escape ends the run.
    EXPECT_TRUE(rig.m.keys.empty());
    EXPECT_EQ(Mn.ChosenCode, std::string_view(""));
    EXPECT_EQ(items[0].Letter, 'A');
  }
}

}  // namespace
