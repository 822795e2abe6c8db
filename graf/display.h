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
// The frame-buffer byte that holds pixel (x, y) of the screen.
uint8_t* FrameByte(int16_t x, int16_t y);

}  // namespace graf
