// graf initialisation: display, graphics buffer, system font, text lines,
// attributes, ScreenWindow and the line editor's HelpWindow.
#include "graf/init.h"

#include <cstring>

#include "graf/display.h"
#include "graf/error.h"
#include "graf/fontfile.h"
#include "graf/lineedit.h"
#include "graf/state.h"
#include "graf/windows.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "machine/services.h"

namespace graf {
namespace {

constexpr uint16_t HelpLineCount = 8;

// The help lines as the lines block of HelpWindow: 8 records of a length
// byte and up to 40 characters, for the whole run.
FarPtr BuildHelpLines() {
  FarPtr block = machine::StaticBlock(HelpLineCount * HelpLineRecord);
  for (uint16_t i = 0; i < HelpLineCount; ++i) {
    std::size_t n = std::strlen(HelpLineTexts[i]);
    if (n > HelpLineRecord - 1u) n = HelpLineRecord - 1u;
    uint8_t* record = machine::Ptr(block + static_cast<uint16_t>(i * HelpLineRecord));
    record[0] = static_cast<uint8_t>(n);
    std::memcpy(record + 1, HelpLineTexts[i], n);
  }
  return block;
}

}  // namespace

void InitGraf() {
  SetUpDisplay();
  // The buffer must fit as a whole: a largest block above 32 767 bytes but
  // below the buffer's size is exhausted memory too, not a heap overflow.
  if (machine::MaxAvail() <= 32767 || machine::MaxAvail() < GraphicsBufferSize) GrafError(GrafErrorCode::OutOfMemory);
  G.GraphicsBuffer = machine::GetMem(GraphicsBufferSize);
  G.MaxCol = machine::LastTextColumn;
  G.MaxRow = machine::LastTextRow;
  LoadSystemFont();
  G.TextMode = 1;
  BuildTextLines();
  for (int16_t i = 0; i < 16; ++i) SetAttrEntry(i, 7, 0);

  DefineWindow(G.ScreenWindow, 0, G.MaxX, 0, G.MaxY);
  Rec(G.ScreenWindow).Link = machine::Nil;
  G.OpenList = machine::Nil;
  G.ClosedList = machine::Nil;

  if (G.HelpLines.IsNil()) G.HelpLines = BuildHelpLines();
  DefineLinesWindow(G.HelpWindow, static_cast<int16_t>(G.MaxCol - 42), static_cast<int16_t>(G.MaxCol - 2), 0, 7,
                    G.HelpLines);
  SetAttrEntry(2, 0, 6);
  SetWindowAttr(G.HelpWindow, 2);
  SetWindowColours(G.HelpWindow, 0, 255);

  G.CurrentWindow = machine::Nil;
  SelectWindow(G.ScreenWindow);
}

}  // namespace graf
