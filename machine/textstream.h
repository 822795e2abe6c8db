// A text stream of the run-time: a 128-byte buffer, a count, and four device
// operations (open, transfer, flush, close) that a device driver supplies.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

struct TextStream;
using DevOp = uint16_t (*)(TextStream&);

enum class StreamMode : uint8_t { Closed, Input, Output };

struct TextStream {
  StreamMode mode = StreamMode::Closed;
  uint16_t pos = 0;  // next character of the buffer to read
  uint16_t count = 0;  // characters in the buffer
  std::array<uint8_t, 128> buffer{};
  DevOp open = nullptr;
  DevOp transfer = nullptr;
  DevOp flush = nullptr;
  DevOp close = nullptr;
};

}  // namespace machine
