// Window records and the stack of shown windows. A shown window keeps in its
// Image the screen area that it covers; a closed one keeps its own picture
// there. Every exchange swaps the two, so the screen always shows the stack.
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "graf/error.h"
#include "graf/primitives.h"
#include "graf/windows.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "machine/services.h"
#include "machine/word.h"

namespace graf {
namespace {

// The screen area that a window's Image holds, in the current display mode:
// its pixel rectangle in graphics mode, its cell rectangle in text mode, cut
// to the 80 x 25 text screen there (windows defined in graphics geometry can
// reach beyond it). w or h below 0: no area.
struct Area {
  int16_t x = 0, y = 0, w = -1, h = -1;
  [[nodiscard]] bool Empty() const { return w < 0 || h < 0; }
};

// The eight members of a rectangle, in their order: a window record's Bounds
// and Inset, and the first eight members of the current-window state.
constexpr std::array RectMembers = {&Rect8::X,   &Rect8::Y,   &Rect8::MaxX,   &Rect8::MaxY,
                                    &Rect8::Col, &Rect8::Row, &Rect8::MaxCol, &Rect8::MaxRow};
constexpr std::array WinRectMembers = {&WinState::X,   &WinState::Y,   &WinState::MaxX,   &WinState::MaxY,
                                       &WinState::Col, &WinState::Row, &WinState::MaxCol, &WinState::MaxRow};
static_assert(RectMembers.size() == WinRectMembers.size());

Area ScreenArea(const WindowRec& r) {
  const Rect8& b = r.Bounds;
  if (G.TextMode == 0) return {b.X, b.Y, b.MaxX, b.MaxY};
  int32_t col = b.Col, row = b.Row, w = b.MaxCol, h = b.MaxRow;
  if (col < 0) {
    w += col;
    col = 0;
  }
  if (row < 0) {
    h += row;
    row = 0;
  }
  constexpr int32_t lastCol = machine::LastTextColumn, lastRow = machine::LastTextRow;
  if (col > lastCol || row > lastRow) return {};
  if (col + w > lastCol) w = lastCol - col;
  if (row + h > lastRow) h = lastRow - row;
  return {static_cast<int16_t>(col), static_cast<int16_t>(row), static_cast<int16_t>(w),
          static_cast<int16_t>(h)};
}

// The exchange of an area and an Image: the text or the graphics form, as the
// display mode is.
using AreaCopy = void (*)(FarPtr, int16_t, int16_t, int16_t, int16_t);
void CopyArea(FarPtr image, const Area& a, AreaCopy text, AreaCopy graphics) {
  if (a.Empty()) return;
  (G.TextMode != 0 ? text : graphics)(image, a.x, a.y, a.w, a.h);
}

void SaveArea(FarPtr image, const Area& a) { CopyArea(image, a, &SaveTextArea, &SaveGraphicsArea); }
void RestoreArea(FarPtr image, const Area& a) { CopyArea(image, a, &RestoreTextArea, &RestoreGraphicsArea); }

// True when the Image was filled in the current display mode: its size and
// its header (bytes per row, rows - 1) are what this mode makes. An Image of
// the other mode cannot be put back on this screen.
bool ImageFitsMode(WindowRef w, const Area& a) {
  const WindowRec& r = Rec(w);
  if (r.ImageSize != ImageBytes(w)) return false;
  if (a.Empty()) return true;
  uint16_t n = G.TextMode != 0 ? machine::Word(2 * (a.w + 1)) : machine::Word((a.w + 7) / 8);
  return machine::PeekW(r.Image) == n && machine::PeekW(r.Image + 2) == machine::Word(a.h);
}

void SelectTopmost() { SelectWindow(!G.OpenList.IsNil() ? G.OpenList : G.ScreenWindow); }

}  // namespace

WindowRec& Rec(WindowRef w) {
  if (w.IsNil()) GrafError(GrafErrorCode::NoWindow);
  return *std::launder(reinterpret_cast<WindowRec*>(machine::Ptr(w)));
}

bool IsWindow(WindowRef w) {
  if (w.IsNil()) return false;
  return w == G.ScreenWindow || InList(G.OpenList, w) || InList(G.ClosedList, w);
}

void SelectWindow(WindowRef w) {
  const WindowRec& r = Rec(w);
  WinState& v = G.Win;
  for (std::size_t i = 0; i < RectMembers.size(); ++i) v.*WinRectMembers[i] = r.Bounds.*RectMembers[i];
  v.WorldX0 = r.WorldX0;
  v.WorldY0 = r.WorldY0;
  v.WorldXW = r.WorldXW;
  v.WorldYW = r.WorldYW;
  v.Mode = r.Mode;
  v.Background = r.Background;
  v.AttrIndex = r.AttrIndex;
  v.Title = r.Title;  // the first 80 characters
  G.CurrentWindow = w;
  for (std::size_t i = 0; i < RectMembers.size(); ++i)
    v.*WinRectMembers[i] = machine::Wrap16(v.*WinRectMembers[i] + r.Inset.*RectMembers[i]);
}

uint16_t ImageBytes(WindowRef w) {
  const Rect8& b = Rec(w).Bounds;
  if (G.TextMode != 0) return machine::Word((b.MaxRow + 2) * (b.MaxCol + 2) * 2 + 4);
  return machine::Word((b.MaxY + 1) * ((b.MaxX + 7) / 8 + 1) + 4);
}

void AllocImage(WindowRef w, uint16_t size) {
  WindowRec& r = Rec(w);
  if (!r.Image.IsNil()) {
    if (size == r.ImageSize) return;
    machine::FreeMem(r.Image, r.ImageSize);
    r.Image = machine::Nil;
    r.ImageSize = 0;
  }
  if (machine::MaxAvail() <= size) GrafError(GrafErrorCode::OutOfMemory);
  r.Image = machine::GetMem(size);
  r.ImageSize = size;
}

void FreeImage(WindowRef w) {
  WindowRec& r = Rec(w);
  if (!r.Image.IsNil()) machine::FreeMem(r.Image, r.ImageSize);
  r.ImageSize = 0;
  r.Image = machine::Nil;
}

void SaveBackground(WindowRef w) {
  // An Image of the size this mode needs is kept as it is; one of another
  // size (made in the other display mode) is replaced, so that the save
  // never runs past the end of its block.
  AllocImage(w, ImageBytes(w));
  SaveArea(Rec(w).Image, ScreenArea(Rec(w)));
}

void ExchangeImage(WindowRef w) {
  WindowRec& r = Rec(w);
  if (r.Image.IsNil()) {
    SaveBackground(w);
    // The whole window is cleared, also where a frame drawn before lies
    // (a window that dropped its Image keeps the Inset of that frame): the
    // frame drawn anew does not cover all of it (the row between a title
    // bar's border and the interior), and the picture of what lay beneath
    // must not show through there.
    const Rect8 inset = r.Inset;
    r.Inset = Rect8{};
    SelectWindow(w);
    ClearWindow();
    r.Inset = inset;
    SelectWindow(w);
    return;
  }
  Area a = ScreenArea(r);
  if (!ImageFitsMode(w, a)) {
    // The picture was taken in the other display mode: it is dropped, and
    // the Image takes what this screen shows there now.
    SaveBackground(w);
    return;
  }
  uint16_t size = ImageBytes(w);
  if (machine::MaxAvail() <= size) GrafError(GrafErrorCode::OutOfMemory);
  FarPtr temp = machine::GetMem(size);
  std::memcpy(machine::Ptr(temp), machine::Ptr(r.Image), size);
  SaveArea(r.Image, a);
  RestoreArea(temp, a);
  machine::FreeMem(temp, size);
}

bool RectsOverlap(WindowRef a, WindowRef b) {
  const Rect8& p = Rec(a).Bounds;
  const Rect8& q = Rec(b).Bounds;
  auto spans = [](int32_t s1, int32_t w1, int32_t s2, int32_t w2) {
    if (s1 < s2) return s1 + w1 >= s2;
    if (s2 < s1) return s2 + w2 >= s1;
    return true;
  };
  // The rectangles of what the Images hold: cells in text mode. The pixels
  // do not always tell there: on the small screen the text columns 70 to 79
  // lie beyond the graphics screen, and a window of pixels covers the cells
  // of its rows rounded.
  if (G.TextMode != 0)
    return spans(p.Col, p.MaxCol, q.Col, q.MaxCol) && spans(p.Row, p.MaxRow, q.Row, q.MaxRow);
  return spans(p.X, p.MaxX, q.X, q.MaxX) && spans(p.Y, p.MaxY, q.Y, q.MaxY);
}

bool InList(WindowRef head, WindowRef w) {
  for (WindowRef q = head; !q.IsNil(); q = Rec(q).Link)
    if (q == w) return true;
  return false;
}

bool UnlinkWindow(WindowRef& head, WindowRef w, bool lift) {
  WindowRef prev = machine::Nil;
  WindowRef q = head;
  std::vector<WindowRef> lifted;  // grows with however many windows lie above
  while (!q.IsNil() && q != w) {
    if (lift && RectsOverlap(w, q)) {
      ExchangeImage(q);
      lifted.push_back(q);
    }
    prev = q;
    q = Rec(q).Link;
  }
  bool result = !lifted.empty();
  if (result) {
    lifted.push_back(w);
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) ExchangeImage(*it);
  }
  if (!q.IsNil()) {
    if (prev.IsNil())
      head = Rec(q).Link;
    else
      Rec(prev).Link = Rec(q).Link;
  }
  Rec(w).Link = machine::Nil;
  return result;
}

