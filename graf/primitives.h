// Pixel, line and area primitives. Only DrawRectangle takes window
// coordinates and clips; the others take screen coordinates. Whatever
// coordinates reach them, nothing is written outside the frame buffer or the
// text memory: what falls off the screen is dropped.
#pragma once

#include <cstdint>

#include "graf/state.h"

namespace graf {

void PlotPixel(int16_t x, int16_t y);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void FillRow(int16_t x, int16_t y, uint16_t count, uint8_t value);
void FillBlock(int16_t x, int16_t y1, int16_t w, int16_t y2, uint8_t value);
void ReadRow(int16_t x, int16_t y, uint16_t count, uint8_t* destination);
void WriteRow(int16_t x, int16_t y, uint16_t count, const uint8_t* source);
void SaveGraphicsArea(FarPtr image, int16_t x, int16_t y, int16_t w, int16_t h);
void SaveTextArea(FarPtr image, int16_t col, int16_t row, int16_t w, int16_t h);
void RestoreGraphicsArea(FarPtr image, int16_t x, int16_t y, int16_t w, int16_t h);
void RestoreTextArea(FarPtr image, int16_t col, int16_t row, int16_t w, int16_t h);
void SwapIntegers(int16_t& a, int16_t& b);
void SwapIntegers(uint16_t& a, uint16_t& b);

}  // namespace graf
