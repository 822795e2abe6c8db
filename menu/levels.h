// The levels of a menu run, shared by the files of the run: the window of a
// level, its end, and the levels of each kind.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graf/state.h"
#include "menu/resources.h"

namespace menu {

// The run keeps the letters of at most this many nested levels (its path),
// and a menu bar shows at most this many items (its column table).
constexpr int16_t MaxLevels = 8;
constexpr int16_t MaxBarItems = 8;

// A screen cell coordinate computed in wide arithmetic, held to the 16-bit
// range (the window definition then cuts it at the screen's edge).
inline int16_t CellAt(int32_t v) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Defines, colours, shows and frames the window of a level (columns x1..x2,
// rows y1..y2 of the screen); afterwards its interior is the current window.
void OpenLevelWindow(graf::WindowRef& window, int16_t x1, int16_t x2, int16_t y1, int16_t y2);
// Inverts what is written next (and back again).
void ToggleHighlight();

// A menu bar or pull-down. Returns false when Escape closed it, having
// released its window and taken back its depth itself.
bool RunMenuLevel(graf::WindowRef& window, int16_t column, int16_t row, int16_t size,
                  uint8_t kind, ResourceItem* items);
// Fields (kinds 3 to 6) and text blocks (kind 7): the level's window and run.
void RunField(graf::WindowRef& window, int16_t x, int16_t y, int16_t size, int16_t height,
              uint8_t kind, void* data, int16_t& cursor);
// Draws a field's value or a block's text into the current window.
void DisplayField(int16_t x, int16_t y, int16_t size, int16_t height, uint8_t kind, void* data);
void RunForm(graf::WindowRef& window, int16_t x, int16_t y, int16_t size, ResourceItem* elements);

}  // namespace menu
