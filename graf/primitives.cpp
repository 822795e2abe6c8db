// Pixel, line and area primitives over the frame buffer and the text memory.
// Every frame-buffer byte is found through ColumnOffsets and RowOffsets. What
// falls off the screen (x outside 0..MaxX, y outside 0..MaxY, cells outside
// 25 lines of 80) is dropped on writing and reads as 0; the test is made once
// per call or per row, never inside the byte loops.
#include "graf/primitives.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "machine/memory.h"
#include "machine/word.h"

namespace graf {
namespace {

constexpr int32_t TextLineCount = 25;
constexpr int32_t TextLineBytes = 160;  // 80 cells of character and attribute
constexpr uint32_t ImageHeader = 4;     // bytes per row, rows - 1

bool DisplayReady() { return G.FrameSegment != 0; }

bool RowOnScreen(int32_t y) { return DisplayReady() && y >= 0 && y <= G.MaxY; }

// The frame-buffer bytes of row y: index with ColumnOffsets.
uint8_t* FrameRow(int32_t y) {
  return machine::Ptr(machine::FarPtr{G.FrameSegment, G.RowOffsets[static_cast<std::size_t>(y)]});
}

// The bytes k = first..last (of count, from the byte of pixel x, 8 pixels a
// step) whose pixel x + 8k lies on the screen; empty when first > last.
struct Span {
  int32_t first;
  int32_t last;
};

Span RowSpan(int32_t x, uint32_t count) {
  const int32_t first = x >= 0 ? 0 : (-x + 7) / 8;
  const int32_t room = G.MaxX - x;
  const int32_t last = room < 0 ? -1 : std::min<int32_t>(static_cast<int32_t>(count) - 1, room / 8);
  return {first, last};
}

// The same for bytes of a text line, start being the first byte's place in it.
Span LineSpan(int32_t start, uint32_t count) {
  const int32_t first = std::max<int32_t>(0, -start);
  const int32_t last = std::min<int32_t>(static_cast<int32_t>(count), TextLineBytes - start) - 1;
  return {first, last};
}

uint8_t* TextLine(int32_t line) {
  if (line < 0 || line >= TextLineCount) return nullptr;
  const machine::FarPtr p = G.TextLines[static_cast<std::size_t>(line)];
  return p.IsNil() ? nullptr : machine::Ptr(p);
}

// Bytes of the machine's memory from p on: an image never reaches past it.
uint32_t Room(machine::FarPtr p) {
  const uint32_t lin = p.Linear();
  return lin < machine::MemorySize ? machine::MemorySize - lin : 0;
}

// How many image rows of n bytes fit after the header in room bytes.
uint32_t RowsThatFit(uint32_t rows, uint32_t n, uint32_t room) {
  if (room < ImageHeader) return 0;
  if (n == 0) return rows;
  return std::min(rows, (room - ImageHeader) / n);
}

uint16_t GraphicsRowBytes(int16_t w) { return static_cast<uint16_t>(machine::Word(w + 7) / 8); }
uint16_t TextRowBytes(int16_t w) { return machine::Word(2 * (w + 1)); }

void PutHeader(uint8_t* p, uint16_t n, int16_t h) {
  const uint16_t hw = machine::Word(h);
  p[0] = machine::Lo8(n);
  p[1] = machine::Hi8(n);
  p[2] = machine::Lo8(hw);
  p[3] = machine::Hi8(hw);
}

uint16_t SavedRowBytes(const uint8_t* p) { return machine::MakeWord(p[1], p[0]); }
int16_t SavedLastRow(const uint8_t* p) { return static_cast<int16_t>(machine::MakeWord(p[3], p[2])); }

void Plot(int32_t x, int32_t y) {
  if (!RowOnScreen(y) || x < 0 || x > G.MaxX) return;
  uint8_t& b = FrameRow(y)[G.ColumnOffsets[static_cast<std::size_t>(x)]];
  const auto m = static_cast<uint8_t>(0x80u >> (x % 8));
  switch (machine::Lo8(G.Win.Mode)) {
    case 255: b = static_cast<uint8_t>(b | m); break;
    case 0: b = static_cast<uint8_t>(b & ~m); break;
    default: b = static_cast<uint8_t>(b ^ m); break;
  }
}

void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t sx = (x2 > x1) - (x2 < x1);
  const int32_t sy = (y2 > y1) - (y2 < y1);
  const int32_t dx = sx * (x2 - x1);
  const int32_t dy = sy * (y2 - y1);
  uint16_t p = G.LinePattern;
  int32_t x = x1, y = y1;
  // The pattern turns one bit per point; a 0 bit coming out of bit 15 draws.
  auto step = [&p, &x, &y] {
    const bool skip = (p & 0x8000u) != 0;
    p = static_cast<uint16_t>((p << 1) | (p >> 15));
    if (!skip) Plot(x, y);
  };
  if (dy < dx) {
    int32_t e = 2 * dy - dx;
    for (;;) {
      step();
      if (x == x2) return;
      x += sx;
      if (e < 0) {
        e += 2 * dy;
      } else {
        e += 2 * dy - 2 * dx;
        y += sy;
      }
    }
  }
  int32_t e = 2 * dx - dy;
  for (;;) {
    step();
    if (y == y2) return;
    y += sy;
    if (e < 0) {
      e += 2 * dx;
    } else {
      e += 2 * dx - 2 * dy;
      x += sx;
    }
  }
}

void ReadRowAt(int32_t x, int32_t y, uint32_t count, uint8_t* destination) {
  if (count == 0) return;
  const Span s = RowOnScreen(y) ? RowSpan(x, count) : Span{0, -1};
  if (s.first > s.last) {
    std::memset(destination, 0, count);
    return;
  }
  std::memset(destination, 0, static_cast<std::size_t>(s.first));
  const uint8_t* row = FrameRow(y);
  int32_t px = x + 8 * s.first;
  for (int32_t k = s.first; k <= s.last; ++k, px += 8)
    destination[k] = row[G.ColumnOffsets[static_cast<std::size_t>(px)]];
  std::memset(destination + s.last + 1, 0, count - static_cast<uint32_t>(s.last + 1));
}

void WriteRowAt(int32_t x, int32_t y, uint32_t count, const uint8_t* source) {
  if (!RowOnScreen(y)) return;
  const Span s = RowSpan(x, count);
  uint8_t* row = FrameRow(y);
  int32_t px = x + 8 * s.first;
  for (int32_t k = s.first; k <= s.last; ++k, px += 8)
    row[G.ColumnOffsets[static_cast<std::size_t>(px)]] = source[k];
}

void FillRowAt(int32_t x, int32_t y, uint32_t count, uint8_t value) {
  if (!RowOnScreen(y)) return;
  const Span s = RowSpan(x, count);
  uint8_t* row = FrameRow(y);
  int32_t px = x + 8 * s.first;
  for (int32_t k = s.first; k <= s.last; ++k, px += 8)
    row[G.ColumnOffsets[static_cast<std::size_t>(px)]] = value;
}

}  // namespace

