// Editing keys, scrolling, the limit and the ending keys, in both display
// modes, through the machine's keyboard and screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graf/display.h"
#include "graf/init.h"
#include "graf/lineedit.h"
#include "graf/state.h"
#include "graf/windows.h"
#include "tests/lineedit/session.h"

namespace lineedit_test {
namespace {

using testsupport::Rig;
using Keys = std::vector<std::string>;

// Twenty-six letters are more than the window's ten columns, so moving through them has to scroll.
// Twelve Rights from column 0 take nine steps to column 9 and then scroll by three, leaving d to m
// in view with the cursor on m (index 12).
const std::string Letters = "abcdefghijklmnopqrstuvwxyz";

// n must not be negative, because the cast would turn it into a huge count.
Keys Times(int n, const std::string& key) { return Keys(static_cast<std::size_t>(n), key); }
// Takes a by value, so the append works on a copy and the caller's list stays as it was. The keys
// of b come after those of a, which is the order they are pressed in.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr bool Modes[] = {false, true};  // text, graphics

// One editing run: the starting state, the keys, and what must be left in the text, the flags and
// the window. The rows run in both display modes, so the expectations must not depend on the mode.
struct EditCase {
  const char* name;
  std::string text;
  // A window column that may lie out of range. The rows expect -3 to start at column 0, 15 to
  // start at column 9, and 7 on the two-letter text to start at column 2, just after its end.
  int16_t cursor;
  // The mode the editing starts in: false overwrites, true inserts. The Ins and ^V keys switch it
  // during the run.
  bool insert;
  Keys keys;  // Enter is pressed after them
  std::string wantText;
  // A column of the window, not an index into the text. After End twice on the 26 letters, 17 are
  // scrolled out on the left, so column 9 stands for index 26, just past the z.
  int16_t wantCursor;
  // Not the same as the text being different: Del at the end of the text leaves it alone and still
  // sets the flag.
  bool wantChanged;
  std::string wantShown;  // the 10 cells of the window afterwards
  // Rows that leave this out expect silence, so a stray bell fails them too.
  uint32_t wantBells = 0;
};

// The window is 10 columns wide (last column 9).
// clang-format off
const std::vector<EditCase> EditCases = {
    {"EndOnceGoesToTheLastColumn", Letters, 0, false, {"End"},
     Letters, 9, false, "abcdefghij"},
    {"EndTwiceShowsTheEndWithTheCursorAfterIt", Letters, 0, false, {"End", "End"},
     Letters, 9, false, "rstuvwxyz "},
    {"TypingAfterEndTwiceAppendsAndScrolls", Letters, 0, false, {"End", "End", "#"},
     Letters + "#", 9, true, "stuvwxyz# "},
    {"HomeOnceGoesToTheFirstVisibleColumn", Letters, 0, false, {"End", "End", "Home", "#"},
     "abcdefghijklmnopq#stuvwxyz", 1, true, "#stuvwxyz "},
    {"HomeTwiceGoesBackToTheTextStart", Letters, 0, false, {"End", "End", "Home", "Home", "#"},
     "#bcdefghijklmnopqrstuvwxyz", 1, true, "#bcdefghij"},
    {"RightAtTheLastColumnScrollsByOne", Letters, 0, false, Times(10, "Right"),
     Letters, 9, false, "bcdefghijk"},
    {"LeftAtTheFirstColumnScrollsBack", Letters, 0, false,
     Times(10, "Right") + Keys{"Home", "Left"}, Letters, 0, false, "abcdefghij"},
    {"LeftAtTheTextStartDoesNothing", "abc", 0, false, {"Left", "#"},
     "#bc", 1, true, "#bc       "},
    {"RightStopsJustAfterTheEnd", "ab", 0, false, Times(4, "Right") + Keys{"#"},
     "ab#", 3, true, "ab#       "},
    {"ACursorPastTheEndStartsAtTheEnd", "ab", 7, false, {"#"},
     "ab#", 3, true, "ab#       "},
    {"ANegativeCursorStartsAtTheFirstColumn", "abc", -3, false, {"#"},
     "#bc", 1, true, "#bc       "},
    {"ACursorRightOfTheWindowStartsAtItsLastColumn", Letters, 15, false, {"#"},
     "abcdefghi#klmnopqrstuvwxyz", 9, true, "bcdefghi#k"},
    {"OverwriteReplaces", "abc", 1, false, {"XY"},
     "aXY", 3, true, "aXY       "},
    {"InsertPushesTheRestRight", "abc", 1, true, {"XY"},
     "aXYbc", 3, true, "aXYbc     "},
    {"InsTogglesToInsert", "abc", 1, false, {"Ins", "X"},
     "aXbc", 2, true, "aXbc      "},
    {"CtrlVIsIns", "abc", 1, false, {"^V", "X"},
     "aXbc", 2, true, "aXbc      "},
    {"DelAtTheEndDeletesNothingButSetsChanged", "abc", 3, false, {"Del"},
     "abc", 3, true, "abc       "},
    {"DelInTheMiddle", "abcdef", 2, false, {"Del"},
     "abdef", 2, true, "abdef     "},
    {"DelAtTheFirstColumnOfALongTextKeepsTheLastColumnFilled", Letters, 0, false, {"Del"},
     Letters.substr(1), 0, true, "bcdefghijk"},
    {"CtrlYDeletesToTheEnd", "abcdef", 2, false, {"^Y"},
     "ab", 2, true, "ab        "},
    {"CtrlYAtTheFirstColumnOfAScrolledTextKeepsTheHiddenPart", Letters, 0, false,
     Times(12, "Right") + Keys{"Home", "^Y"}, "abc", 0, true, "          "},
    {"BackspaceDeletesLeftOfTheCursor", "abcd", 2, false, {"Backspace"},
     "acd", 1, true, "acd       "},
    {"TheExtendedKey127IsBackspace", "abcd", 2, false, {"Rubout"},
     "acd", 1, true, "acd       "},
    {"BackspaceAtColumnOneOfALongTextKeepsTheLastColumnFilled", Letters, 1, false, {"Backspace"},
     Letters.substr(1), 0, true, "bcdefghijk"},
    {"BackspaceInAScrolledText", Letters, 0, false, Times(12, "Right") + Keys{"Backspace"},
     "abcdefghijkmnopqrstuvwxyz", 8, true, "defghijkmn"},
    {"BackspaceAtTheTextStartRings", "abc", 0, false, {"Backspace"},
     "abc", 0, false, "abc       ", 1},
    {"BackspaceAtTheFirstVisibleColumnOfAScrolledTextRings", Letters, 0, false,
     Times(12, "Right") + Keys{"Home", "Backspace"}, Letters, 0, false, "defghijklm", 1},
    {"TheOrdinaryCharacter127IsTyped", "ab", 2, false, {"\x7F"},
     "ab\x7F", 3, true, "ab\x7F       "},
    {"DanishLettersAreTyped", "", 0, false, {"\x91\x9B\x86"},
     "\x91\x9B\x86", 3, true, "\x91\x9B\x86       "},
};
// clang-format on

TEST(LineEditor, EditingKeysInBothModes) {
  for (bool graphics : Modes) {
    for (const auto& c : EditCases) {
      SCOPED_TRACE(std::string(c.name) + (graphics ? " (graphics)" : " (text)"));
      // A new machine for each case, so no keys, screen contents or bells carry over from the one
      // before.
      Rig rig;
      // All keys are queued before the editing starts. The closing Enter is what lets the call
      // return.
      Press(rig, c.keys + Keys{"Enter"});
      auto out =
          Edit(rig, {.graphics = graphics, .text = c.text, .cursor = c.cursor, .insert = c.insert});
      // The results below mean something only if the editor came back. A failure here leaves the
      // whole test, so later cases are not run.
      ASSERT_TRUE(out.returned) << "status " << out.run.status;
      EXPECT_EQ(out.text, c.wantText);
      EXPECT_EQ(out.cursor, c.wantCursor);
      EXPECT_EQ(out.changed, c.wantChanged);
      EXPECT_EQ(out.bells, c.wantBells);
      // All ten cells are compared, blanks included, so a letter left standing after a deletion or
      // a scroll is noticed.
      EXPECT_EQ(Shown(rig, graphics, WinCol, WinRow, 10), c.wantShown);
      EXPECT_EQ(out.lastKey, 13);
      // An empty queue shows that the editing ended on the Enter and not on an earlier key.
      EXPECT_TRUE(rig.m.keys.empty());
    }
  }
}

// The cells right of the window stay as they were: nothing is drawn past its
// edge however far the text reaches.
TEST(LineEditor, NothingIsDrawnRightOfTheWindow) {
  for (bool graphics : Modes) {
    SCOPED_TRACE(graphics ? "graphics" : "text");
    Rig rig;
    std::string before;
    // The cells are read in the same step that presses the keys, so the picture is from before any
    // of them is handled.
    Script(rig, {[&] {
             before = Shown(rig, graphics, WinCol + 10, WinRow, 20);
             // The keys redraw the window in different ways: jumps to the tail and back, scrolling
             // by single columns, and an insertion that pushes the hidden rest right and makes the
             // text 28 characters long.
             Press(rig, Keys{"End", "End", "Home", "Home"} + Times(12, "Right") +
                            Keys{"Ins", "XY", "End", "End", "Enter"});
           }});
    auto out = Edit(rig, {.graphics = graphics, .text = Letters});
    ASSERT_TRUE(out.returned);
    EXPECT_EQ(Shown(rig, graphics, WinCol + 10, WinRow, 20), before);
  }
}

// The limit is a position counted from 0, so limit n leaves room for n + 1 characters, and -1 for
// none. Each refused character rings once: with limit 3, 1234567 fills positions 0 to 3 and the 5,
// 6 and 7 give three bells.
struct LimitCase {
  int16_t limit;
  std::string typed;
  std::string wantText;
  uint32_t wantBells;
};

TEST(LineEditor, TheLimitIsTheLastPositionThatTakesACharacter) {
  const std::vector<LimitCase> cases = {
      {1, "abc", "ab", 1}, {3, "12345", "1234", 1}, {3, "1234567", "1234", 3},
      {0, "ab", "a", 1},   {-1, "a", "", 1},
  };
  for (bool graphics : Modes) {
    for (const auto& c : cases) {
      SCOPED_TRACE("limit " + std::to_string(c.limit) + (graphics ? " (graphics)" : " (text)"));
      Rig rig;
      Press(rig, {c.typed, "Enter"});
      auto out = Edit(rig, {.graphics = graphics, .text = "", .limit = c.limit});
      ASSERT_TRUE(out.returned);
      EXPECT_EQ(out.text, c.wantText);
      EXPECT_EQ(out.bells, c.wantBells);
      // Refused characters do not count as a change: with limit -1 the text stays empty and the
      // flag stays false.
      EXPECT_EQ(out.changed, !c.wantText.empty());
      // The wanted text must not be longer than 10, or the unsigned subtraction for the padding
      // would wrap. The longest here has 4 characters.
      EXPECT_EQ(Shown(rig, graphics, WinCol, WinRow, 10),
                c.wantText + std::string(10 - c.wantText.size(), ' '));
    }
  }
}

TEST(LineEditor, TextsAreCutAtOneHundredCharactersWithoutABell) {
  std::string full;
  // The alphabet repeats in small letters and ends with v (99 % 26 = 21), so the typed capitals X
  // and Y cannot be mistaken for part of the filling.
  for (int i = 0; i < 100; ++i) full += static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    bool insert;
    Keys keys;
    std::string want;
  } cases[] = {
      {"InsertingDropsThe101stCharacter", true, {"X"}, "X" + full.substr(0, 99)},
      {"AppendingToAFullTextDoesNothing", false, {"End", "End", "Y"}, full},
  };
  for (bool graphics : Modes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (graphics ? " (graphics)" : " (text)"));
      Rig rig;
      Press(rig, c.keys + Keys{"Enter"});
      // Limit 100 lets position 100 through, one past the last of the 100 characters. What stops
      // the text growing is therefore its own length, not the limit, and no bell is due.
      auto out = Edit(rig, {.graphics = graphics, .text = full, .limit = 100, .insert = c.insert});
      ASSERT_TRUE(out.returned);
      EXPECT_EQ(out.text, c.want);
      EXPECT_EQ(out.bells, 0u);
      // Holds for both cases: the Y that finds no room leaves the text as it was but still sets
      // the flag.
      EXPECT_TRUE(out.changed);
    }
  }
}

