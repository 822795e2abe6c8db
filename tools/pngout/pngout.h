// The one PNG encoder of the host-side programs (tegn's graphics dump,
// tegn-convert's sheets): a grey image in memory to the bytes of a PNG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pngout {

// A grey image: rows from the top down, each `stride` bytes apart; 1 bit a
// pixel (the leftmost in the most significant bit, 0 black) or 8 bits (0
// black, 255 white).
struct GreyImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 8;  // 1 or 8
  const uint8_t* pixels = nullptr;
  std::size_t stride = 0;
};

// Text chunks (tEXt), keyword and value, in the order given.
using Texts = std::vector<std::pair<std::string, std::string>>;

struct Encoded {
  bool ok = false;
  std::string bytes;  // the PNG file when ok
  std::string error;  // libpng's reason otherwise
};

Encoded EncodeGrey(const GreyImage& image, const Texts& texts = {});

}  // namespace pngout
