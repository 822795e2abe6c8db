#include "editor/layout.h"

#include <algorithm>

#include "editor/grid.h"
#include "editor/state.h"
#include "font/fonttable.h"
#include "font/glyph.h"
#include "graf/state.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "machine/word.h"

namespace editor {

using graf::G;
using graf::Opt;

void DefineFixedWindows() {
  // The bottom-right corner of the screen: 21 columns by 13 rows.
  graf::DefineTextWindow(E.InfoWindow, static_cast<int16_t>(G.MaxCol - 20), G.MaxCol,
                         static_cast<int16_t>(G.MaxRow - 12), G.MaxRow);
  graf::SetWindowOptions(E.InfoWindow, Opt(graf::OptDropImage) | Opt(graf::OptTextFrame));
  graf::SetWindowColours(E.InfoWindow, 0, 255);
  graf::DefineTextWindow(E.PromptWindow, 35, 50, 10, 12);
  graf::SetWindowOptions(E.PromptWindow, Opt(graf::OptTextFrame));
}

void LayoutEditorWindows() {
  font::SelectFont(EditedFontSlot);
  const int16_t w = font::F.CurrentFont.width;
  const int16_t h = font::F.CurrentFont.height;

  graf::ReleaseWindow(E.GridWindow);
  graf::DefineWindow(E.GridWindow, 0, static_cast<int16_t>(9 * w + 15), 0,
                     static_cast<int16_t>(5 * h + 6));
  graf::SetWindowOptions(E.GridWindow, Opt(graf::OptDropImage));
  graf::SetWindowColours(E.GridWindow, 255, 0);

  graf::ReleaseWindow(E.PreviewWindow);
  graf::DefineWindow(E.PreviewWindow, static_cast<int16_t>(9 * w + 32),
                     static_cast<int16_t>(10 * w + 36), 0, static_cast<int16_t>(h + 1));
  graf::SetWindowOptions(E.PreviewWindow, Opt(graf::OptDropImage) | Opt(graf::OptFrame));
  graf::SetWindowColours(E.PreviewWindow, 0, 255);

  graf::ReleaseWindow(E.SampleWindow);
  graf::DefineWindow(E.SampleWindow, 0, G.MaxX, 100, static_cast<int16_t>(h + 116));
  graf::SetWindowOptions(E.SampleWindow, Opt(graf::OptDropImage) | Opt(graf::OptFrame));
}

void DrawInfoPanel() {
  font::SelectFont(EditedFontSlot);
  graf::OpenWindow(E.InfoWindow);
  // The name padded with spaces to the width of its row: a shorter name
  // leaves nothing of the one before.
  machine::Str name = E.FontName;
  while (name.size() < static_cast<std::size_t>(std::max<int>(G.Win.MaxCol + 1, 0)) && !name.full())
    name.push_back(' ');
  graf::WriteText(0, 1, name);
  graf::WriteText(0, 2, "Bits:      x");
  graf::WriteNumber(7, 2, font::F.CurrentFont.width, 3, 0);
  graf::WriteNumber(13, 2, font::F.CurrentFont.height, 3, 0);
  graf::WriteText(0, 4, "<F1> g\x86 til tegn");
  graf::WriteText(0, 5, "<F2> slet r\x91kke");
  graf::WriteText(0, 6, "<F3> inds\x91t r\x91kke");
  graf::WriteText(0, 7, "<F4> slet kolonne");
  graf::WriteText(0, 8, "<F5> inds\x91t kol.");
  graf::WriteText(0, 9, "<ESC> for menu");
}

namespace {

// The one-character text of a code (taken modulo 256).
machine::Str CodeText(int16_t code) {
  machine::Str t;
  t.push_back(machine::Lo8(code));
  return t;
}

}  // namespace

void ShowPreview() {
  graf::OpenWindow(E.PreviewWindow);
  font::SelectFont(EditedFontSlot);
  font::DrawStringAt(2, 0, CodeText(E.CurrentCode));
}

void RedrawEditor() {
  font::SelectFont(EditedFontSlot);
  graf::OpenWindow(E.InfoWindow);
  graf::WriteText(0, 3, "Ascii:");
  graf::WriteNumber(7, 3, E.CurrentCode, 3, 0);

  ShowPreview();

  graf::OpenWindow(E.GridWindow);
  font::SelectFont(EditedFontSlot);
  graf::ClearWindow();
  graf::DrawGraphicsFrame();
  UnpackGlyph(E.CurrentCode);
  DrawGridCells();
  font::SelectFont(CellFontSlot);
  // Only records the cursor's place: the editing loop draws it.
  MoveCellCursor(E.CursorX, E.CursorY, Cell(E.CursorX, E.CursorY), false);
  font::SelectFont(EditedFontSlot);
}

void DrawGridCells() {
  const int16_t w = font::F.CurrentFont.width;
  const int16_t h = font::F.CurrentFont.height;
  font::SelectFont(CellFontSlot);
  // Drawing changes only the frame buffer, so the window's origin, the cell
  // font's positions and the grid are read once. A sound font is never larger
  // than the grid.
  const int columns = std::min<int>(w, GridSize);
  const int rows = std::min<int>(h, GridSize);
  const int16_t winX = G.Win.X;
  const int16_t winY = G.Win.Y;
  for (int x = 1; x <= columns; ++x)
    font::DrawGlyphColumn(static_cast<int16_t>(9 * x + winX), static_cast<int16_t>(5 + winY), 5,
                          &E.GlyphGrid[CellIndex(x, 1)], rows);
}

void DrawCell(int16_t x, int16_t y, uint8_t code) {
  font::DrawGlyph(static_cast<int16_t>(9 * x + G.Win.X), static_cast<int16_t>(5 * y + G.Win.Y),
                  font::F.CurrentFont.GlyphOffsets[code]);
}

void MoveCellCursor(int16_t x, int16_t y, uint8_t v, bool draw) {
  const auto& offsets = font::F.CurrentFont.GlyphOffsets;
  // In DrawMode 255 every cell glyph covers its whole 8 x 4 cell, so each
  // draw replaces the cell's look: no erase step.
  if (draw) font::DrawGlyph(E.CursorPixelX, E.CursorPixelY, offsets[E.CursorValue & 1]);
  const auto px = static_cast<int16_t>(9 * x + G.Win.X);
  const auto py = static_cast<int16_t>(5 * y + G.Win.Y);
  if (draw) font::DrawGlyph(px, py, offsets[static_cast<uint8_t>((v & 1) + 2)]);
  E.CursorPixelX = px;
  E.CursorPixelY = py;
  E.CursorValue = v;
}

}  // namespace editor