struct EndingCase {
  const char* key;
  // Control keys that stand for a special key report that key's code: ^E gives 72 like Up, and ^C
  // gives 81 like PgDn.
  uint8_t lastKey;
};

// An ending key must leave text, cursor column and changed flag as they were, so a caller can act
// on lastKey without losing the state of the field.
TEST(LineEditor, TerminatorsAndUnhandledSpecialKeysEndTheEditing) {
  const EndingCase cases[] = {
      {"Up", 72}, {"Down", 80}, {"PgUp", 73}, {"PgDn", 81},  {"F2", 60},  {"^B", 2},
      {"^E", 72}, {"^C", 81},   {"Tab", 9},   {"Enter", 13}, {"Esc", 27},
  };
  for (bool graphics : Modes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.key) + (graphics ? " (graphics)" : " (text)"));
      Rig rig;
      Press(rig, {c.key, "z"});  // the z must stay in the keyboard
      auto out = Edit(rig, {.graphics = graphics, .text = "abc", .cursor = 1});
      ASSERT_TRUE(out.returned);
      EXPECT_EQ(out.lastKey, c.lastKey);
      // The same value is expected for all the keys, plain ones such as Tab and Enter included, so
      // the prefix alone does not tell a special key from an ordinary one.
      EXPECT_EQ(out.keyPrefix, 27);
      EXPECT_EQ(out.text, "abc");
      EXPECT_EQ(out.cursor, 1);
      EXPECT_FALSE(out.changed);
      EXPECT_EQ(out.shape, graf::IdleCursor);
      // Exactly one key is left, the z: the editor must not read beyond the key that ends it.
      EXPECT_EQ(rig.m.keys.size(), 1u);
      EXPECT_EQ(Shown(rig, graphics, WinCol, WinRow, 10), "abc       ");
    }
  }
}

