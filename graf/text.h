// Text by character cell of the current window, in both display modes: the
// console in text mode, the 8 x 8 system font in graphics mode.
#pragma once

#include <cstdint>

#include "machine/text.h"

namespace graf {

void WriteText(int16_t col, int16_t row, machine::Str text);
void WriteNumber(int16_t col, int16_t row, double value, int16_t width, int16_t decimals);
void DrawSystemText(int16_t x, int16_t y, machine::Str text);
void PutSystemText(machine::Str text, int16_t x, int16_t y);
void WriteConsoleText(int16_t col, int16_t row, machine::Str text);
machine::Str RepeatChar(int16_t n, uint8_t c);
// The bell: character 7 written to standard output, which the console sounds.
void RingBell();
// The value in fixed-point notation, right-aligned in width characters (wider
// when it needs more), at most 100 characters.
machine::Str FormatNumber(double value, int16_t width, int16_t decimals);

}  // namespace graf
