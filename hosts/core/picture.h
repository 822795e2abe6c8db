// The monitor's picture as the window host keeps it: drawn once in full,
// then only the rows that the machine's screen changed since. Changes are
// found by comparing the frame buffer (or the text cells) with a copy of
// what was drawn; a byte of the frame buffer becomes its 8 pixels through
// one table, at the window's scale.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/core/screenimage.h"
#include "machine/machine.h"

namespace hosts {

// Where the picture goes: 32-bit pixels, pitch bytes from one row to the
// next, each pixel of the picture as a scale x scale block. A colour 0xRRGGBB
// is stored as its three 8-bit channels at these shifts, with `opaque` set.
struct PictureTarget {
  uint8_t* pixels = nullptr;
  int pitch = 0;
  int scale = 1;
  int redShift = 16, greenShift = 8, blueShift = 0;
  uint32_t opaque = 0;
};

// Rows of the picture [top, bottom), unscaled.
struct RowSpan {
  int top = 0, bottom = 0;
};

struct PictureState {
  bool drawn = false;  // the target holds the picture of the state below
  bool text = true;
  int width = 0, height = 0;  // of the graphics screen
  bool grey = true, fourLevels = true;
  bool blinkOff = false;
  int blinking = 0;  // blinking characters on the text screen
  ImageLayout layout{};
  std::vector<uint8_t> frame;  // the frame buffer as drawn
  std::array<machine::Cell, 80 * 25> cells{};
  bool cursorShown = false;
  uint8_t cursorCol = 0, cursorRow = 0, cursorTop = 0, cursorBottom = 0;
  std::vector<RowSpan> changed;  // what the last Refresh drew
  // The byte-to-pixels table for the target's scale and colours.
  int tableScale = 0;
  uint32_t tableOn = 0, tableOff = 0;
  std::vector<uint32_t> bytePixels;  // 256 x 8 x scale
  std::array<bool, 344> rowDirty{};
};

// The layout of the picture for a machine's screen.
ImageLayout PictureLayout(const machine::Machine& m);

// Brings the target up to date with what the machine shows, blinking
// characters in their off phase when blinkOff; the target holds the
// picture's layout at its scale. Returns the rows it drew (none when
// nothing changed), also left in p.changed.
const std::vector<RowSpan>& Refresh(PictureState& p, const machine::Machine& m, bool blinkOff,
                                    const PictureTarget& t);

// The target no longer holds the picture (a new surface): the next Refresh draws all of it.
inline void Forget(PictureState& p) { p.drawn = false; }

// Whether blinking characters are on the screen as last drawn.
inline bool Blinking(const PictureState& p) { return p.drawn && p.text && p.blinking > 0; }

}  // namespace hosts
