// The editor's state.
#include "editor/state.h"

namespace editor {

EditorState E;

uint8_t& Cell(int x, int y) { return E.GlyphGrid[CellIndex(x, y)]; }

}  // namespace editor
