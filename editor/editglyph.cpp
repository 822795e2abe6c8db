#include "editor/editglyph.h"

#include "editor/commands.h"

#include "editor/grid.h"
#include "editor/layout.h"
#include "editor/state.h"
#include "font/fonttable.h"
#include "font/glyph.h"
#include "graf/keys.h"
#include "graf/state.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "machine/word.h"

namespace editor {
namespace {

using graf::G;

// clang-format off
// The editing keys by LastKey alone: the cursor keys, their control keys and
// the ordinary characters of the same codes act alike. The four keys of the
// corners move diagonally; F1 to F5 are the glyph commands.
using graf::KeyUp, graf::KeyDown, graf::KeyLeft, graf::KeyRight;
using graf::KeyReturn, graf::KeySpace, graf::KeyEscape, graf::KeyPlus, graf::KeyMinus;
constexpr uint8_t UpLeft = graf::KeyHome, UpRight = graf::KeyPgUp;
constexpr uint8_t DownLeft = graf::KeyEnd, DownRight = graf::KeyPgDn;
constexpr uint8_t GoTo = graf::KeyF1, DeleteRow = graf::KeyF2, InsertRow = graf::KeyF3;
constexpr uint8_t DeleteColumn = graf::KeyF4, InsertColumn = graf::KeyF5;
// clang-format on

// Moves the cursor by (dx, dy) when the whole move stays in the glyph.
void Move(int dx, int dy) {
  const int x = E.CursorX + dx, y = E.CursorY + dy;
  if (x < 1 || x > E.EditWidth || y < 1 || y > E.EditHeight) return;
  E.CursorX = static_cast<int16_t>(x);
  E.CursorY = static_cast<int16_t>(y);
}

void Toggle() {
  uint8_t& c = Cell(E.CursorX, E.CursorY);
  c = c == 0 ? 1 : 0;
  PackGlyph(E.CurrentCode);
  ShowPreview();
}

void GoToCharacter() {
  graf::OpenWindow(E.PromptWindow);
  graf::WriteText(0, 0, "Tryk en taste");
  font::SelectFont(EditedFontSlot);
  // A font whose only code is 0 could never be left: no key reads as 0.
  const bool onlyZero = E.EditFirst == 0 && E.EditLast == 0;
  int16_t code = E.CurrentCode;
  for (;;) {
    graf::ReadKeyCode();
    if (G.LastKey >= E.EditFirst && G.LastKey <= E.EditLast) {
      code = G.LastKey;
      break;
    }
    if (onlyZero && G.LastKey == KeyEscape) break;
  }
  graf::CloseWindow(E.PromptWindow);
  E.CurrentCode = code;
  RedrawEditor();
  G.LastKey = KeyPlus;
}

void Shift(void (*operation)(int16_t), int16_t at) {
  font::SelectFont(EditedFontSlot);
  operation(at);
  PackGlyph(E.CurrentCode);
  RedrawEditor();
  G.LastKey = KeyPlus;
}

}  // namespace

void EditGlyph() {
  RedrawEditor();
  font::SelectFont(CellFontSlot);
  do {
    MoveCellCursor(E.CursorX, E.CursorY, Cell(E.CursorX, E.CursorY), true);
    graf::ReadKeyCode();
    switch (G.LastKey) {
      case KeyUp: Move(0, 1); break;
      case KeyDown: Move(0, -1); break;
      case KeyLeft: Move(-1, 0); break;
      case KeyRight: Move(1, 0); break;
      case UpLeft: Move(-1, 1); break;
      case UpRight: Move(1, 1); break;
      case DownLeft: Move(-1, -1); break;
      case DownRight: Move(1, -1); break;
      case KeyReturn:
      case KeySpace: Toggle(); break;
      case GoTo: GoToCharacter(); break;
      case DeleteRow: Shift(&DeleteGridRow, E.CursorY); break;
      case InsertRow: Shift(&InsertGridRow, E.CursorY); break;
      case DeleteColumn: Shift(&DeleteGridColumn, E.CursorX); break;
      case InsertColumn: Shift(&InsertGridColumn, E.CursorX); break;
      case KeyPlus: NextCode(); break;
      case KeyMinus: PreviousCode(); break;
      default: break;
    }
    // The actions leave another window current or the edited font selected.
    if (G.LastKey == KeyReturn || G.LastKey == KeySpace || G.LastKey == KeyPlus || G.LastKey == KeyMinus) {
      graf::OpenWindow(E.GridWindow);
      font::SelectFont(CellFontSlot);
    }
  } while (G.LastKey != KeyEscape);
  font::SelectFont(EditedFontSlot);
}

}  // namespace editor
