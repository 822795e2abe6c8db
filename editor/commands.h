// The editor's commands besides the glyph editing loop.
#pragma once

namespace editor {

// The new-font dialog confirmed. Returns false when its values were
// rejected (the edited font is then unchanged).
bool NewFontFromDialog();
void SaveEditedFont();
// "Hent font": the font named FontName taken into the editor; the bell when
// it could not be loaded.
void LoadEditedFont();
void CopyGlyph();
void PasteGlyph();
void ShowSample();
void OnTypedChar();
void OnTypedCode();
void NextCode();
void PreviousCode();

}  // namespace editor
