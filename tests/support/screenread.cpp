/*
 * Turns pixels back into text by comparing 8 x 8 cells with the glyphs of the shipped system font.
 * The live screen and a PBM dump each supply a lookup counted from the top row, so both share one
 * matching path. MakeFontFile goes the other way and packs a test's pixels into font bytes.
 */
#include "tests/support/screenread.h"

#include <array>
#include <cstdio>
#include <vector>

#include "tests/support/setfile.h"

namespace testsupport {
namespace {

// Whether pixel x of row `top` (counted from the top) is set.
using PixelFromTop = std::function<bool(int x, int top)>;

// The system font's glyphs, from the shipped file.
const std::vector<std::array<uint8_t, 8>>& SystemGlyphs() {
  static const std::vector<std::array<uint8_t, 8>> glyphs = [] {
    std::vector<std::array<uint8_t, 8>> g(256);
    std::string f = ReadFile(FontsDir() / "8x8font.SET");
    // A file too short for the 7-byte header and 256 glyphs of 8 bytes leaves the table all zero,
    // and then no drawn character is recognised.
    for (int c = 0; c < 256 && f.size() >= 7 + 2048u; ++c)
      for (int k = 0; k < 8; ++k) g[c][k] = static_cast<uint8_t>(f[7 + 8 * c + k]);
    return g;
  }();
  return glyphs;
}

int CharAt(const PixelFromTop& pixel, int col, int row, bool inverse) {
  std::array<uint8_t, 8> cell{};
  for (int k = 0; k < 8; ++k) {
    uint8_t b = 0;
    for (int i = 0; i < 8; ++i)
      if (pixel(8 * col + i, 8 * row + k)) b = static_cast<uint8_t>(b | (0x80 >> i));
    cell[k] = b;
  }
  const auto& glyphs = SystemGlyphs();
  // Printable characters first: several codes may share a glyph.
  std::vector<int> order;
  // The first match wins, so where 0, 32 and 255 are all blank, an empty cell reads as a space.
  for (int c = 32; c < 127; ++c) order.push_back(c);
  for (int c = 128; c < 256; ++c) order.push_back(c);
  for (int c = 0; c < 32; ++c) order.push_back(c);
  order.push_back(127);
  for (int c : order) {
    bool same = true;
    for (int k = 0; k < 8 && same; ++k)
      same = cell[k] == static_cast<uint8_t>(inverse ? ~glyphs[c][k] : glyphs[c][k]);
    if (same) return c;
  }
  return -1;
}

std::string TextAt(const PixelFromTop& pixel, int col, int row, int n, bool inverse) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    int c = CharAt(pixel, col + i, row, inverse);
    s += c < 0 ? '?' : static_cast<char>(c);
  }
  return s;
}

PixelFromTop ScreenPixels(const Rig& rig) {
  // Rig::Pixel counts y up from the bottom, so on a screen 400 high row 0 becomes y 399.
  const int maxY = machine::ScreenHeight(rig.m) - 1;
  return [&rig, maxY](int x, int top) { return rig.Pixel(x, maxY - top); };
}

}  // namespace

int GraphicsChar(const Rig& rig, int col, int row, bool inverse) {
  return CharAt(ScreenPixels(rig), col, row, inverse);
}

std::string GraphicsText(const Rig& rig, int col, int row, int n, bool inverse) {
  return TextAt(ScreenPixels(rig), col, row, n, inverse);
}

std::string PbmText(const std::string& pbm, int col, int row, int n, bool inverse) {
  int width = 0, height = 0;
  std::size_t start = 0;
  // The search from 3 skips the newline after P4 and finds the one that ends the size line: with
  // 640 400 there, the pixels start at byte 11. When that newline is absent, npos + 1 wraps to 0,
  // which the check below takes as no picture.
  if (std::sscanf(pbm.c_str(), "P4\n%d %d\n", &width, &height) == 2) start = pbm.find('\n', 3) + 1;
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  if (start == 0 || pbm.size() < start + rowBytes * static_cast<std::size_t>(height)) return "";
  return TextAt(
      [&](int x, int top) {
        if (x < 0 || x >= width || top < 0 || top >= height) return false;
        const auto b = static_cast<uint8_t>(pbm[start + static_cast<std::size_t>(top) * rowBytes +
                                                static_cast<std::size_t>(x / 8)]);
        return (b & (0x80 >> (x % 8))) != 0;
      },
      col, row, n, inverse);
}

std::string MakeFontFile(int width, int height, int first, int last,
                         const std::function<bool(int, int, int)>& pixel) {
  const int bpr = (width + 7) / 8;
  return SetFile(width, height, first, last, [&](int c, int i) {
    // At width 10 a row takes 2 bytes, so byte 3 is row 1, columns 8 to 15; only 8 and 9 are asked
    // of pixel and the padding bits stay clear.
    const int y = i / bpr, b = i % bpr;
    uint8_t v = 0;
    for (int k = 0; k < 8; ++k) {
      const int x = 8 * b + k;
      if (x < width && pixel(c, x, y)) v = static_cast<uint8_t>(v | (0x80 >> k));
    }
    return v;
  });
}

}  // namespace testsupport