void OpenWindow(WindowRef& ref) {
  if (ref.IsNil()) GrafError(GrafErrorCode::NoWindow);
  WindowRef w = ref;
  if (InList(G.OpenList, w)) {
    if (UnlinkWindow(G.OpenList, w, true)) ExchangeImage(w);
    SelectWindow(w);
  } else if (InList(G.ClosedList, w)) {
    UnlinkWindow(G.ClosedList, w, false);
    bool first = Rec(w).Image.IsNil();
    ExchangeImage(w);
    SelectWindow(w);
    if (first) {
      uint8_t options = Rec(w).Options;
      if (options & Opt(OptFrame)) DrawGraphicsFrame();
      if (options & Opt(OptTextFrame)) DrawTextFrame();
      if (options & Opt(OptLines)) DrawWindowLines();
    }
  } else {
    SelectWindow(G.ScreenWindow);
    return;
  }
  Rec(w).Link = G.OpenList;
  G.OpenList = w;
}

void CloseWindow(WindowRef& ref) {
  if (ref.IsNil()) GrafError(GrafErrorCode::NoWindow);
  WindowRef w = ref;
  if (InList(G.OpenList, w)) {
    if (!UnlinkWindow(G.OpenList, w, true)) ExchangeImage(w);
    if (Rec(w).Options & Opt(OptDropImage)) FreeImage(w);
    Rec(w).Link = G.ClosedList;
    G.ClosedList = w;
  }
  SelectTopmost();
}

