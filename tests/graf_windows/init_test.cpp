// graf's initialisation: the state it leaves, the help window with its
// lines, and its two ways of stopping.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "graf/display.h"
#include "graf/init.h"
#include "graf/lineedit.h"
#include "graf/windows.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "tests/graf_windows/fixture.h"
#include "tests/support/casename.h"

namespace {


using graf::G;
using graf::Rec;
using gw::Screen;

// The help lines as the line editor shows them, code page 865.
const std::vector<std::string> helpLines = {
    "<HOME>  mark\x9Br til tekststart",
    "<END>   mark\x9Br til tekstslut",
    "<DEL>   slet tegn p\x86 mark\x9Brens plads",
    "<INS>   skift mellem overskriv og inds\x91t",
    "<^Y>    slet linie fra mark\x9Brens plads",
    std::string("<\x11\xC4>    slet tegn til venstre FOR mark\x9Br"),
    std::string("<\x1B>     ryk mark\x9Br en plads til venstre"),
    std::string("<\x1A>     ryk mark\x9Br en plads til h\x9Bjre"),
};

TEST(InitGraf, HelpLineTextsByteForByte) {
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(std::string(graf::HelpLineTexts[i]), helpLines[i]) << i;
  EXPECT_EQ(helpLines[5].size(), 40u);
  EXPECT_EQ(helpLines[6].size(), 39u);
  EXPECT_EQ(helpLines[7].size(), 37u);
}

class Init : public ::testing::TestWithParam<bool> {};  // the large screen or not

TEST_P(Init, LeavesTextModeWithScreenWindowCurrent) {
  Screen s(false, GetParam());
  EXPECT_EQ(G.TextMode, 1);
  EXPECT_EQ(G.MaxCol, 79);
  EXPECT_EQ(G.MaxRow, 24);
  EXPECT_TRUE(G.OpenList.IsNil());
  EXPECT_EQ(G.ClosedList, G.HelpWindow);
  EXPECT_TRUE(Rec(G.HelpWindow).Link.IsNil());
  EXPECT_FALSE(graf::InList(G.ClosedList, G.ScreenWindow));
  EXPECT_TRUE(Rec(G.ScreenWindow).Link.IsNil());
  EXPECT_EQ(G.CurrentWindow, G.ScreenWindow);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(G.AttrTable[i], i == 2 ? 0x60 : 0x07) << i;
  const graf::Rect8& b = Rec(G.ScreenWindow).Bounds;
  EXPECT_EQ(b.X, 0);
  EXPECT_EQ(b.Y, 0);
  EXPECT_EQ(b.MaxX, G.MaxX);
  EXPECT_EQ(b.MaxY, G.MaxY);
  EXPECT_EQ(b.MaxCol, G.MaxX / 8);
  EXPECT_EQ(b.MaxRow, G.MaxY / 8);
  EXPECT_EQ(G.Win.MaxX, G.MaxX);
  EXPECT_TRUE(machine::IsHeapBlock(G.GraphicsBuffer));
}

TEST_P(Init, TheHelpWindow) {
  Screen s(false, GetParam());
  const graf::WindowRec& h = Rec(G.HelpWindow);
  EXPECT_EQ(h.Bounds.Col, 37);
  EXPECT_EQ(h.Bounds.Row, 0);
  EXPECT_EQ(h.Bounds.MaxCol, 42);  // columns 37 .. 79
  EXPECT_EQ(h.Bounds.MaxRow, 9);   // rows 0 .. 9
  EXPECT_EQ(h.Options, graf::Opt(graf::OptLines) | graf::Opt(graf::OptDropImage));
  EXPECT_EQ(h.AttrIndex, 2);
  EXPECT_EQ(h.Mode, 0);
  EXPECT_EQ(h.Background, 255);
  EXPECT_TRUE(h.Title.empty());
  // The lines block: 8 records of 41 bytes.
  const uint8_t* p = machine::Ptr(h.Lines);
  for (size_t i = 0; i < 8; ++i) {
    const uint8_t* record = p + 41 * i;
    EXPECT_EQ(record[0], helpLines[i].size()) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 1), helpLines[i].size()), helpLines[i]) << i;
  }
}

