// A segment:offset address of the machine's memory.
#pragma once

#include <cstdint>

namespace machine {

struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;

  [[nodiscard]] constexpr uint32_t Linear() const {
    return (static_cast<uint32_t>(seg) << 4) + off;
  }
  [[nodiscard]] constexpr bool IsNil() const { return seg == 0 && off == 0; }
  // The address n bytes further on, the offset wrapping within the segment as
  // the machine's addressing does.
  [[nodiscard]] constexpr FarPtr operator+(uint16_t n) const {
    return {seg, static_cast<uint16_t>(off + n)};
  }
  constexpr bool operator==(const FarPtr&) const = default;
};

constexpr FarPtr Nil{};

// The normalised address of a linear address: offset below 16.
constexpr FarPtr FromLinear(uint32_t lin) {
  return {static_cast<uint16_t>(lin >> 4), static_cast<uint16_t>(lin & 15)};
}

}  // namespace machine
