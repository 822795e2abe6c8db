// One line-editing session on the machine: graf started, an optional switch
// to graphics, a one-row window at screen cell (WinCol, WinRow), one call of
// EditLine with the keys queued beforehand (or fed by a script while it
// waits), and what the call left behind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graf/types.h"
#include "tests/support/rig.h"

namespace lineedit_test {

constexpr int WinCol = 10;
constexpr int WinRow = 5;

struct Setup {
  bool graphics = false;
  std::string text;
  int16_t cursor = 0;
  int16_t limit = 99;
  bool insert = false;
  bool changed = false;
  int16_t left = WinCol;                // the window's first screen column
  int16_t width = 10;                   // window columns
  uint16_t mode = 255, background = 0;  // the window's colours
};

struct Outcome {
  machine::RunResult run;
  bool returned = false;  // EditLine came back
  std::string text;
  int16_t cursor = 0;
  bool changed = false;
  bool insert = false;
  uint8_t lastKey = 0, keyPrefix = 0;
  uint16_t shape = 0;  // the cursor shape right after the call
  uint32_t bells = 0;  // bells during the call
};

// Queues keys: named keys ("Up", "F1"), "^X" for the control character of a
// letter, "Rubout" for the extended key 127, anything else typed as it is.
void Press(testsupport::Rig& rig, const std::vector<std::string>& keys);

// While the program waits for a key on an empty keyboard, the steps run one
// after another (each may look at the screen and queue keys); after the last
// the machine stops.
void Script(testsupport::Rig& rig, std::vector<std::function<void()>> steps);
// A script of one step a key: each time the program waits, look runs, then
// the next key is pressed; after the last key the machine stops.
void LookBeforeEachKey(testsupport::Rig& rig, const std::function<void()>& look,
                       const std::vector<std::string>& keys);

Outcome Edit(testsupport::Rig& rig, const Setup& s);

// Inside a run: graf started (then graphics mode when graphics) and a window
// of 10 columns and `rows` rows open at screen cell (WinCol, WinRow).
graf::WindowRef StartWindow(bool graphics, int rows = 1);
// Inside a run: one EditLine of text with Return its only terminator, from
// the cursor at `cursor`, the text at the window's cell (col, row). Returns
// the text as the call left it.
std::string EditToReturn(std::string_view text, int16_t cursor, int16_t col = 0, int16_t row = 0);

// What the screen shows in cells col .. col + n - 1 of a row: the text
// screen's characters in text mode; in graphics mode the system-font
// character drawn in each cell ('?' for none), drawn inverse when inverse.
std::string Shown(const testsupport::Rig& rig, bool graphics, int col, int row, int n,
                  bool inverse = false);
// The eight pixel rows of a graphics cell, top row first, bit 7 leftmost.
std::array<uint8_t, 8> CellBytes(const testsupport::Rig& rig, int col, int row);
// The cell shows the glyph of c (inverse: with every pixel flipped).
bool CellIs(const testsupport::Rig& rig, int col, int row, uint8_t c, bool inverse);

}  // namespace lineedit_test
