#include "editor/editglyph.h"

#include "editor/commands.h"

#include "editor/grid.h"
#include "editor/screen.h"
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
// the ordinary characters of the same codes act alike.
constexpr uint8_t Up = 72, Down = 80, Left = 75, Right = 77;
constexpr uint8_t UpLeft = 71, UpRight = 73, DownLeft = 79, DownRight = 81;
constexpr uint8_t Return = 13, Space = 32, Escape = 27, Plus = 43, Minus = 45;
constexpr uint8_t GoTo = 59, DeleteRow = 60, InsertRow = 61, DeleteColumn = 62, InsertColumn = 63;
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
  font::SelectFont(1);
  // A font whose only code is 0 could never be left: no key reads as 0.
  const bool onlyZero = E.EditFirst == 0 && E.EditLast == 0;
  int16_t code = E.CurrentCode;
  for (;;) {
    graf::ReadKeyCode();
    if (G.LastKey >= E.EditFirst && G.LastKey <= E.EditLast) {
      code = G.LastKey;
      break;
    }
    if (onlyZero && G.LastKey == Escape) break;
  }
  graf::CloseWindow(E.PromptWindow);
  E.CurrentCode = code;
  RedrawEditor();
  G.LastKey = Plus;
}

void Shift(void (*operation)(int16_t), int16_t at) {
  font::SelectFont(1);
  operation(at);
  PackGlyph(E.CurrentCode);
  RedrawEditor();
  G.LastKey = Plus;
}

}  // namespace

void EditGlyph() {
  RedrawEditor();
  font::SelectFont(3);
  do {
    MoveCellCursor(E.CursorX, E.CursorY, Cell(E.CursorX, E.CursorY), true);
    graf::ReadKeyCode();
    switch (G.LastKey) {
      case Up: Move(0, 1); break;
      case Down: Move(0, -1); break;
      case Left: Move(-1, 0); break;
      case Right: Move(1, 0); break;
      case UpLeft: Move(-1, 1); break;
      case UpRight: Move(1, 1); break;
      case DownLeft: Move(-1, -1); break;
      case DownRight: Move(1, -1); break;
      case Return:
      case Space: Toggle(); break;
      case GoTo: GoToCharacter(); break;
      case DeleteRow: Shift(&DeleteGridRow, E.CursorY); break;
      case InsertRow: Shift(&InsertGridRow, E.CursorY); break;
      case DeleteColumn: Shift(&DeleteGridColumn, E.CursorX); break;
      case InsertColumn: Shift(&InsertGridColumn, E.CursorX); break;
      case Plus: NextCode(); break;
      case Minus: PreviousCode(); break;
      default: break;
    }
    // The actions leave another window current or slot 1 selected.
    if (G.LastKey == Return || G.LastKey == Space || G.LastKey == Plus || G.LastKey == Minus) {
      graf::OpenWindow(E.GridWindow);
      font::SelectFont(3);
    }
  } while (G.LastKey != Escape);
  font::SelectFont(1);
}

}  // namespace editor
