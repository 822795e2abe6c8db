// Display modes and frame-buffer addressing.
#pragma once

#include "graf/state.h"

namespace graf {

void SetUpDisplay();
void BuildTextLines();
void EnterGraphics();
void EnterText();
// The BIOS cursor shape (NormalCursor or IdleCursor).
void SetCursorShape(uint16_t shape);
// The frame-buffer byte that holds pixel (x, y) of the screen. For a pixel off
// the screen (or before SetUpDisplay) a scratch byte outside the frame buffer
// that reads 0 and loses what is written to it, so a span drawn past the
// screen's edge is dropped there.
uint8_t* FrameByte(int16_t x, int16_t y);

}  // namespace graf
