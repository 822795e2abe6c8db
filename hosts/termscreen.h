// The terminal's picture of the machine's screen: the text screen cell for
// cell in colour, the graphics screen in braille (2 x 4 pixels a character),
// and a status line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/screenimage.h"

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
  double scale = 1;  // pixels per braille dot in graphics
};

// Braille cells for the whole graphics screen one to one.
constexpr int BrailleCols(int width) { return (width + 1) / 2; }
constexpr int BrailleRows(int height) { return (height + 3) / 4; }

// The picture for a terminal of cols x rows characters. Graphics are shown
// one to one when they fit above the status line, else scaled down so that
// a dot is lit when any of the pixels it stands for is set.
TermPicture ComposeTerminal(const ScreenState& s, int cols, int rows);

}  // namespace hosts
