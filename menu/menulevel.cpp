// The menu bar and pull-down levels: choosing an item by its letter or by the
// cursor keys, and running what hangs below it.
#include <algorithm>
#include <array>

#include "graf/keys.h"
#include "graf/state.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "menu/levels.h"
#include "menu/run.h"
#include "menu/state.h"

namespace menu {
namespace {

using graf::KeyDown;
using graf::KeyEscape;
using graf::KeyLeft;
using graf::KeyReturn;
using graf::KeyRight;
using graf::KeyUp;
constexpr uint8_t NoKey = graf::KeySpace;  // the pending key when none is pending

struct MenuView {
  bool bar;
  ResourceItem* items;
  int16_t count;
  std::array<int16_t, MaxBarItems + 1> columns;  // the bar's label columns, 1..count
};

void WriteLabel(const MenuView& v, int16_t i) {
  if (i < 1 || i > v.count) return;
  const Str label(v.items[i - 1].Label);
  if (v.bar)
    graf::WriteText(v.columns[static_cast<std::size_t>(i)], 0, label);
  else
    graf::WriteText(0, static_cast<int16_t>(i - 1), label);
}

// The previous item's label written normally, the current one's inverted:
// only the label's characters, not the rest of its row.
void ShowSelection(const MenuView& v, int16_t& previous, int16_t current) {
  WriteLabel(v, previous);
  ToggleHighlight();
  WriteLabel(v, current);
  ToggleHighlight();
  previous = current;
}

// The next key: a pending one that a closed pull-down handed back (then a
// pending Return that selects the item it moved to), or a key read. In a
// pull-down, Left and Right close it as Escape would and stay pending for the
// parent.
uint8_t NextKey(bool bar) {
  RunState& run = Mn.Run;
  if (run.pendingKey != NoKey) {
    const uint8_t k = run.pendingKey;
    run.pendingKey = k == KeyReturn ? NoKey : KeyReturn;
    return k;
  }
  graf::ReadKeyCode();
  uint8_t k = graf::G.LastKey;
  if (!bar && graf::G.KeyPrefix == graf::SpecialPrefix && (k == KeyLeft || k == KeyRight)) {
    run.pendingKey = k;
    k = KeyEscape;
  }
  return k;
}

}  // namespace

bool RunMenuLevel(graf::WindowRef& window, int16_t column, int16_t row, int16_t size,
                  uint8_t kind, ResourceItem* items) {
  RunState& run = Mn.Run;
  MenuView v{kind == KindMenuBar, items, std::max<int16_t>(size, 0), {}};
  if (v.bar) {
    // Definition refuses a longer bar; the column table has no more places.
    v.count = std::min(v.count, MaxBarItems);
    OpenLevelWindow(window, 0, graf::G.MaxCol, row, CellAt(row + 2));
    int16_t c = 0;
    for (int16_t i = 1; i <= v.count; ++i) {
      graf::WriteText(c, 0, Str(items[i - 1].Label));
      v.columns[static_cast<std::size_t>(i)] = c;
      c = CellAt(c + static_cast<int32_t>(items[i - 1].Label.size()) + 1);
    }
    run.columnTable = v.columns;
  } else {
    OpenLevelWindow(window, column, CellAt(column + 20), row, CellAt(row + v.count + 1));
    for (int16_t i = 1; i <= v.count; ++i) WriteLabel(v, i);
  }
  int16_t current = 1;
  int16_t previous = 1;
  run.pendingKey = NoKey;
  do {
    ShowSelection(v, previous, current);
    uint8_t k = NextKey(v.bar);
    bool selected = false;
    if (k >= 'a' && k <= '}') k = static_cast<uint8_t>(k - 32);
    if (graf::G.KeyPrefix != graf::SpecialPrefix && k >= ' ' && k <= ']') {
      for (int16_t i = 1; i <= v.count; ++i) {
        if (items[i - 1].Letter == k) {
          current = i;
          selected = true;
          break;
        }
      }
    } else {
      switch (k) {
        case KeyUp:
        case KeyLeft:
          current = static_cast<int16_t>(current - 1);
          if (current < 1) current = v.count;
          break;
        case KeyRight:
        case KeyDown:
          current = static_cast<int16_t>(current + 1);
          if (current > v.count) current = 1;
          break;
        case KeyReturn:
          selected = true;
          break;
        case KeyEscape:
          graf::ReleaseWindow(window);
          Mn.MenuDepth = static_cast<int16_t>(Mn.MenuDepth - 1);
          return false;
        default:
          break;
      }
    }
    // A level below the deepest the path can hold is not entered.
    if (!selected || current < 1 || current > v.count || Mn.MenuDepth >= MaxLevels) continue;
    ResourceItem& item = items[current - 1];
    ShowSelection(v, previous, current);
    Mn.MenuDepth = static_cast<int16_t>(Mn.MenuDepth + 1);
    run.path[static_cast<std::size_t>(Mn.MenuDepth)] = item.Letter;
    if (item.Data == nullptr) {
      Mn.MenuDone = true;
      run.chosenDepth = Mn.MenuDepth;
    } else if (item.Kind == KindForm) {
      RunLevel(item.Column, item.Row, item.Size, item.Height, item.Kind, item.Data, false,
               item.Action);
    } else if (v.bar) {
      RunLevel(CellAt(column + v.columns[static_cast<std::size_t>(current)]), CellAt(row + 2),
               item.Size, item.Height, item.Kind, item.Data, false, item.Action);
    } else {
      RunLevel(CellAt(column + 3), CellAt(row + current + 1), item.Size, item.Height, item.Kind,
               item.Data, false, item.Action);
    }
    // A bar nested below this one filled the shared table with its own.
    if (v.bar) run.columnTable = v.columns;
  } while (!Mn.MenuDone);
  return true;
}

}  // namespace menu
