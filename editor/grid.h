// The glyph grid: conversions with the edited font and row and column shifts.
#pragma once

#include <cstdint>

namespace editor {

void UnpackGlyph(int16_t code);
void PackGlyph(int16_t code);
void DeleteGridRow(int16_t y);
void InsertGridRow(int16_t y);
void DeleteGridColumn(int16_t x);
void InsertGridColumn(int16_t x);

}  // namespace editor
