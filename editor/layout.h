// The editor's screen: layout of its windows, the info panel, the grid.
#pragma once

#include <cstdint>

namespace editor {

void DefineFixedWindows();  // InfoWindow and PromptWindow, once at start-up
void LayoutEditorWindows();
void DrawInfoPanel();
void RedrawEditor();
void DrawGridCells();
void DrawCell(int16_t x, int16_t y, uint8_t code);
void MoveCellCursor(int16_t x, int16_t y, uint8_t v, bool draw);
// The current code at its real size in the preview window.
void ShowPreview();

}  // namespace editor