void ReleaseWindow(WindowRef& ref) {
  if (ref.IsNil()) return;
  WindowRef w = ref;
  if (InList(G.OpenList, w)) {
    if (!UnlinkWindow(G.OpenList, w, true)) ExchangeImage(w);
  } else if (InList(G.ClosedList, w)) {
    UnlinkWindow(G.ClosedList, w, false);
  } else {
    // No window of the lists: ScreenWindow, which stays, or a stale
    // reference to a record released before, which is cleared.
    if (w != G.ScreenWindow) ref = machine::Nil;
    SelectTopmost();
    return;
  }
  FreeImage(w);
  machine::FreeMem(w, sizeof(WindowRec));
  ref = machine::Nil;
  SelectTopmost();
}

void SetWindowColours(WindowRef& ref, uint16_t mode, uint16_t background) {
  if (!IsWindow(ref)) GrafError(GrafErrorCode::NoWindow);
  Rec(ref).Mode = mode;
  Rec(ref).Background = background;
}

void SetWindowAttr(WindowRef& ref, uint8_t index) {
  if (!IsWindow(ref)) GrafError(GrafErrorCode::NoWindow);
  Rec(ref).AttrIndex = index;
}

void SetWindowTitle(WindowRef& ref, machine::Str text) {
  if (!IsWindow(ref)) GrafError(GrafErrorCode::NoWindow);
  Rec(ref).Title = text;
}

void SetAttrEntry(int16_t index, uint8_t foreground, uint8_t background) {
  if (index < 0 || index > 15) return;
  G.AttrTable[static_cast<std::size_t>(index)] = machine::Lo8(foreground + 16 * background);
}

}  // namespace graf