void PlotPixel(int16_t x, int16_t y) { Plot(x, y); }

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { Line(x1, y1, x2, y2); }

void DrawRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  int32_t l = x1, b = y1, r = x2, t = y2;
  // Corners given the other way round describe the same rectangle.
  if (l > r) std::swap(l, r);
  if (b > t) std::swap(b, t);
  bool left = true, bottom = true, right = true, top = true;
  if (l < 0) {
    l = 0;
    left = false;
  }
  if (b < 0) {
    b = 0;
    bottom = false;
  }
  if (r > G.Win.MaxX) {
    r = G.Win.MaxX;
    right = false;
  }
  if (t > G.Win.MaxY) {
    t = G.Win.MaxY;
    top = false;
  }
  if (l > r || b > t) return;  // the rectangle lies wholly outside the window
  l += G.Win.X;
  r += G.Win.X;
  b += G.Win.Y;
  t += G.Win.Y;
  if (bottom) Line(l, b, r, b);
  if (right) Line(r, b, r, t);
  if (top) Line(r, t, l, t);
  if (left) Line(l, t, l, b);
}

void FillRow(int16_t x, int16_t y, uint16_t count, uint8_t value) { FillRowAt(x, y, count, value); }

void FillBlock(int16_t x, int16_t y1, int16_t w, int16_t y2, uint8_t value) {
  const uint16_t n = GraphicsRowBytes(w);
  if (n == 0 || !DisplayReady()) return;
  const int32_t from = std::max<int32_t>(y1, 0);
  const int32_t to = std::min<int32_t>(y2, G.MaxY);
  for (int32_t y = from; y <= to; ++y) FillRowAt(x, y, n, value);
}

