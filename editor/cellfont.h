// The editor's built-in cell font and its initialisation.
#pragma once

#include <array>
#include <cstdint>

namespace editor {

// The 8 x 4 cell font: empty, full, the cursor on a clear and on a set cell.
constexpr std::array<uint8_t, 16> CellFontGlyphBytes = {
    0x00, 0x00, 0x00, 0x00,  // 0: a cell that is 0
    0xFF, 0xFF, 0xFF, 0xFF,  // 1: a cell that is 1
    0x18, 0xFF, 0xFF, 0x18,  // 2: the cursor on a clear cell
    0xE7, 0x00, 0x00, 0xE7,  // 3: the cursor on a set cell
};

void EditorInit();

}  // namespace editor
