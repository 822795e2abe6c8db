// The menu run: RunMenu, and the frame that every level of the run shares
// (its window, its end, the action called after it).
#include "menu/run.h"

#include <utility>

#include "graf/error.h"
#include "graf/state.h"
#include "graf/windows.h"
#include "machine/word.h"
#include "menu/levels.h"
#include "menu/state.h"

namespace menu {
namespace {

// Relies on the order of ResourceKind: the values 3 to 7 are the fields and the text block, with
// the menus below and the form and action above.
bool IsField(uint8_t kind) { return kind >= KindRealField && kind <= KindTextBlock; }

}  // namespace

// Attribute entry 2 is filled again at each opening, so it takes the current root's text colours.
// Only the level at depth 0 carries the root's title.
void OpenLevelWindow(graf::WindowRef& window, int16_t x1, int16_t x2, int16_t y1, int16_t y2) {
  if (Mn.CurrentResources == nullptr) graf::GrafError(graf::GrafErrorCode::NoResources);
  const ResourceRoot& root = *Mn.CurrentResources;
  graf::DefineTextWindow(window, x1, x2, y1, y2);
  graf::SetWindowColours(window, root.WindowMode, root.WindowBackground);
  graf::SetAttrEntry(2, machine::Lo8(root.TextForeground), machine::Lo8(root.TextBackground));
  graf::SetWindowAttr(window, 2);
  if (Mn.MenuDepth == 0) graf::SetWindowTitle(window, root.Title);
  graf::OpenWindow(window);
  graf::DrawTextFrame();
}

// Swaps foreground and background, so a second call restores the first state: 0x70 becomes 0x07,
// then 0x70 again.
void ToggleHighlight() {
  uint8_t& a = graf::G.AttrTable[graf::G.Win.AttrIndex & 0x0F];
  a = static_cast<uint8_t>((a << 4) | (a >> 4));
  std::swap(graf::G.Win.Mode, graf::G.Win.Background);
}

// Runs one level by its kind, then releases its window, calls its action and steps MenuDepth back.
// With displayOnly a field is just drawn, and window, action and depth stay untouched.
void RunLevel(int16_t column, int16_t row, int16_t size, int16_t height, uint8_t kind, void* data,
              bool displayOnly, ActionProc action) {
  int16_t fieldCursor = 0;
  Mn.ConversionError = 0;
  if (displayOnly) {
    // Only fields and text blocks have a picture of their own in a form.
    if (data != nullptr && IsField(kind)) DisplayField(column, row, size, height, kind, data);
    return;
  }
  graf::WindowRef window{};
  if (data != nullptr) {
    if (kind == KindMenuBar || kind == KindPullDown) {
      // A false result leaves at once: the release, the action and the step back in MenuDepth
      // below are all skipped.
      if (!RunMenuLevel(window, column, row, size, kind, static_cast<ResourceItem*>(data))) return;
    } else if (kind == KindForm) {
      RunForm(window, column, row, size, static_cast<ResourceItem*>(data));
    } else if (IsField(kind)) {
      RunField(window, column, row, size, height, kind, data, fieldCursor);
    }
  }
  // The end steps; a level without a window releases nothing.
  graf::ReleaseWindow(window);
  if (action != nullptr) {
    Mn.PendingAction = action;
    Mn.PendingAction();
  }
  Mn.MenuDepth = static_cast<int16_t>(Mn.MenuDepth - 1);
}

void RunMenu() {
  if (Mn.CurrentResources == nullptr) graf::GrafError(graf::GrafErrorCode::NoResources);
  RunState& run = Mn.Run;
  Mn.MenuDone = false;
  Mn.MenuDepth = 0;
  run.path.fill(' ');
  run.chosenDepth = 0;
  run.changed = false;
  run.insertMode = false;
  const ResourceRoot& root = *Mn.CurrentResources;
  RunLevel(root.Column, root.Row, root.Size, root.Height, root.Kind, root.Data, false, nullptr);
  Mn.ChosenCode = ResourceCode{};
  // The path has places 1 to 8 for letters, so the clamp keeps the index inside it. A depth of 2
  // with "F" and "S" in places 1 and 2 gives the code "FS"; depth 0 gives an empty code.
  const int16_t depth = std::clamp<int16_t>(run.chosenDepth, 0, MaxLevels);
  for (int16_t d = 1; d <= depth; ++d) Mn.ChosenCode.push_back(run.path[static_cast<std::size_t>(d)]);
}

}  // namespace menu
