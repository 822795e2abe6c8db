// Window records, the window stack, window definition, clearing and frames.
#pragma once

#include <cstdint>

#include "graf/state.h"

namespace graf {

// The record at a window reference. Nil holds no window: GrafError 3.
WindowRec& Rec(WindowRef w);
// True when w names a defined window: ScreenWindow, or a window in OpenList
// or ClosedList. A reference to a released record names none.
bool IsWindow(WindowRef w);

// ---- The window stack.
void SelectWindow(WindowRef w);
void OpenWindow(WindowRef& ref);
void CloseWindow(WindowRef& ref);
// Also sets the caller's reference to Nil, so that a stale reference can
// never name a later window at the same address.
void ReleaseWindow(WindowRef& ref);
void SetWindowColours(WindowRef& ref, uint16_t mode, uint16_t background);
void SetWindowAttr(WindowRef& ref, uint8_t index);
void SetWindowTitle(WindowRef& ref, machine::Str text);
void SetAttrEntry(int16_t index, uint8_t foreground, uint8_t background);
uint16_t ImageBytes(WindowRef w);
void AllocImage(WindowRef w, uint16_t size);
void FreeImage(WindowRef w);
void SaveBackground(WindowRef w);
void ExchangeImage(WindowRef w);
bool RectsOverlap(WindowRef a, WindowRef b);
bool InList(WindowRef head, WindowRef w);
bool UnlinkWindow(WindowRef& head, WindowRef w, bool lift);

// ---- Definition.
void DefineWindow(WindowRef& ref, int16_t xl, int16_t xr, int16_t yb, int16_t yt);
void DefineTextWindow(WindowRef& ref, int16_t c1, int16_t c2, int16_t r1, int16_t r2);
void DefineLinesWindow(WindowRef& ref, int16_t c1, int16_t c2, int16_t r1, int16_t r2, FarPtr lines);
void SetWindowOptions(WindowRef& ref, uint8_t options);  // bit n: option n

// ---- Clearing, frames and title bars of the current window.
void ClearWindow();
void DrawTitleBar();
void DrawGraphicsFrame();
void DrawTextFrame();
void DrawWindowLines();
void GotoWindowXY(int16_t col, int16_t row);

}  // namespace graf
