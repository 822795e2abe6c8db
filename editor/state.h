// The editor's state: all global, alive for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include "graf/types.h"
#include "menu/resources.h"
#include "machine/text.h"

namespace editor {

using machine::Str;
using machine::Text;

// The font slots the editor works with: the font being edited, and the
// grid's cell font (the small glyphs of the grid's cells).
constexpr int16_t EditedFontSlot = 1;
constexpr int16_t CellFontSlot = 3;

// The grid holds the largest glyph of a sound font.
constexpr int GridSize = graf::MaxGlyphSide;
// The glyph grid: column x (1..36, left to right), row y (1..36, bottom to
// top); the cell (x, y) at byte (x - 1) * 36 + (y - 1).
using Grid = std::array<uint8_t, GridSize * GridSize>;
constexpr std::size_t CellIndex(int x, int y) {
  return static_cast<std::size_t>((x - 1) * GridSize + (y - 1));
}

// The menu's item tables and the dialog's text blocks; menu completes the
// items in place, so they live as long as the program.
struct EditorMenus {
  std::array<menu::ResourceItem, 6> Bar;
  std::array<menu::ResourceItem, 5> File;
  std::array<menu::ResourceItem, 3> Edit;
  std::array<menu::ResourceItem, 2> Sample;
  std::array<menu::ResourceItem, 2> Type;
  std::array<uint8_t, 9 * 41> DialogLines;  // 9 lines of width 40
  std::array<uint8_t, 3> OkLine;             // 1 line of width 2
};

struct EditorState {
  Str FontName;
  Str SampleText;
  Text<1> TypedChar;
  int16_t TypedCode = 0;
  int16_t CurrentCode = 0;
  int16_t EditFirst = 0, EditLast = 0;
  int16_t EditWidth = 0, EditHeight = 0;
  int16_t CursorX = 0, CursorY = 0;
  Grid GlyphGrid{};
  Grid Clipboard{};
  Str DialogFontName;
  int16_t DialogWidth = 0, DialogHeight = 0, DialogFirst = 0, DialogLast = 0;
  bool SaveFailed = false;
  graf::WindowRef GridWindow, PreviewWindow, SampleWindow, InfoWindow, PromptWindow;
  int16_t CursorPixelX = 0, CursorPixelY = 0;  // cursor memory
  uint8_t CursorValue = 0;
  graf::FarPtr CellFontGlyphs;  // the built-in cell font's 16 bytes
  EditorMenus Menus{};
};

extern EditorState E;

// The cell (x, y) of the GlyphGrid.
inline uint8_t& Cell(int x, int y) { return E.GlyphGrid[CellIndex(x, y)]; }

}  // namespace editor
