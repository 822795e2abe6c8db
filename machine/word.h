// 16-bit arithmetic of the system made explicit: where a value wraps or is
// cut to 8 or 16 bits, the code says so through these helpers.
#pragma once

#include <cstdint>

namespace machine {

// The low 16 bits of v as a signed word (two's-complement wrap-around).
constexpr int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
// The low 16 bits of v as an unsigned word.
constexpr uint16_t Word(int32_t v) { return static_cast<uint16_t>(v); }
// The low 8 bits of v.
constexpr uint8_t Lo8(int32_t v) { return static_cast<uint8_t>(v); }
constexpr uint8_t Hi8(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
constexpr uint16_t MakeWord(uint8_t hi, uint8_t lo) {
  return static_cast<uint16_t>((hi << 8) | lo);
}

}  // namespace machine
