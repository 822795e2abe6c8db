// Window definition: a new record from a pixel or cell rectangle, at the head
// of ClosedList. Windows begin and end on whole bytes horizontally and are
// exact to the pixel vertically.
//
// Every window lies on the screen: a rectangle reaching beyond an edge is cut
// there (its origin moving with the cut). One that keeps no pixel after
// rounding and cutting (wholly off the screen, or narrower than the byte it
// starts in) gets an empty pixel rectangle: width and height -1, origin on
// the screen; and likewise an empty cell rectangle when it keeps no cell. An
// empty window can be opened, closed and released like any other; in the
// display mode where it is empty it saves nothing and draws nothing.
#include <algorithm>
#include <new>

#include "graf/error.h"
#include "graf/windows.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "machine/word.h"

namespace graf {
namespace {

int32_t FloorTo8(int32_t v) { return v & ~int32_t{7}; }  // toward minus infinity

int16_t Narrow(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// The steps of DefineWindow after the order test, in 32-bit arithmetic so
// that no edge wraps around into the screen.
void DefinePixels(WindowRef& ref, int32_t xl, int32_t xr, int32_t yb, int32_t yt) {
  if (machine::MaxAvail() <= sizeof(WindowRec)) GrafError(GrafErrorCode::OutOfMemory);
  FarPtr p = machine::GetMem(sizeof(WindowRec));
  new (machine::Ptr(p)) WindowRec{};
  ref = p;
  WindowRec& r = Rec(p);

  xl = FloorTo8(xl);
  xr = FloorTo8(xr + 7) - 1;
  const int32_t maxX = G.MaxX, maxY = G.MaxY;
  if (xl < 0) xl = 0;
  if (xr > maxX) xr = maxX;
  if (yb < 0) yb = 0;
  if (yt > maxY) yt = maxY;

  Rect8& b = r.Bounds;
  if (xr < xl || yt < yb) {
    b.X = static_cast<int16_t>(std::min(xl, FloorTo8(std::max<int32_t>(maxX, 0))));
    b.Y = static_cast<int16_t>(std::clamp<int32_t>(yb, 0, std::max<int32_t>(maxY, 0)));
    b.MaxX = b.MaxY = -1;
    b.Col = static_cast<int16_t>(b.X / 8);
    b.Row = static_cast<int16_t>((maxY - b.Y) / 8);
    b.MaxCol = b.MaxRow = -1;
  } else {
    b.X = static_cast<int16_t>(xl);
    b.Y = static_cast<int16_t>(yb);
    b.MaxX = static_cast<int16_t>(xr - xl);
    b.MaxY = static_cast<int16_t>(yt - yb);
    b.Col = static_cast<int16_t>(xl / 8);
    b.Row = static_cast<int16_t>((maxY - yt) / 8);
    b.MaxCol = static_cast<int16_t>(b.MaxX / 8);
    b.MaxRow = static_cast<int16_t>(b.MaxY / 8);
  }
  r.Inset = Rect8{};
  r.Image = machine::Nil;
  r.Options = 0;
  r.Lines = machine::Nil;
  r.Title = machine::Str{};
  r.WorldX0 = 0.0;
  r.WorldY0 = 0.0;
  r.WorldXW = b.MaxX;
  r.WorldYW = b.MaxY;
  r.Mode = 255;
  r.Background = 0;
  r.AttrIndex = 0;
  r.ImageSize = 0;
  r.Link = G.ClosedList;
  G.ClosedList = p;
}

}  // namespace

void DefineWindow(WindowRef& ref, int16_t xl, int16_t xr, int16_t yb, int16_t yt) {
  if (xl > xr || yb > yt) GrafError(GrafErrorCode::WindowOutOfRange);
  DefinePixels(ref, xl, xr, yb, yt);
}

void DefineTextWindow(WindowRef& ref, int16_t c1, int16_t c2, int16_t r1, int16_t r2) {
  if (c2 > G.MaxCol) c2 = G.MaxCol;
  if (r2 > G.MaxRow) r2 = G.MaxRow;
  // The pixel order test of the cells' rectangle, said in cells.
  if (c1 > c2 || r1 > r2) GrafError(GrafErrorCode::WindowOutOfRange);
  const int32_t maxY = G.MaxY;
  DefinePixels(ref, 8 * int32_t{c1}, 8 * int32_t{c2} + 7, maxY - (8 * int32_t{r2} + 7),
               maxY - 8 * int32_t{r1});
  // The cells as given, cut at the screen's left and top edges as the pixels
  // were. They are kept even where the pixels are not: on the small screen
  // the text screen's columns 70 to 79 lie beyond the graphics screen.
  Rect8& b = Rec(ref).Bounds;
  int16_t col = std::max<int16_t>(c1, 0);
  int16_t row = std::max<int16_t>(r1, 0);
  b.Col = col;
  b.Row = row;
  if (c2 < col || r2 < row) {  // wholly left of or above the screen
    b.MaxCol = b.MaxRow = -1;
  } else {
    b.MaxCol = static_cast<int16_t>(c2 - col);
    b.MaxRow = static_cast<int16_t>(r2 - row);
  }
}

void DefineLinesWindow(WindowRef& ref, int16_t c1, int16_t c2, int16_t r1, int16_t r2, FarPtr lines) {
  DefineTextWindow(ref, c1, Narrow(int32_t{c2} + 2), r1, Narrow(int32_t{r2} + 2));
  WindowRec& r = Rec(ref);
  r.Lines = lines;
  r.Options = static_cast<uint8_t>(Opt(OptLines) | Opt(OptDropImage));
}

void SetWindowOptions(WindowRef& ref, uint8_t options) {
  if (!IsWindow(ref)) GrafError(GrafErrorCode::NoWindow);
  Rec(ref).Options = options;
}

}  // namespace graf
