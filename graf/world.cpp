// World coordinates of the current window.
#include "graf/world.h"

#include <cmath>

#include "graf/state.h"

namespace graf {
namespace {

// A world width or height of 0 (a window one pixel wide or high) has no
// scale: every world coordinate then lies on the window's pixel 0 of that
// axis, where the one pixel of the window is.
int16_t WorldToPixel(double w, double origin, int16_t maxPixel, double span) {
  if (span == 0.0) return ClampToInteger(0.0);
  return ClampToInteger((w - origin) * static_cast<double>(maxPixel) / span);
}

}  // namespace

int16_t WorldToPixelX(double wx) { return WorldToPixel(wx, G.Win.WorldX0, G.Win.MaxX, G.Win.WorldXW); }

int16_t WorldToPixelY(double wy) { return WorldToPixel(wy, G.Win.WorldY0, G.Win.MaxY, G.Win.WorldYW); }

int16_t ClampToInteger(double v) {
  if (v > 32766.0) return 32767;
  if (v < -32766.0) return -32767;
  if (std::isnan(v)) return 0;  // no number: pixel 0 rather than an undefined conversion
  return static_cast<int16_t>(std::trunc(v));
}

}  // namespace graf
