// The keys that the soak and the editor fuzzer press: weighted toward menu
// letters, cursor keys, Return, digits and Escape. Header-only, so that the
// fuzz targets need no test framework.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace testsupport {

struct SoakKey {
  uint8_t ch;
  uint8_t scan;
  const char* token;  // as a key script writes it
  uint8_t weight;
};

// clang-format off
inline constexpr std::array<SoakKey, 44> SoakKeys = {{
    // menu letters
    {'f', 0x21, "\"f\"", 6}, {'r', 0x13, "\"r\"", 6}, {'t', 0x14, "\"t\"", 6}, {'p', 0x19, "\"p\"", 4},
    {'k', 0x25, "\"k\"", 3}, {'u', 0x16, "\"u\"", 3}, {'n', 0x31, "\"n\"", 3}, {'h', 0x23, "\"h\"", 2},
    {'g', 0x22, "\"g\"", 2}, {'a', 0x1E, "\"a\"", 2}, {'+', 0x0D, "\"+\"", 4}, {'-', 0x0C, "\"-\"", 4},
    {'F', 0x21, "\"F\"", 1}, {'T', 0x14, "\"T\"", 1}, {'x', 0x2D, "\"x\"", 1}, {0x91, 0, "\"\xC3\xA6\"", 1},
    // cursor keys and their companions
    {0, 0x48, "Up", 8}, {0, 0x50, "Down", 8}, {0, 0x4B, "Left", 8}, {0, 0x4D, "Right", 8},
    {0, 0x47, "Home", 3}, {0, 0x4F, "End", 3}, {0, 0x49, "PgUp", 3}, {0, 0x51, "PgDn", 3},
    {0, 0x52, "Ins", 1}, {0, 0x53, "Del", 2},
    // editing and leaving
    {13, 0x1C, "Enter", 10}, {27, 0x01, "Esc", 8}, {32, 0x39, "Space", 5}, {9, 0x0F, "Tab", 2},
    {8, 0x0E, "Backspace", 2}, {25, 0x15, "Ctrl-Y", 2},
    // F1 to F5
    {0, 0x3B, "F1", 2}, {0, 0x3C, "F2", 2}, {0, 0x3D, "F3", 2}, {0, 0x3E, "F4", 2}, {0, 0x3F, "F5", 2},
    // digits
    {'0', 0x0B, "\"0\"", 3}, {'1', 0x02, "\"1\"", 3}, {'2', 0x03, "\"2\"", 3}, {'3', 0x04, "\"3\"", 2},
    {'9', 0x0A, "\"9\"", 2}, {'$', 0x05, "\"$\"", 1}, {0, 0, "key:0,0", 1},
}};
// clang-format on

inline const SoakKey& PickKey(uint32_t r) {
  uint32_t total = 0;
  for (const auto& k : SoakKeys) total += k.weight;
  uint32_t x = r % total;
  for (const auto& k : SoakKeys) {
    if (x < k.weight) return k;
    x -= k.weight;
  }
  return SoakKeys[0];
}

}  // namespace testsupport
