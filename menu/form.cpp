// The dialog form: all its elements drawn, then the focus moved from element
// to element until Escape, or Return on a text block.
#include <algorithm>

#include "graf/keys.h"
#include "graf/state.h"
#include "menu/levels.h"
#include "menu/run.h"
#include "menu/state.h"

namespace menu {
namespace {

using graf::KeyDown;
using graf::KeyEscape;
using graf::KeyReturn;
using graf::KeyUp;

// Fields and text blocks take the focus; an element without data, or one that
// holds a menu or a form, is passed over.
bool TakesFocus(const ResourceItem& e) {
  return e.Data != nullptr && e.Kind >= KindRealField && e.Kind <= KindTextBlock;
}

}  // namespace

void RunForm(graf::WindowRef& window, int16_t x, int16_t y, int16_t size, ResourceItem* elements) {
  RunState& run = Mn.Run;
  const int16_t n = std::max<int16_t>(size, 0);
  run.changed = false;
  // The first element (the form's label text) gives the window its size.
  const int16_t s1 = n > 0 ? elements[0].Size : 0;
  const int16_t h1 = n > 0 ? elements[0].Height : 0;
  OpenLevelWindow(window, x, CellAt(x + s1 + 2), y, CellAt(y + h1 + 2));
  for (int16_t i = 1; i <= n; ++i) {
    const ResourceItem& e = elements[i - 1];
    if (e.Data != nullptr) RunLevel(e.Column, e.Row, e.Size, e.Height, e.Kind, e.Data, true, e.Action);
  }

  const bool canFocus =
      std::any_of(elements + std::min<int16_t>(n, 1), elements + n, TakesFocus);
  if (!canFocus || Mn.MenuDepth >= MaxLevels) {
    // Nothing can be entered (or the path has no place for an element's
    // letter): the form ends as if Escape had been pressed.
    graf::G.LastKey = KeyEscape;
    graf::G.KeyPrefix = graf::SpecialPrefix;
  } else {
    int16_t i = 2;
    bool done = false;
    do {
      if (i > n) i = 2;
      if (i < 2) i = n;
      const ResourceItem& e = elements[i - 1];
      if (!TakesFocus(e)) {
        // Passed over in the direction of the last move, forward when the
        // last key gave none.
        i = static_cast<int16_t>(graf::G.LastKey == KeyUp ? i - 1 : i + 1);
        continue;
      }
      Mn.MenuDepth = static_cast<int16_t>(Mn.MenuDepth + 1);
      run.path[static_cast<std::size_t>(Mn.MenuDepth)] = e.Letter;
      run.chosenDepth = Mn.MenuDepth;
      RunLevel(CellAt(x + e.Column), CellAt(y + e.Row), e.Size, e.Height, e.Kind, e.Data, false,
               e.Action);
      // What was typed and not stored is replaced by the variable's value.
      if (run.changed) RunLevel(e.Column, e.Row, e.Size, e.Height, e.Kind, e.Data, true, e.Action);
      const uint8_t k = graf::G.LastKey;
      done = k == KeyEscape || (e.Kind == KindTextBlock && k == KeyReturn) || Mn.MenuDone;
      if (k == KeyDown || k == KeyReturn)
        i = static_cast<int16_t>(i + 1);
      else if (k == KeyUp)
        i = static_cast<int16_t>(i - 1);
    } while (!done);
  }
  Mn.MenuDone = true;
}

}  // namespace menu
