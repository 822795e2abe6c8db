// F1 in the line editor: the key help window over the top of the screen
// until any key, in both display modes and on both screen sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graf/display.h"
#include "graf/init.h"
#include "graf/lineedit.h"
#include "graf/windows.h"
#include "tests/lineedit/session.h"

namespace lineedit_test {
namespace {

using testsupport::Rig;

// The help lines, code page 865.
const std::string HelpLines[8] = {
    "<HOME>  mark\x9Br til tekststart",
    "<END>   mark\x9Br til tekstslut",
    "<DEL>   slet tegn p\x86 mark\x9Brens plads",
    "<INS>   skift mellem overskriv og inds\x91t",
    "<^Y>    slet linie fra mark\x9Brens plads",
    "<\x11\xC4>    slet tegn til venstre FOR mark\x9Br",
    "<\x1B>     ryk mark\x9Br en plads til venstre",
    "<\x1A>     ryk mark\x9Br en plads til h\x9Bjre",
};

constexpr uint8_t TopLeft = 0xC9, TopRight = 0xBB, BottomLeft = 0xC8, BottomRight = 0xBC;
constexpr uint8_t Vertical = 0xBA, Horizontal = 0xCD;

struct Screen {
  const char* name;
  bool graphics;
  bool largeScreen;
  int lastCol;  // the screen's last column
};

const Screen Screens[] = {
    {"text", false, true, 79},
    {"text, small screen", false, false, 79},
    {"graphics", true, true, 89},
    {"graphics, small screen", true, false, 69},
};

// What the help shows in rows 0..9 from column 37 on, as the window's 43
// columns (37..79) would hold it, then cut where the window is cut.
std::vector<std::string> ExpectedHelp(const Screen& s) {
  std::vector<std::string> rows;
  rows.push_back(std::string(1, static_cast<char>(TopLeft)) +
                 std::string(41, static_cast<char>(Horizontal)) + static_cast<char>(TopRight));
  for (const auto& line : HelpLines) {
    std::string row = std::string(1, static_cast<char>(Vertical)) + line;
    row += std::string(42 - row.size(), ' ');
    rows.push_back(row + static_cast<char>(Vertical));
  }
  rows.push_back(std::string(1, static_cast<char>(BottomLeft)) +
                 std::string(41, static_cast<char>(Horizontal)) + static_cast<char>(BottomRight));
  if (s.graphics && !s.largeScreen) {
    // The window stops at the screen's last pixel column 559 (column 69): the
    // frame lines keep 33 cells, the interior 31, and column 69 of the
    // interior rows is blank; the right edge and corners are not drawn.
    for (std::size_t r = 0; r < rows.size(); ++r) {
      rows[r].resize(33);
      if (r >= 1 && r <= 8) rows[r][32] = ' ';
    }
  }
  return rows;
}

// Rows 0..9 from column 37 to the screen's last column as the screen shows
// them (the help is drawn inverse in graphics mode).
std::vector<std::string> HelpArea(const Rig& rig, const Screen& s) {
  std::vector<std::string> rows;
  const int n = std::min(s.lastCol, 79) - 37 + 1;
  for (int r = 0; r < 10; ++r) rows.push_back(Shown(rig, s.graphics, 37, r, n, s.graphics));
  return rows;
}

// The same area as raw contents, to see it come back unchanged.
std::vector<std::string> Snapshot(const Rig& rig, const Screen& s) {
  std::vector<std::string> rows;
  for (int r = 0; r < 10; ++r) {
    if (!s.graphics) {
      std::string row = rig.TextRow(r);
      for (int c = 0; c < 80; ++c) row += static_cast<char>(rig.TextAttr(c, r));
      rows.push_back(row);
      continue;
    }
    std::string row;
    for (int c = 0; c <= s.lastCol; ++c)
      for (uint8_t b : CellBytes(rig, c, r)) row += static_cast<char>(b);
    rows.push_back(row);
  }
  return rows;
}

TEST(LineEditorHelp, F1ShowsTheHelpLinesUntilAnyKey) {
  for (const auto& s : Screens) {
    SCOPED_TRACE(s.name);
    Rig rig(machine::Config{.largeScreen = s.largeScreen});
    std::vector<std::string> before, during, after;
    Script(rig, {
                    [&] {
                      before = Snapshot(rig, s);
                      Press(rig, {"F1"});
                    },
                    [&] {
                      during = HelpArea(rig, s);
                      Press(rig, {"x"});
                    },
                    [&] {
                      after = Snapshot(rig, s);
                      Press(rig, {"y", "Enter"});
                    },
                });
    auto out = Edit(rig, {.graphics = s.graphics, .text = "abc", .cursor = 3});
    ASSERT_TRUE(out.returned) << "status " << out.run.status;
    const auto want = ExpectedHelp(s);
    ASSERT_EQ(during.size(), want.size());
    for (std::size_t r = 0; r < want.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      EXPECT_EQ(during[r].substr(0, want[r].size()), want[r]);
    }
    // The key that closes the help neither edits nor ends the editing.
    EXPECT_EQ(after, before);
    EXPECT_EQ(out.text, "abcy");
    EXPECT_EQ(out.lastKey, 13);
    EXPECT_EQ(Shown(rig, s.graphics, WinCol, WinRow, 10), "abcy      ");
  }
}

// In graphics mode on the small screen nothing of the help lies right of the
// window's last column (69); there is no column 79 to hold its right edge.
TEST(LineEditorHelp, OnTheSmallGraphicsScreenTheRightEdgeIsNotDrawn) {
  Rig rig(machine::Config{.largeScreen = false});
  std::vector<std::string> during;
  Script(rig, {
                  [&] { Press(rig, {"F1"}); },
                  [&] {
                    for (int r = 0; r < 10; ++r) during.push_back(Shown(rig, true, 69, r, 1, true));
                    Press(rig, {"x", "Enter"});
                  },
              });
  auto out = Edit(rig, {.graphics = true, .text = ""});
  ASSERT_TRUE(out.returned);
  ASSERT_EQ(during.size(), 10u);
  // Column 69: the top and bottom lines' horizontal, the interior blank.
  EXPECT_EQ(during.front(), std::string(1, static_cast<char>(Horizontal)));
  EXPECT_EQ(during.back(), std::string(1, static_cast<char>(Horizontal)));
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(during[static_cast<std::size_t>(r)], " ") << "row " << r;
}

TEST(LineEditorHelp, AnyKeyClosesTheHelp) {
  const char* keys[] = {"x", "Enter", "Esc", "Tab", "Up", "F1", "Backspace", "Del", "^Y"};
  for (bool graphics : {false, true}) {
    for (const char* k : keys) {
      SCOPED_TRACE(std::string(k) + (graphics ? " (graphics)" : " (text)"));
      Rig rig;
      Press(rig, {"F1", k, "y", "Enter"});
      auto out = Edit(rig, {.graphics = graphics, .text = "abc", .cursor = 3});
      ASSERT_TRUE(out.returned);
      EXPECT_EQ(out.text, "abcy");
      EXPECT_EQ(out.cursor, 4);
      EXPECT_EQ(out.bells, 0u);
    }
  }
}

// Editing goes on in the edited window when the help covered it: the window
// comes back and the typing lands in it.
TEST(LineEditorHelp, EditingGoesOnInAWindowTheHelpCovered) {
  for (bool graphics : {false, true}) {
    SCOPED_TRACE(graphics ? "graphics" : "text");
    Rig rig;
    Press(rig, {"F1", "x", "Home", "Ins", "y", "Enter"});
    auto out = Edit(rig, {.graphics = graphics, .text = "abc", .cursor = 3, .left = 40});
    ASSERT_TRUE(out.returned);
    EXPECT_EQ(out.text, "yabc");
    EXPECT_EQ(Shown(rig, graphics, 40, WinRow, 10), "yabc      ");
  }
}

// Closing the help selects the topmost shown window; when the edited window
// is another one, editing still goes on in the edited window.
TEST(LineEditorHelp, EditingGoesOnInTheEditedWindowWhenAnotherIsOnTop) {
  for (bool graphics : {false, true}) {
    SCOPED_TRACE(graphics ? "graphics" : "text");
    Rig rig;
    Press(rig, {"F1", "x", "y", "Enter"});
    std::string otherBefore;
    std::string text;
    auto r = rig.Run([&] {
      graf::WindowRef edited = StartWindow(graphics), other;
      graf::DefineTextWindow(other, 0, 5, 20, 20);
      graf::OpenWindow(other);
      graf::SelectWindow(edited);
      otherBefore = Shown(rig, graphics, 0, 20, 6);
      text = EditToReturn("abc", 3);
    });
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(text, "abcy");
    EXPECT_EQ(Shown(rig, graphics, WinCol, WinRow, 10), "abcy      ");
    EXPECT_EQ(Shown(rig, graphics, 0, 20, 6), otherBefore);
  }
}

}  // namespace
}  // namespace lineedit_test
