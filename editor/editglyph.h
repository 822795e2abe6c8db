// The glyph editing loop.
#pragma once

namespace editor {

void EditGlyph();

}  // namespace editor