TEST(LineEditor, ChangedIsNeverCleared) {
  Rig rig;
  // These keys only move the cursor, so a flag that is true afterwards can only be the one passed
  // in.
  Press(rig, {"Left", "Right", "Enter"});
  auto out = Edit(rig, {.text = "abc", .changed = true});
  ASSERT_TRUE(out.returned);
  EXPECT_TRUE(out.changed);
}

TEST(LineEditor, InsertModeIsTheCallersAndOutlivesACall) {
  for (bool graphics : Modes) {
    SCOPED_TRACE(graphics ? "graphics" : "text");
    Rig rig;
    // Two keys for each of the four calls: Ins and Tab, X and Enter, then the same with Y.
    Press(rig, {"Ins", "Tab", "X", "Enter", "Ins", "Tab", "Y", "Enter"});
    std::vector<std::string> texts;
    std::vector<bool> modes;
    // Runs the calls directly inside one machine run, because the insert flag has to pass from one
    // to the next.
    auto r = rig.Run([&] {
      StartWindow(graphics);
      graf::KeySet terminators;
      // Tab (9) ends the first and third calls, Enter (13) the second and fourth.
      terminators.set(9).set(13).set(27);
      // Declared outside the loop on purpose: inside it, each call would start in overwrite mode
      // and the test would lose its point. The text and cursor are made anew for each call
      // instead.
      bool changed = false, insert = false;
      // Four calls as four fields of one menu run: Ins in the first, typing
      // in the second, Ins again in the third, typing in the fourth.
      for (int call = 0; call < 4; ++call) {
        machine::Str text("abc");
        int16_t cursor = 0;
        graf::EditLine(text, terminators, cursor, 0, 0, 99, changed, insert);
        texts.push_back(text.str());
        modes.push_back(insert);
      }
    });
    ASSERT_TRUE(r.ended);
    // X is inserted before abc, but Y replaces the a, as the second Ins has switched back to
    // overwriting.
    EXPECT_EQ(texts, (std::vector<std::string>{"abc", "Xabc", "abc", "Ybc"}));
    EXPECT_EQ(modes, (std::vector<bool>{true, true, false, false}));
  }
}

