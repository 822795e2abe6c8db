/*
 * Checks what a program using graf leaves behind when it ends through GrafError, through a
 * run-time error or normally. Those tests pass Run a body that calls SetUpDisplay and then brings
 * about the ending; the result tells whether the program ended and with which status, and the text
 * rows, cursor shape and G are read afterwards, since they outlast the run. The last test calls
 * the unit starts itself and checks how the exit handlers are linked.
 */
#include <gtest/gtest.h>

#include <string>

#include "graf/display.h"
#include "graf/error.h"
#include "graf/init.h"
#include "graf/primitives.h"
#include "graf/state.h"
#include "machine/runtime.h"
#include "screen/console.h"
#include "tests/graf_core/core.h"
#include "tests/support/casename.h"

namespace {

using graf::G;
using grafcore::Trimmed;
using testsupport::Rig;

// The first line of every GrafError report, whatever the number; the tests compare it after
// trimming the row.
const std::string Heading = "Fejl ved anvendelsen af KAV-graf :";

// One error number and the text due on the line below the heading. The cases 0, 10, 12 and 255 lie
// outside the numbers 1 to 9 that have a message, and must still end the program in the normal
// way.
struct ErrorCase {
  const char* name;
  uint8_t n;
  std::string message;  // empty: the heading alone
};

// clang-format off
const ErrorCase errorCases[] = {
    {"SystemFont",  1, "KAV-graf: Systemfonten findes ikke i aktive bibliotek"},
    {"Resources",   2, "KAV-menu: Ikke plads til flere ressourcer i interne lager"},
    {"NoWindow",    3, "KAV-graf: Vindue er ikke defineret"},
    {"GraphicsOnly",4, "KAV-graf: Procedure kan kun anvendes i grafiktilstand"},
    {"NoLetter",    5, "KAV-menu: Valgtegn er ikke defineret"},
    {"NoFont",      6, "KAV-font: Fonten findes ikke i aktive bibliotek"},
    {"Coordinates", 7, "KAV-graf: Vindueskoordinater er uden af justering"},
    {"Memory",      8, "KAV-graf: Lageret er opbrugt - brug \"standalone\" kompiler"},
    {"NoResources", 9, "KAV-menu: Ressourcerne er ikke defineret"},
    {"Zero",        0, ""},
    {"Ten",        10, ""},
    {"Twelve",     12, ""},
    {"Last",      255, ""},
};
// clang-format on

class Error : public ::testing::TestWithParam<ErrorCase> {};

// From graphics mode: the text screen comes back cleared, the heading and the
// message stand on its first two lines, and the program ends with code 0.
TEST_P(Error, InGraphicsModeClearsAndWritesHeadingAndMessage) {
  const ErrorCase& t = GetParam();
  Rig rig({}, false);
  auto r = rig.Run([&] {
    graf::SetUpDisplay();
    // Puts text where the heading will go, so a missing clear would push the heading down a row
    // and fail the check of row 0.
    machine::WriteLn(machine::Output(), "earlier output");
    graf::EnterGraphics();
    // Changes the cursor first, so that finding NormalCursor afterwards shows that GrafError set
    // it back.
    graf::SetCursorShape(graf::IdleCursor);
    graf::GrafError(t.n);
  });
  EXPECT_TRUE(r.ended);
  // An error reported by GrafError still ends with status 0, so only the text on the screen tells
  // it from a normal end.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(rig.m.textShown);
  EXPECT_EQ(G.TextMode, 1);
  EXPECT_EQ(rig.m.cursorShape, graf::NormalCursor);
  EXPECT_EQ(Trimmed(rig.TextRow(0)), Heading);
  EXPECT_EQ(Trimmed(rig.TextRow(1)), t.message);
  EXPECT_EQ(Trimmed(rig.TextRow(2)), "");
}

INSTANTIATE_TEST_SUITE_P(Errors, Error, ::testing::ValuesIn(errorCases), testsupport::CaseName{});

TEST(Errors, InTextModeWritesAtTheCursorWithoutClearing) {
  Rig rig({}, false);
  auto r = rig.Run([] {
    graf::SetUpDisplay();
    machine::WriteLn(machine::Output(), "first line");
    // TextMode is already 1 here, so there is no switch and no clear: the report starts in the row
    // below the earlier output.
    graf::GrafError(3);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Trimmed(rig.TextRow(0)), "first line");
  EXPECT_EQ(Trimmed(rig.TextRow(1)), Heading);
  EXPECT_EQ(Trimmed(rig.TextRow(2)), "KAV-graf: Vindue er ikke defineret");
}

// A run-time error in graphics mode: the text screen is shown as it stood,
// TextMode stays, and graf's line with the number follows what was there.
TEST(Errors, RunTimeErrorShowsTheTextScreenUnclearedWithItsNumber) {
  Rig rig({}, false);
  auto r = rig.Run([] {
    graf::SetUpDisplay();
    machine::WriteLn(machine::Output(), "before");
    graf::EnterGraphics();
    graf::PlotPixel(3, 3);
    graf::SetCursorShape(graf::IdleCursor);
    machine::RunError(200, "a test");
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(rig.m.textShown);
  // TextMode still says graphics although the text screen is shown. Going through EnterText would
  // set it to 1 and also clear the row "before" that is checked below.
  EXPECT_EQ(G.TextMode, 0);
  EXPECT_EQ(rig.m.cursorShape, graf::NormalCursor);
  EXPECT_EQ(Trimmed(rig.TextRow(0)), "before");
  // The hex escape ends at the r, which is not a hex digit; a letter from a to f in that place
  // would be read as part of the number.
  EXPECT_EQ(Trimmed(rig.TextRow(1)), "K\x9Brselsfejl ved KAV-graf (se s. 467):200");
  EXPECT_TRUE(rig.Pixel(3, 3)) << "the frame buffer is left alone";
}

TEST(Errors, NormalEndWritesNothingAndTheChainGoesOn) {
  Rig rig({}, false);
  // Copied before the run, so the comparison at the end shows that the colour table is back as it
  // was, which takes the whole chain of exit handlers and not graf's alone.
  const auto colours = rig.m.colourTable;
  auto r = rig.Run([] {
    graf::SetUpDisplay();
    graf::EnterGraphics();
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rig.m.transcript, "");
  EXPECT_TRUE(rig.m.textShown) << "the text screen is shown at the end";
  EXPECT_EQ(rig.m.colourTable, colours) << "the console driver's handler ran after graf's";
}

TEST(Errors, UnitStartResetsStateAndJoinsTheExitChain) {
  Rig rig({}, false);
  // There is no Run around these calls, so the rig is selected by hand before anything touches the
  // machine.
  rig.Select();
  screen::InitConsole();
  // Must be read before UnitStart puts graf's handler in its place; it is the value SavedExitProc
  // has to hold for the chain to go on.
  const machine::Handler console = machine::ExitProc();
  ASSERT_NE(console, nullptr);
  // Values that differ from the starting ones, so the checks below can only pass if UnitStart
  // writes all three fields.
  G.LinePattern = 0x1234;
  G.LastKey = 9;
  G.TextMode = 0;
  graf::UnitStart();
  EXPECT_EQ(G.LinePattern, 0);
  EXPECT_EQ(G.LastKey, 0);
  EXPECT_EQ(G.TextMode, 1);
  EXPECT_EQ(machine::ExitProc(), &graf::GrafExitHandler);
  EXPECT_EQ(G.SavedExitProc, console);
}

}  // namespace
