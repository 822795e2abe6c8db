/*
 * Checks how world coordinates, held as doubles, become whole window pixels: the distance from the
 * origin is multiplied by the highest pixel number, divided by the span, cut toward zero and
 * limited to the integer range. The mapping reads its window from the global G, so those tests
 * fill G before they convert; the clamp is also tested alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "graf/state.h"
#include "graf/world.h"
#include "tests/support/casename.h"

namespace {

using graf::G;

struct WorldCase {
  const char* name;
  double origin, span;
  int16_t maxPixel;
  double world;
  // May lie outside 0..maxPixel, since the mapping does not cut at the window: -2.9 gives -2.
  int16_t pixel;
};

// clang-format off
const WorldCase worldCases[] = {
    {"Whole",          0.0,  99.0, 99,   37.0,   37},
    {"Truncated",      0.0,  99.0, 99,   37.9,   37},
    {"SmallNegative",  0.0,  99.0, 99,   -0.5,    0},
    {"Negative",       0.0,  99.0, 99,   -2.9,   -2},
    {"Origin",       100.0,  50.0, 99,  100.0,    0},
    {"FarEnd",       100.0,  50.0, 99,  150.0,   99},
    {"Middle",       100.0,  50.0, 99,  125.0,   49},
    {"FarAway",        0.0,  99.0, 99,    1e9, 32767},
    {"FarBelow",       0.0,  99.0, 99,   -1e9, -32767},
    {"NoSpan",         0.0,   0.0,  0,   12.5,    0},
    {"NoSpanOrigin",  40.0,   0.0,  0,   -3.0,    0},
};
// clang-format on

class World : public ::testing::TestWithParam<WorldCase> {};

// Both axes compute the same mapping from their own values.
TEST_P(World, MapsToWindowPixels) {
  const WorldCase& t = GetParam();
  // G outlives a test, so a fresh state keeps values of an earlier case out of this one.
  G = graf::GrafState{};
  G.Win.WorldX0 = t.origin;
  G.Win.WorldXW = t.span;
  G.Win.MaxX = t.maxPixel;
  G.Win.WorldY0 = t.origin;
  G.Win.WorldYW = t.span;
  G.Win.MaxY = t.maxPixel;
  EXPECT_EQ(graf::WorldToPixelX(t.world), t.pixel);
  EXPECT_EQ(graf::WorldToPixelY(t.world), t.pixel);
}

INSTANTIATE_TEST_SUITE_P(WorldCoordinates, World, ::testing::ValuesIn(worldCases), testsupport::CaseName{});

TEST(WorldCoordinates, AxesUseTheirOwnValues) {
  G = graf::GrafState{};
  G.Win.WorldX0 = 10;
  G.Win.WorldXW = 20;
  G.Win.MaxX = 199;
  G.Win.WorldY0 = 0;
  G.Win.WorldYW = 0;  // a window one pixel high
  G.Win.MaxY = 0;
  EXPECT_EQ(graf::WorldToPixelX(20.0), 99);  // 10 * 199 / 20 = 99.5
  // A span of 0 gives pixel 0 for a world value away from the origin too.
  EXPECT_EQ(graf::WorldToPixelY(20.0), 0);
}

struct ClampCase {
  double v;
  int16_t result;
};

class Clamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Clamp, LimitsAndTruncation) {
  EXPECT_EQ(graf::ClampToInteger(GetParam().v), GetParam().result) << GetParam().v;
}

constexpr double Inf = std::numeric_limits<double>::infinity();

// The limit takes over just past 32766: 32766.5 gives 32767, where truncation alone would give
// 32766. The lower limit is -32767, not -32768.
INSTANTIATE_TEST_SUITE_P(
    WorldCoordinates, Clamp,
    ::testing::Values(ClampCase{32766.0, 32766}, ClampCase{32766.5, 32767}, ClampCase{1.0e6, 32767},
                      ClampCase{-32766.0, -32766}, ClampCase{-32766.5, -32767},
                      ClampCase{-1.0e6, -32767}, ClampCase{0.99, 0}, ClampCase{-0.99, 0},
                      ClampCase{Inf, 32767}, ClampCase{-Inf, -32767},
                      ClampCase{std::numeric_limits<double>::quiet_NaN(), 0}));

}  // namespace
