// World coordinates of the current window.
#pragma once

#include <cstdint>

namespace graf {

int16_t WorldToPixelX(double wx);
int16_t WorldToPixelY(double wy);
int16_t ClampToInteger(double v);

}  // namespace graf
