#include "editor/commands.h"

#include <algorithm>
#include <string_view>

#include "editor/grid.h"
#include "editor/main.h"
#include "editor/screen.h"
#include "editor/state.h"
#include "font/fonttable.h"
#include "graf/fontheader.h"
#include "font/glyph.h"
#include "graf/keys.h"
#include "graf/state.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "menu/state.h"

namespace editor {
namespace {

using graf::G;

// A short message in PromptWindow until a key is pressed. The window keeps
// its last picture, so the message fills its one row.
void Tell(std::string_view message) {
  graf::RingBell();
  machine::Str line = message;
  while (line.size() < 14) line.push_back(' ');
  graf::OpenWindow(E.PromptWindow);
  graf::WriteText(0, 0, line);
  graf::ReadKeyCode();
  graf::CloseWindow(E.PromptWindow);
}

// clang-format off
constexpr std::string_view BadValues = "Ugyldige tal";    // the dialog's numbers do not make a font
constexpr std::string_view NoMemory  = "For lidt lager";  // the new font does not fit in memory
// clang-format on

}  // namespace

bool NewFontFromDialog() {
  font::SelectFont(EditedFontSlot);
  font::FontSlot& slot = font::F.FontTable[EditedFontSlot];
  // The values are tested before anything is released or cut to 8 bits.
  const int w = E.DialogWidth, h = E.DialogHeight, first = E.DialogFirst, last = E.DialogLast;
  const auto fitsByte = [](int v) { return v >= 0 && v <= 255; };
  if (!fitsByte(w) || !fitsByte(h) || !fitsByte(first) || !fitsByte(last)) {
    Tell(BadValues);
    return false;
  }
  const graf::FontHeader header =
      graf::MakeFontHeader(static_cast<uint8_t>(w), static_cast<uint8_t>(h), static_cast<uint8_t>(first),
                           static_cast<uint8_t>(last));
  if (font::CheckFont(header) != font::FontProblem::None) {
    Tell(BadValues);
    return false;
  }
  const uint16_t size = header.size;
  const bool fromHeap = machine::IsHeapBlock(slot.GlyphBlock);
  const uint32_t room = fromHeap ? machine::MaxAvailAfterFree(slot.GlyphBlock, slot.header.size)
                                 : machine::MaxAvail();
  if (size >= room) {
    Tell(NoMemory);
    return false;
  }

  E.FontName = E.DialogFontName;
  if (fromHeap) machine::FreeMem(slot.GlyphBlock, slot.header.size);
  slot.header = header;
  // Every glyph blank: the block comes cleared from the heap.
  slot.GlyphBlock = machine::GetMem(size);
  std::fill_n(machine::Ptr(slot.GlyphBlock), size - graf::FontHeaderSize, uint8_t{0});
  OpenEditedFont(false);
  return true;
}

void SaveEditedFont() {
  font::SaveFont(EditedFontSlot, E.FontName, E.SaveFailed);
  // A save that failed must not look like success.
  if (E.SaveFailed) graf::RingBell();
}

void CopyGlyph() { E.Clipboard = E.GlyphGrid; }

void PasteGlyph() {
  E.GlyphGrid = E.Clipboard;
  PackGlyph(E.CurrentCode);
  RedrawEditor();
}

void NextCode() {
  if (E.CurrentCode + 1 <= E.EditLast) {
    ++E.CurrentCode;
    RedrawEditor();
  }
}

void PreviousCode() {
  if (E.CurrentCode - 1 >= E.EditFirst) {
    --E.CurrentCode;
    RedrawEditor();
  }
}

void ShowSample() {
  font::SelectFont(EditedFontSlot);
  graf::OpenWindow(E.SampleWindow);
  font::DrawStringAt(8, 8, E.SampleText);
  do {
    graf::ReadKeyCode();
  } while (G.LastKey != graf::KeyReturn && G.LastKey != graf::KeyEscape);
  graf::CloseWindow(E.SampleWindow);
}

namespace {

void GoToTyped(int c) {
  font::SelectFont(EditedFontSlot);
  if (G.LastKey == graf::KeyEscape || c < E.EditFirst || c > E.EditLast) return;
  E.CurrentCode = static_cast<int16_t>(c);
  RedrawEditor();
  menu::Mn.MenuDone = true;
}

}  // namespace

void OnTypedChar() {
  // An empty text names no character.
  if (E.TypedChar.empty()) {
    font::SelectFont(EditedFontSlot);
    return;
  }
  GoToTyped(E.TypedChar[0]);
}

void OnTypedCode() { GoToTyped(E.TypedCode); }

}  // namespace editor
