// The terminal's picture of the machine's screen: the text screen cell for
// cell in colour, the graphics screen in braille (2 x 4 pixels a character),
// either one to one through a view that follows what changes, or the whole
// screen scaled down; and a status line below it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hosts/core/screenimage.h"
#include "machine/machine.h"

namespace hosts {

struct TermCell {
  char32_t ch = U' ';
  int16_t fg = -1, bg = -1;  // xterm 256-colour indexes, -1: the terminal's own
  bool blink = false;
  bool dim = false;
};

struct TermPicture {
  int cols = 0, rows = 0;
  std::vector<TermCell> cells;  // rows * cols
  bool cursorShown = false;
  int cursorCol = 0, cursorRow = 0;
};
void ResizePicture(TermPicture& p, int cols, int rows);

// Braille cells for the whole graphics screen one to one.
constexpr int BrailleCols(int width) { return (width + 1) / 2; }
constexpr int BrailleRows(int height) { return (height + 3) / 4; }

// A rectangle [x0, x1) x [y0, y1), rows counted from the top.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};
Box Union(const Box& a, const Box& b);

// The frame buffer as the terminal host last read it (the machine's own
// layout: strips 16 pixels wide, a row a word, the left byte second) and the
// braille cells of it one to one.
struct FrameCopy {
  int width = 0, height = 0;
  uint32_t stripBytes = 0;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> dots;  // BrailleRows * BrailleCols dot bits, top row first
  // The pixels that the last change set (were clear before), in the layout
  // of `bytes`: what was drawn, as against what was wiped.
  std::vector<uint8_t> fresh;
  bool freshAny = false;
  std::vector<std::pair<uint32_t, uint32_t>> freshSpans;  // where fresh may be nonzero: offset, length
};

// Reads the machine's frame buffer into the copy and returns the pixels that
// changed since the copy was taken (the whole screen for a new copy or
// another screen size); the braille of them is brought up to date.
Box ReadFrame(const machine::Machine& m, FrameCopy& f);
// Pixel (x, y) of the copy, y counting from the top row.
bool CopyPixel(const FrameCopy& f, int x, int y);
// Where the last change drew first, as a page is read: of the pixels it set
// inside `within` (pixels), the first one in reading order; the box of the
// set pixels in the part `width` x `height` that has it at the middle of its
// top row. Empty when the change set no pixel there.
Box FirstDrawn(const FrameCopy& f, const Box& within, int width, int height);

// Where the terminal shows a screen of screenCols x screenRows cells (braille
// cells of the graphics screen, or the 80 x 25 text cells): all of it when it
// fits, else a view of viewCols x viewRows with the status line in the
// terminal's last row.
struct Layout {
  bool fits = true;
  int viewCols = 0, viewRows = 0;
};
Layout PlanLayout(int screenCols, int screenRows, int termCols, int termRows);

// A view's top-left cell.
struct Origin {
  int col = 0, row = 0;
};
// Moves the view as little as it can so that the focus (in cells) is inside
// it; on an axis where the focus is longer than the view, the view stays
// inside the focus instead. Kept on the screen.
Origin Follow(Origin o, const Box& focus, const Layout& l, int screenCols, int screenRows);
// Kept on the screen.
Origin Clamp(Origin o, const Layout& l, int screenCols, int screenRows);

// The braille of the copy one to one: view rows [rowFrom, rowTo) from the origin.
void ComposeBraille(const FrameCopy& f, Origin o, const Layout& l, int rowFrom, int rowTo, TermPicture& p);

// The overview: the whole graphics screen in cols x rows braille cells. Each
// 8 x 8 cell of the screen (where text stands) gets its share of the dots,
// its last pixel row and column a dot of their own once there are two or
// more, so that lines and letters keep the gaps between them. A dot shows
// the background of its cell (what most of the cell's pixels are) unless the
// pixels it stands for hold any of the other value: dark text on a light
// area stays dark, light text on a dark one light.
struct Span {
  int lo = 0, hi = 0;  // pixels [lo, hi)
  int cell = 0;        // the 8-pixel cell whose background counts
};
std::vector<Span> OverviewSpans(int pixels, int dots);
void ComposeOverview(const FrameCopy& f, int cols, int rows, TermPicture& p);

// The text screen through a view: rows [rowFrom, rowTo) of it.
void ComposeText(const ScreenState& s, Origin o, const Layout& l, TermPicture& p);

// What the status line tells.
struct StatusInfo {
  bool text = false;        // the text screen, else graphics
  bool overview = false;
  int width = 0, height = 0;  // of the screen: pixels, or 80 x 25 cells
  int firstCol = 0, lastCol = 0, firstRow = 0, lastRow = 0;  // shown, inclusive, pixels or cells
  int fitCols = 0, fitRows = 0;  // the terminal that shows all of it one to one
  std::string bell;          // when the last bell rang, empty before the first
  std::string note;          // what the last undo or redo did, until the next key
  bool operator==(const StatusInfo&) const = default;
};
std::string StatusText(const StatusInfo& s, int width);
// Writes the text (UTF-8) dimmed into a row of the picture, the rest of it blank.
void PutStatus(TermPicture& p, int row, const std::string& text);

}  // namespace hosts
