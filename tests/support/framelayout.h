// The frame buffer's layout as the screen gives it, worked out here on its own
// rather than from graf's tables: strips 16 pixels wide, each strip one word a
// row from the top row down, the left 8 pixels of a row in the word's second
// byte, the most significant bit leftmost.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace testsupport {

struct FrameLayout {
  int width = 0, height = 0;
  uint32_t strip = 0;  // bytes from one strip to the next
  uint32_t base = 0;   // linear address of the frame buffer

  // The byte of pixel x on row `top` (counted from the top), from base.
  [[nodiscard]] uint32_t OffsetFromTop(int x, int top) const {
    return static_cast<uint32_t>(x / 16) * strip + 1 - static_cast<uint32_t>((x / 8) % 2) +
           2 * static_cast<uint32_t>(top);
  }
  // The linear address of pixel (x, y), y counting up from the bottom row.
  [[nodiscard]] uint32_t Byte(int x, int y) const { return base + OffsetFromTop(x, height - 1 - y); }
  [[nodiscard]] static uint8_t Bit(int x) { return static_cast<uint8_t>(0x80 >> (x % 8)); }
  [[nodiscard]] bool Pixel(const std::vector<uint8_t>& memory, int x, int y) const {
    return (memory[Byte(x, y)] & Bit(x)) != 0;
  }
  // A byte that holds pixels of the screen (the tail of each strip of the
  // large screen holds none).
  [[nodiscard]] bool IsScreenByte(uint32_t linear) const {
    const uint32_t strips = static_cast<uint32_t>(width / 16);
    if (linear < base || linear >= base + strips * strip) return false;
    return (linear - base) % strip < static_cast<uint32_t>(2 * height);
  }
};

inline FrameLayout FrameLayoutOf(const machine::Machine& m) {
  return {machine::ScreenWidth(m), machine::ScreenHeight(m), m.config.largeScreen ? 704u : 512u,
          static_cast<uint32_t>(machine::FrameSegmentOf(m)) << 4};
}

}  // namespace testsupport
