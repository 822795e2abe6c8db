#include "editor/commands.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "editor/grid.h"
#include "editor/program.h"
#include "editor/layout.h"
#include "editor/state.h"
#include "font/fonttable.h"
#include "graf/fontheader.h"
#include "font/glyph.h"
#include "graf/keys.h"
#include "graf/primitives.h"
#include "graf/state.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "machine/word.h"
#include "menu/state.h"

namespace editor {
namespace {

using graf::G;

// The pixels of the current window's first character row (graphics mode),
// kept while a message stands there.
struct CellRow {
  std::array<uint8_t, 8 * 90> bytes{};  // 8 pixel rows of at most 90 cells
  int16_t x = 0, y = 0;                 // the row's left byte and top pixel row
  uint16_t cells = 0;
};

CellRow KeepCellRow() {
  const graf::WinState& v = G.Win;
  CellRow r;
  if (G.TextMode != 0 || v.MaxX < 7 || v.MaxY < 7) return r;
  r.x = v.X;
  r.y = machine::Wrap16(v.Y + v.MaxY);
  r.cells = static_cast<uint16_t>(std::min<int>((v.MaxX + 1) / 8, 90));
  for (int k = 0; k < 8; ++k)
    graf::ReadRow(r.x, machine::Wrap16(r.y - k), r.cells, r.bytes.data() + k * r.cells);
  return r;
}

void PutCellRowBack(const CellRow& r) {
  for (int k = 0; k < 8 && r.cells > 0; ++k)
    graf::WriteRow(r.x, machine::Wrap16(r.y - k), r.cells, r.bytes.data() + k * r.cells);
}

// A short message in PromptWindow until a key is pressed. The window keeps
// its picture between showings, and the glyph editor's prompt is written
// into it later: the message fills the window's row and leaves it as it
// found it.
void Tell(std::string_view message) {
  graf::RingBell();
  graf::OpenWindow(E.PromptWindow);
  machine::Str line = message;
  while (line.size() < static_cast<std::size_t>(std::max<int>(G.Win.MaxCol + 1, 0)) && !line.full())
    line.push_back(' ');
  const CellRow kept = KeepCellRow();
  graf::WriteText(0, 0, line);
  graf::ReadKeyCode();
  PutCellRowBack(kept);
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

void LoadEditedFont() {
  // The editor is reset to the font it had; the name that failed stays.
  if (!OpenEditedFont(true)) graf::RingBell();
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