void ReadRow(int16_t x, int16_t y, uint16_t count, uint8_t* destination) {
  ReadRowAt(x, y, count, destination);
}

void WriteRow(int16_t x, int16_t y, uint16_t count, const uint8_t* source) {
  WriteRowAt(x, y, count, source);
}

void SaveGraphicsArea(FarPtr image, int16_t x, int16_t y, int16_t w, int16_t h) {
  const uint32_t room = Room(image);
  if (room < ImageHeader) return;
  uint8_t* p = machine::Ptr(image);
  const uint16_t n = GraphicsRowBytes(w);
  PutHeader(p, n, h);
  const uint32_t rows = RowsThatFit(h < 0 ? 0u : static_cast<uint32_t>(h) + 1u, n, room);
  for (uint32_t r = 0; r < rows; ++r)
    ReadRowAt(x, y + static_cast<int32_t>(r), n, p + ImageHeader + r * n);
}

void SaveTextArea(FarPtr image, int16_t col, int16_t row, int16_t w, int16_t h) {
  const uint32_t room = Room(image);
  if (room < ImageHeader) return;
  uint8_t* p = machine::Ptr(image);
  const uint16_t n = TextRowBytes(w);
  PutHeader(p, n, h);
  const uint32_t rows = RowsThatFit(h < 0 ? 0u : static_cast<uint32_t>(h) + 1u, n, room);
  const int32_t start = 2 * static_cast<int32_t>(col);
  for (uint32_t r = 0; r < rows; ++r) {
    uint8_t* dest = p + ImageHeader + r * n;
    std::memset(dest, 0, n);
    const uint8_t* line = TextLine(row + static_cast<int32_t>(r));
    const Span s = LineSpan(start, n);
    if (line && s.first <= s.last)
      std::memcpy(dest + s.first, line + start + s.first, static_cast<std::size_t>(s.last - s.first + 1));
  }
}

void RestoreGraphicsArea(FarPtr image, int16_t x, int16_t y, int16_t w, int16_t h) {
  const uint32_t room = Room(image);
  if (room < ImageHeader) return;
  const uint8_t* p = machine::Ptr(image);
  const uint16_t n = SavedRowBytes(p);
  const int16_t last = std::min(SavedLastRow(p), h);
  if (last < 0) return;
  const uint16_t k = std::min(n, GraphicsRowBytes(w));
  const uint32_t rows = RowsThatFit(static_cast<uint32_t>(last) + 1u, n, room);
  for (uint32_t r = 0; r < rows; ++r)
    WriteRowAt(x, y + static_cast<int32_t>(r), k, p + ImageHeader + r * n);
}

void RestoreTextArea(FarPtr image, int16_t col, int16_t row, int16_t w, int16_t h) {
  const uint32_t room = Room(image);
  if (room < ImageHeader) return;
  const uint8_t* p = machine::Ptr(image);
  const uint16_t n = SavedRowBytes(p);
  const int16_t last = std::min(SavedLastRow(p), h);
  if (last < 0) return;
  const uint16_t k = std::min(n, TextRowBytes(w));
  const uint32_t rows = RowsThatFit(static_cast<uint32_t>(last) + 1u, n, room);
  const int32_t start = 2 * static_cast<int32_t>(col);
  const Span s = LineSpan(start, k);
  if (s.first > s.last) return;
  for (uint32_t r = 0; r < rows; ++r) {
    uint8_t* line = TextLine(row + static_cast<int32_t>(r));
    if (line)
      std::memcpy(line + start + s.first, p + ImageHeader + r * n + s.first,
                  static_cast<std::size_t>(s.last - s.first + 1));
  }
}

void SwapIntegers(int16_t& a, int16_t& b) { std::swap(a, b); }
void SwapIntegers(uint16_t& a, uint16_t& b) { std::swap(a, b); }

}  // namespace graf