TEST_P(Init, TheHelpWindowShownInTextMode) {
  Screen s(false, GetParam());
  graf::OpenWindow(G.HelpWindow);
  const std::string top = "\xC9" + std::string(41, '\xCD') + "\xBB";
  EXPECT_EQ(s.rig.TextRow(0).substr(37), top);
  for (size_t i = 0; i < 8; ++i) {
    std::string line = "\xBA" + helpLines[i] + std::string(41 - helpLines[i].size(), ' ') + "\xBA";
    EXPECT_EQ(s.rig.TextRow(static_cast<int>(i) + 1).substr(37), line) << i;
  }
  EXPECT_EQ(s.rig.TextRow(9).substr(37), "\xC8" + std::string(41, '\xCD') + "\xBC");
  // Black on brown: on the grey screen level 0 on a lighter level.
  const machine::Cell c = machine::TextCell(s.m(), 40, 3);
  EXPECT_EQ(c.fg, 0);
  EXPECT_NE(c.bg, 0);
  graf::CloseWindow(G.HelpWindow);
  EXPECT_TRUE(Rec(G.HelpWindow).Image.IsNil());
  EXPECT_EQ(gw::Trimmed(s.rig.TextRow(1)), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, Init, ::testing::Values(true, false),
                         [](const auto& i) { return std::string(i.param ? "Large" : "Small"); });

TEST(InitGraf, TheHelpWindowInGraphicsDrawsTheArrowGlyphs) {
  Screen s(true);
  graf::OpenWindow(G.HelpWindow);
  // Line 7 ("<", 27, ">") at interior row 6: screen row 7, columns 38 .. 40,
  // drawn clear on set (mode 0): each byte the glyph inverted.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(s.ByteAt(38 + i, s.Height() - 1 - 8 * 7 - k),
                static_cast<uint8_t>(~s.Glyph(static_cast<uint8_t>(helpLines[6][static_cast<size_t>(i)]), k)))
          << i << "," << k;
}

// ---- Stopping.

struct StopCase {
  const char* name;
  uint32_t heapSize;
  bool fonts;
  std::string_view message;
};
void PrintTo(const StopCase& t, std::ostream* os) { *os << t.name; }

// The heap counts in granules of 8 bytes: 32 767 bytes are 32 760 usable.
const StopCase stopCases[] = {
    {"HeapOf32767", 32767, true, gw::Msg8},
    {"Largest32760", 32760, true, gw::Msg8},
    // Larger than 32 767 but not room for the 32 782 bytes of the buffer:
    // exhausted memory too, not a heap overflow.
    {"Largest32776", 32776, true, gw::Msg8},
    // Room for the buffer but not for ScreenWindow's record.
    {"NoRoomForScreenWindow", 32784 + 96, true, gw::Msg8},
    {"NoSystemFont", machine::DefaultHeapSize, false, gw::Msg1},
};

class InitStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(InitStop, WithItsMessage) {
  const StopCase& t = GetParam();
  testsupport::Rig rig(gw::Cfg(true, t.heapSize), t.fonts);
  bool returned = false;
  auto r = rig.Run([&] {
    graf::InitGraf();
    returned = true;
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(returned);
  EXPECT_TRUE(rig.m.runError.empty()) << rig.m.runError;
  EXPECT_TRUE(gw::ShowsGrafError(rig, t.message));
  // Text mode throughout: written at the cursor, the screen not cleared.
  EXPECT_EQ(gw::Trimmed(rig.TextRow(0)), "Fejl ved anvendelsen af KAV-graf :");
  EXPECT_TRUE(G.ScreenWindow.IsNil());
  if (t.message == gw::Msg1) {
    EXPECT_TRUE(G.ClosedList.IsNil());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InitStop, ::testing::ValuesIn(stopCases), testsupport::CaseName{});

TEST(InitGraf, JustEnoughMemoryStarts) {
  // The buffer (32 784 in granules), two records and the free block that the
  // record test needs.
  const uint32_t heap = 32784 + 2 * sizeof(graf::WindowRec) + 8;
  testsupport::Rig rig(gw::Cfg(true, heap));
  bool returned = false;
  auto r = rig.Run([&] {
    graf::InitGraf();
    returned = true;
  });
  EXPECT_TRUE(returned);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