// The text cursor follows the editing cursor in the window's cells with the
// normal shape while a key is awaited, and is hidden when the editing ends.
TEST(LineEditor, TextModeShowsTheConsoleCursorAtTheEditingCursor) {
  Rig rig;
  struct Seen {
    int col, row;
    uint16_t shape;
  };
  std::vector<Seen> seen;
  // Reads the machine's own cursor registers, so it sees what the screen would show at that wait
  // and not what the editor reports.
  auto look = [&] { seen.push_back({rig.m.cursorCol, rig.m.cursorRow, rig.m.cursorShape}); };
  // The second End scrolls: the column stays.
  LookBeforeEachKey(rig, look, {"Right", "End", "End", "Home", "Enter"});
  // Fifteen letters are enough to overflow the window. The second End scrolls six of them out,
  // leaving nine and the blank after them.
  auto out = Edit(rig, {.text = Letters.substr(0, 15)});
  ASSERT_TRUE(out.returned);
  // One look for each of the five keys. It must stop the test when the count is wrong, since the
  // loop below indexes the five columns by it.
  ASSERT_EQ(seen.size(), 5u);
  // Columns at each wait: the start, after Right, after End, after the second End, and after Home.
  const int cols[] = {0, 1, 9, 9, 0};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("wait " + std::to_string(i));
    EXPECT_EQ(seen[i].col, WinCol + cols[i]);
    EXPECT_EQ(seen[i].row, WinRow);
    EXPECT_EQ(seen[i].shape, graf::NormalCursor);
  }
  EXPECT_EQ(out.shape, graf::IdleCursor);
}

