// The in-place line editor: one line of text in the current window, with a
// cursor, insert and overwrite, deletion, horizontal scrolling and the key help.
#include "graf/lineedit.h"

#include <algorithm>

#include "graf/display.h"
#include "graf/keys.h"
#include "graf/state.h"
#include "graf/text.h"
#include "graf/windows.h"

namespace graf {

namespace {


// One call's editing state: the caller's text and cursor, where the text
// starts in the window, and how many characters are hidden left of it.
struct EditState {
  machine::Str& text;
  int16_t& cursor;
  int16_t column;
  int16_t row;
  int16_t scroll = 0;
};

int16_t Length(const EditState& s) { return static_cast<int16_t>(s.text.size()); }

// The last column of the window's interior.
int16_t LastColumn() { return G.Win.MaxCol; }

machine::Str TextFrom(const EditState& s, int16_t p, int16_t count) {
  if (count <= 0 || p < 0) return {};
  return s.text.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(count));
}

// The whole visible part again after a scroll. It is padded with spaces to
// the window's width: when the text's end comes into view, the last column
// would otherwise keep the character that stood there before.
void ShowScrolled(const EditState& s) {
  const int16_t width = static_cast<int16_t>(LastColumn() + 1);
  machine::Str shown = TextFrom(s, s.scroll, width);
  while (static_cast<int16_t>(shown.size()) < width && !shown.full()) shown.push_back(' ');
  WriteText(s.column, s.row, shown);
}

// The text from position p on, drawn from window column col after a
// deletion: two spaces after it blank the place of the character that went.
void ShowAfterDeletion(const EditState& s, int16_t p, int16_t col) {
  machine::Str shown = TextFrom(s, p, static_cast<int16_t>(LastColumn() + 1));
  shown.append("  ");
  WriteText(col, s.row, shown);
}

// Moves the cursor by delta columns; at the window's edges the text scrolls
// under a cursor that keeps its column. The cursor never goes more than one
// place past the text's end, nor left of the text's start.
void MoveEditCursor(EditState& s, int16_t delta) {
  const int16_t n = static_cast<int16_t>(s.cursor + delta);
  if (n + s.scroll > Length(s)) return;
  if (s.scroll == 0 && n < 0) return;
  if (n > LastColumn() || n < 0) {
    s.scroll = static_cast<int16_t>(s.scroll + delta);
    ShowScrolled(s);
    return;
  }
  s.cursor = n;
}

// The character under the cursor (a space at and past the end), written at
// the cursor's cell in the given drawing mode: the block cursor of graphics
// mode when the mode is the window's background.
void DrawCursorCell(const EditState& s, uint16_t mode) {
  const int16_t p = static_cast<int16_t>(s.scroll + s.cursor);
  machine::Str u;
  u.push_back(p >= 0 && p < Length(s) ? s.text[static_cast<std::size_t>(p)] : uint8_t{' '});
  const uint16_t kept = G.Win.Mode;
  G.Win.Mode = mode;
  WriteText(static_cast<int16_t>(s.column + s.cursor), s.row, u);
  G.Win.Mode = kept;
}

// F1: the key help on top of everything until any key. Closing the help
// selects the topmost shown window; the window being edited and its working
// state come back as they were, so editing goes on where it was.
void ShowHelp() {
  const WindowRef editWindow = G.CurrentWindow;
  const WinState editWin = G.Win;
  OpenWindow(G.HelpWindow);
  ReadKeyCode();
  CloseWindow(G.HelpWindow);
  G.CurrentWindow = editWindow;
  G.Win = editWin;
}

// An ordinary character typed at the cursor.
void TypeChar(EditState& s, int16_t limit, bool& changed, bool insertMode) {
  if (s.scroll + s.cursor > limit) {
    RingBell();
    return;
  }
  changed = true;
  const int16_t p = static_cast<int16_t>(s.scroll + s.cursor);
  const uint8_t c = G.LastKey;
  if (p >= Length(s)) {
    s.text.push_back(c);  // a full text does not change
  } else if (insertMode) {
    s.text.insert(static_cast<std::size_t>(p), c);  // the 101st character falls off
  } else {
    s.text[static_cast<std::size_t>(p)] = c;
  }
  WriteText(static_cast<int16_t>(s.column + s.cursor), s.row,
            TextFrom(s, p, static_cast<int16_t>(LastColumn() + 1)));
  MoveEditCursor(s, 1);
}

}  // namespace

void EditLine(machine::Str& text, const KeySet& terminators, int16_t& cursor, int16_t column,
              int16_t row, int16_t limit, bool& changed, bool& insertMode) {
  EditState s{text, cursor, column, row};
  WriteText(column, row, text);
  const uint16_t mode = G.Win.Mode;
  if (cursor > Length(s)) cursor = Length(s);
  // A cursor left of the text or right of the window has no cell to stand
  // on: it starts at the nearest column that has one.
  if (cursor > LastColumn()) cursor = LastColumn();
  if (cursor < 0) cursor = 0;

  for (;;) {
    const bool graphics = G.TextMode == 0;
    if (graphics) {
      DrawCursorCell(s, G.Win.Background);
    } else {
      GotoWindowXY(static_cast<int16_t>(column + cursor), row);
      SetCursorShape(NormalCursor);
    }
    ReadKeyCode();
    if (graphics) DrawCursorCell(s, mode);

    if (terminators.test(G.LastKey)) break;

    if (G.KeyPrefix == 0) {
      TypeChar(s, limit, changed, insertMode);
      continue;
    }

    const int16_t w = LastColumn();
    switch (G.LastKey) {
      case KeyF1:
        ShowHelp();
        continue;
      case KeyLeft:
        MoveEditCursor(s, -1);
        continue;
      case KeyRight:
        MoveEditCursor(s, 1);
        continue;
      case KeyHome:
        if (cursor == 0)
          MoveEditCursor(s, static_cast<int16_t>(-s.scroll));
        else
          cursor = 0;
        continue;
      case KeyEnd:
        if (cursor == w) MoveEditCursor(s, static_cast<int16_t>(Length(s) - s.scroll - w));
        if (w + s.scroll >= Length(s))
          cursor = static_cast<int16_t>(Length(s) - s.scroll);
        else
          cursor = w;
        continue;
      case KeyDel: {
        const int16_t p = static_cast<int16_t>(s.scroll + cursor);
        if (p <= Length(s) && cursor >= 0) {
          text.erase(static_cast<std::size_t>(p));  // nothing at the end
          ShowAfterDeletion(s, p, static_cast<int16_t>(column + cursor));
          changed = true;
        }
        continue;
      }
      case KeyIns:
        insertMode = !insertMode;
        continue;
      case KeyCtrlY:
        text.truncate(static_cast<std::size_t>(s.scroll + cursor));
        WriteText(static_cast<int16_t>(column + cursor), row,
                  RepeatChar(static_cast<int16_t>(std::clamp<int>(w + 1, 0, 100)), ' '));
        changed = true;
        continue;
      case KeyBackspace:
      case KeyRubout:
        if (cursor > 0) {
          const int16_t p = static_cast<int16_t>(s.scroll + cursor - 1);
          text.erase(static_cast<std::size_t>(p));
          ShowAfterDeletion(s, p, static_cast<int16_t>(column + cursor - 1));
          MoveEditCursor(s, -1);
          changed = true;
        } else {
          RingBell();
        }
        continue;
      default:
        break;
    }
    break;  // a special key the editor does not handle ends the editing
  }
  SetCursorShape(IdleCursor);
}

}  // namespace graf
