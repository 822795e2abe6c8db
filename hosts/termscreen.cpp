/*
 * Turns a snapshot of the machine's screen into a grid of terminal cells, starting from blanks and
 * filling it by one of two paths. Text mode copies the 80 x 25 cells with their colours and
 * cursor, and returns early. Graphics mode picks a scale, gathers pixels into a byte of dots per
 * cell, then turns those bytes into braille characters. The status line goes in last on both
 * paths, so it overwrites whatever its row held.
 */
#include "hosts/termscreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "machine/codepage.h"

namespace hosts {
namespace {

// The PC's colour numbers as ANSI ones.
constexpr int16_t AnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

int16_t Colour(const ScreenState& s, uint8_t level) {
  if (!s.grey) return AnsiOfPc[level & 15];
  // The grey of the window's monitor, as the nearest of xterm's grey ramp.
  int v = static_cast<int>(LevelColour(s, level) & 0xFF);
  // The ramp 232 to 255 covers greys 8 to 238 in steps of 10, so the ends use the colour cube's
  // black and white. Adding 5 rounds to the nearest step: 100 gives 232 + 97 / 10 = 241.
  if (v < 8) return 16;
  if (v > 238) return 231;
  return static_cast<int16_t>(232 + (v - 8 + 5) / 10);
}

// Braille dot bits of a 2 x 4 cell: column 0 rows 0-2 are dots 1-3, column 1
// rows 0-2 dots 4-6, row 3 dots 7 and 8.
constexpr uint8_t DotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

void Status(TermPicture& p, int row, const std::string& text) {
  // Callers may pass a row just below the picture, as a one-row terminal does; nothing is drawn
  // then.
  if (row < 0 || row >= p.rows) return;
  std::size_t i = 0;
  for (int col = 0; col < p.cols && i < text.size(); ++col) {
    auto u = machine::DecodeUtf8(text, i);
    if (!u) break;
    TermCell& c = p.cells[static_cast<std::size_t>(row * p.cols + col)];
    c = TermCell{*u, -1, -1, false, true};
  }
}

}  // namespace

TermPicture ComposeTerminal(const ScreenState& s, int cols, int rows) {
  TermPicture p;
  p.cols = std::max(cols, 1);
  p.rows = std::max(rows, 1);
  p.cells.assign(static_cast<std::size_t>(p.cols * p.rows), TermCell{});
  auto cell = [&](int col, int row) -> TermCell& { return p.cells[static_cast<std::size_t>(row * p.cols + col)]; };
  const std::string hint = "tegn \u00B7 Ctrl+\\ is Ctrl-Break";

  if (s.text) {
    for (int row = 0; row < 25 && row < p.rows; ++row)
      for (int col = 0; col < 80 && col < p.cols; ++col) {
        const machine::Cell& c = s.cells[static_cast<std::size_t>(row * 80 + col)];
        cell(col, row) = TermCell{machine::Cp865ToUnicode(c.ch, true), Colour(s, c.fg), Colour(s, c.bg), c.blink, false};
      }
    // The position is copied even when it lies outside the picture, so it is valid only while
    // cursorShown is set.
    p.cursorShown = s.cursorShown && s.cursorCol < p.cols && s.cursorRow < p.rows;
    p.cursorCol = s.cursorCol;
    p.cursorRow = s.cursorRow;
    if (p.cols < 80 || p.rows < 25)
      Status(p, p.rows - 1, "tegn: the terminal is too small, the text screen needs 80 x 25");
    else if (p.rows > 25)
      Status(p, 25, hint);
    return p;
  }

  int usable = std::max(p.rows - 1, 1);  // one row for the status line
  int oneCols = BrailleCols(s.width), oneRows = BrailleRows(s.height);
  double scale = 1;
  // The tighter axis decides: 640 x 400 on 80 x 25 gives max(640 / 160, 400 / 96), about 4.17.
  if (p.cols < oneCols || usable < oneRows)
    scale = std::max(static_cast<double>(s.width) / (2.0 * p.cols), static_cast<double>(s.height) / (4.0 * usable));
  p.scale = scale;
  std::vector<uint8_t> dots(p.cells.size(), 0);
  for (int r = 0; r < s.height; ++r) {
    int dy = scale == 1 ? r : static_cast<int>(std::floor(r / scale));
    int row = dy / 4;
    // This and the column check keep a rounded quotient from indexing past the graphics area.
    if (row >= usable) continue;
    for (int x = 0; x < s.width; ++x) {
      if (!s.pixels[static_cast<std::size_t>(r * s.width + x)]) continue;
      int dx = scale == 1 ? x : static_cast<int>(std::floor(x / scale));
      int col = dx / 2;
      if (col >= p.cols) continue;
      dots[static_cast<std::size_t>(row * p.cols + col)] |= DotBit[dy % 4][dx % 2];
    }
  }
  // Cells without dots stay plain spaces.
  for (std::size_t i = 0; i < dots.size(); ++i)
    if (dots[i]) p.cells[i].ch = static_cast<char32_t>(0x2800 + dots[i]);
  int shownRows = scale == 1 ? oneRows : std::min(usable, static_cast<int>(std::ceil(s.height / scale / 4)));
  if (scale == 1) {
    Status(p, shownRows, hint);
  } else {
    char note[160];
    std::snprintf(note, sizeof note, "tegn: graphics scaled down 1:%.2f (no set pixel lost); %d x %d characters show them 1:1",
                  scale, oneCols, oneRows + 1);
    Status(p, std::min(shownRows, p.rows - 1), note);
  }
  return p;
}

}  // namespace hosts