// In graphics mode the cursor is the character under it drawn in the window's
// background mode, and the key that follows puts the character back.
TEST(LineEditor, GraphicsBlockCursorIsDrawnAndRemoved) {
  struct Colours {
    const char* name;
    uint16_t mode, background;
    bool textInverse;  // the window draws its text inverse (as the menu's do)
  } colours[] = {{"plain window", 255, 0, false}, {"menu window", 0, 255, true}};
  // The text ab and two blanks. The third cell is where the cursor stands once it is past the end,
  // and the fourth should stay untouched.
  const std::string cells = "ab  ";
  for (const auto& c : colours) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // At each wait: for every one of the first four cells, whether it shows
    // its character plainly, as the cursor, or neither.
    std::vector<std::string> seen;
    // Gives one mark per cell: a dot for the character in the window's own drawing, C for the same
    // character with inverse swapped, and a question mark for anything else. A cursor that was not
    // removed thus shows up as a second C.
    auto look = [&] {
      std::string s;
      for (int j = 0; j < 4; ++j) {
        auto ch = static_cast<uint8_t>(cells[static_cast<std::size_t>(j)]);
        if (CellIs(rig, WinCol + j, WinRow, ch, c.textInverse))
          s += '.';
        else if (CellIs(rig, WinCol + j, WinRow, ch, !c.textInverse))
          s += 'C';
        else
          s += '?';
      }
      seen.push_back(s);
    };
    LookBeforeEachKey(rig, look, {"Right", "Right", "Enter"});
    auto out =
        Edit(rig, {.graphics = true, .text = "ab", .mode = c.mode, .background = c.background});
    ASSERT_TRUE(out.returned);
    // Past the end the cursor is a space so drawn.
    EXPECT_EQ(seen, (std::vector<std::string>{"C...", ".C..", "..C."}));
    // One more look after the return, to see that the closing Enter also took the cursor away.
    look();
    EXPECT_EQ(seen.back(), "....");
  }
}

// In graphics mode the console cursor is neither moved nor shown.
TEST(LineEditor, GraphicsModeLeavesTheConsoleCursorAlone) {
  Rig rig;
  uint8_t col = 0, row = 0;
  uint16_t shape = 0;
  Script(rig, {[&] {
           col = rig.m.cursorCol;
           row = rig.m.cursorRow;
           shape = rig.m.cursorShape;
           Press(rig, {"Right", "Right", "Enter"});
         }});
  // Taken after the window is opened and just before the editing, so that whatever opening it does
  // to the cursor is not blamed on the editor. This is why the test makes its own run.
  uint8_t colBefore = 0, rowBefore = 0;
  uint16_t shapeBefore = 0;
  auto r = rig.Run([&] {
    StartWindow(true);
    colBefore = rig.m.cursorCol;
    rowBefore = rig.m.cursorRow;
    shapeBefore = rig.m.cursorShape;
    EditToReturn("abc", 0);
  });
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(col, colBefore);
  EXPECT_EQ(row, rowBefore);
  EXPECT_EQ(shape, shapeBefore);
}

// The text starts where the caller says, inside the window.
TEST(LineEditor, TheTextStartsAtTheGivenColumnAndRow) {
  for (bool graphics : Modes) {
    SCOPED_TRACE(graphics ? "graphics" : "text");
    Rig rig;
    // With a text shorter than the window, End goes just after its last letter, so the exclamation
    // mark is appended.
    Press(rig, {"End", "!", "Enter"});
    std::string text;
    auto r = rig.Run([&] {
      StartWindow(graphics, 3);
      // Column 2 and row 1 count from the window's corner, so abc begins two cells in on the
      // second row, as the two checks of the screen below expect.
      text = EditToReturn("abc", 0, 2, 1);
    });
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(text, "abc!");
    EXPECT_EQ(Shown(rig, graphics, WinCol, WinRow + 1, 10), "  abc!    ");
    // The window's first row must stay blank, which catches an editor that ignores the given row.
    EXPECT_EQ(Shown(rig, graphics, WinCol, WinRow, 10), std::string(10, ' '));
  }
}

}  // namespace
}  // namespace lineedit_test
