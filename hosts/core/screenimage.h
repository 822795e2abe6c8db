// What the machine shows, as the interactive hosts take it: a snapshot to
// tell whether anything changed, and the picture of the monitor in colour.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace hosts {

struct ScreenState {
  bool text = true;           // the text screen is shown, else the frame buffer
  int width = 720, height = 344;  // of the graphics screen
  bool grey = true;           // text attributes are grey levels, else PC colours
  bool fourLevels = true;     // four grey levels (large screen), else two
  std::array<machine::Cell, 80 * 25> cells{};  // only while the text screen is shown
  std::vector<uint8_t> pixels;  // 1 per set pixel, top row first; only while graphics are shown
  bool cursorShown = false;   // the text cursor, in its shape
  uint8_t cursorCol = 0, cursorRow = 0;
  uint8_t cursorTop = 0, cursorBottom = 0;  // glyph rows it covers
};

ScreenState Capture(const machine::Machine& m);
bool SameScreen(const ScreenState& a, const ScreenState& b);
bool AnyBlink(const ScreenState& s);

// The monitor's picture: the graphics screen, or the 640 x 200 text screen
// in 8 x 8 cells, centred in an area that holds either.
struct ImageLayout {
  int width, height;  // of the whole picture
  int graphicsX, graphicsY;  // top-left of the graphics screen in it
  int textX, textY;          // top-left of the text screen in it
};
ImageLayout LayoutFor(int graphicsWidth, int graphicsHeight);

// The colours (0xRRGGBB): a set pixel light on dark like the monochrome monitor.
constexpr uint32_t PixelOn = 0xE6E6DC;
constexpr uint32_t PixelOff = 0x141414;
// The colour of a text attribute's level (0..15).
uint32_t LevelColour(const ScreenState& s, uint8_t level);
uint32_t LevelColour(bool grey, bool fourLevels, uint8_t level);

// Draws the picture (width * height, 0xRRGGBB each); blinkOff shows blinking
// characters in their off phase.
void Compose(const ScreenState& s, bool blinkOff, std::vector<uint32_t>& out);

}  // namespace hosts
