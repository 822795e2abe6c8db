// Pixel, line and area primitives over the frame buffer and the text memory.
// Every frame-buffer byte is found through ColumnOffsets and RowOffsets. What
// falls off the screen (x outside 0..MaxX, y outside 0..MaxY, cells outside
// 25 lines of 80) is dropped on writing and reads as 0; the test is made once
// per call or per row, never inside the byte loops.
//
// The block operations walk the frame buffer strip by strip. Two tables give
// its shape: the two bytes of a strip row (pixels 0..7 and 8..15 of the strip)
// are neighbours, the left one at the higher address, and the rows of a strip
// are consecutive words, the top row first. So the rows y1..y2 of a whole
// strip are one run of 2 * (y2 - y1 + 1) bytes from RowOffsets[y2] on.
#include "graf/primitives.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <utility>

#include "graf/lanes.h"
#include "machine/memory.h"
#include "machine/services.h"
#include "machine/word.h"

namespace graf {
namespace {

constexpr int32_t TextLineCount = machine::TextRows;
constexpr int32_t TextLineBytes = machine::TextLineBytes;  // the cells' character and attribute
constexpr uint32_t ImageHeader = 4;     // bytes per row, rows - 1
constexpr int32_t RowStep = 2;          // bytes from a strip row to the one below it

bool DisplayReady() { return G.FrameSegment != 0; }

bool RowOnScreen(int32_t y) { return DisplayReady() && y >= 0 && y <= G.MaxY; }

uint8_t* Frame() { return machine::Ptr(machine::FarPtr{G.FrameSegment, 0}); }

uint16_t Col(int32_t x) { return G.ColumnOffsets[static_cast<std::size_t>(x)]; }
uint16_t RowAt(int32_t y) { return G.RowOffsets[static_cast<std::size_t>(y)]; }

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

// The same for rows r = 0..count - 1 from screen row y.
Span RowsOnScreen(int32_t y, uint32_t count) {
  if (!DisplayReady() || count == 0) return {0, -1};
  const int32_t first = std::max<int32_t>(0, -y);
  const int32_t last = static_cast<int32_t>(std::min<int64_t>(int64_t{count} - 1, int64_t{G.MaxY} - y));
  return {first, last};
}

// The bytes of a text line that lie on it, start being the first byte's
// place in it.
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

// True when the bytes of an image (header and rows) lie clear of the frame
// buffer's segment: then the frame can be read or written in any order. An
// image inside it is copied row by row, byte by byte, as the rows come.
bool ClearOfFrame(machine::FarPtr image, uint32_t bytes) {
  const uint32_t lin = image.Linear();
  const uint32_t frame = static_cast<uint32_t>(G.FrameSegment) << 4;
  return lin + bytes <= frame || lin >= frame + 0x10000u;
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

// The rows of an image that an area is saved into or restored from: n bytes
// a row, k of them moved (all n when saving; when restoring as many as the
// image and the area both have), count rows (those that lie in the machine's
// memory; when restoring, of those the image holds up to the area's last).
// clear: the image lies clear of the frame buffer's segment.
struct ImageRows {
  uint8_t* rows = nullptr;
  uint16_t n = 0, k = 0;
  uint32_t count = 0;
  bool clear = false;
};

ImageRows RowsOfImage(FarPtr image, uint16_t n, uint16_t k, uint32_t rows, uint32_t room) {
  const uint32_t count = RowsThatFit(rows, n, room);
  return {machine::Ptr(image) + ImageHeader, n, k, count, ClearOfFrame(image, ImageHeader + count * n)};
}

// An image for an area of h + 1 rows of n bytes, its header written. No
// rows when not even the header fits.
ImageRows ImageToSave(FarPtr image, uint16_t n, int16_t h) {
  const uint32_t room = Room(image);
  if (room < ImageHeader) return {};
  PutHeader(machine::Ptr(image), n, h);
  return RowsOfImage(image, n, n, h < 0 ? 0u : static_cast<uint32_t>(h) + 1u, room);
}

// A saved image for an area of rows 0..h, k bytes a row. No rows when not
// even the header fits or the image has no rows.
ImageRows ImageToRestore(FarPtr image, uint16_t k, int16_t h) {
  const uint32_t room = Room(image);
  if (room < ImageHeader) return {};
  const uint8_t* p = machine::Ptr(image);
  const uint16_t n = SavedRowBytes(p);
  const int16_t last = std::min(SavedLastRow(p), h);
  if (last < 0) return {};
  return RowsOfImage(image, n, std::min(n, k), static_cast<uint32_t>(last) + 1u, room);
}

// Calls pair(k, at) for bytes k and k + 1 that share a strip row, found at
// frame offsets at + 1 and at (plus RowOffsets), and single(k, at) for a byte
// whose neighbour in its strip lies outside the bytes: bytes k = 0..count - 1
// from the byte of pixel x, all on the screen.
template <class Pair, class Single>
void ForEachStrip(int32_t x, int32_t count, Pair pair, Single single) {
  int32_t k = 0;
  while (k < count) {
    const uint16_t at = Col(x);
    if (k + 1 < count && Col(x + 8) + 1 == at) {
      pair(k, Col(x + 8));
      k += 2;
      x += 16;
    } else {
      single(k, at);
      k += 1;
      x += 8;
    }
  }
}

// ---- Pixels and lines.

struct SetBits {
  static void Apply(uint8_t& b, uint8_t m) { b = static_cast<uint8_t>(b | m); }
};
struct ClearBits {
  static void Apply(uint8_t& b, uint8_t m) { b = static_cast<uint8_t>(b & ~m); }
};
struct FlipBits {
  static void Apply(uint8_t& b, uint8_t m) { b = static_cast<uint8_t>(b ^ m); }
};

// Calls f with the operation of the current DrawMode.
template <class F>
void WithMode(F f) {
  switch (machine::Lo8(G.Win.Mode)) {
    case 255: f(SetBits{}); break;
    case 0: f(ClearBits{}); break;
    default: f(FlipBits{}); break;
  }
}

uint8_t PixelMask(int32_t x) { return static_cast<uint8_t>(0x80u >> (x % 8)); }

template <class Op>
void PlotIn(uint8_t* fb, int32_t x, int32_t y) {
  if (y < 0 || y > G.MaxY || x < 0 || x > G.MaxX) return;
  Op::Apply(fb[RowAt(y) + Col(x)], PixelMask(x));
}

// The pixels x1..x2 (x1 <= x2) of row y, whole bytes at a time.
template <class Op>
void HorizontalIn(uint8_t* fb, int32_t x1, int32_t x2, int32_t y) {
  if (y < 0 || y > G.MaxY) return;
  x1 = std::max<int32_t>(x1, 0);
  x2 = std::min<int32_t>(x2, G.MaxX);
  if (x1 > x2) return;
  uint8_t* row = fb + RowAt(y);
  const int32_t c1 = x1 / 8, c2 = x2 / 8;
  const auto head = static_cast<uint8_t>(0xFFu >> (x1 % 8));
  const auto tail = static_cast<uint8_t>(0xFFu << (7 - x2 % 8));
  if (c1 == c2) {
    Op::Apply(row[Col(x1)], static_cast<uint8_t>(head & tail));
    return;
  }
  Op::Apply(row[Col(x1)], head);
  for (int32_t c = c1 + 1; c < c2; ++c) Op::Apply(row[Col(8 * c)], 0xFF);
  Op::Apply(row[Col(x2)], tail);
}

// The pixels y1..y2 (y1 <= y2) of column x.
template <class Op>
void VerticalIn(uint8_t* fb, int32_t x, int32_t y1, int32_t y2) {
  if (x < 0 || x > G.MaxX) return;
  y1 = std::max<int32_t>(y1, 0);
  y2 = std::min<int32_t>(y2, G.MaxY);
  uint8_t* column = fb + Col(x);
  const uint8_t m = PixelMask(x);
  for (int32_t y = y1; y <= y2; ++y) Op::Apply(column[RowAt(y)], m);
}

template <class Op>
void LineIn(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  uint8_t* fb = Frame();
  // Without a pattern every point is drawn once, in whatever order: a
  // horizontal or vertical line is drawn as its run of pixels.
  if (G.LinePattern == 0) {
    if (y1 == y2) {
      HorizontalIn<Op>(fb, std::min(x1, x2), std::max(x1, x2), y1);
      return;
    }
    if (x1 == x2) {
      VerticalIn<Op>(fb, x1, std::min(y1, y2), std::max(y1, y2));
      return;
    }
  }
  const int32_t sx = (x2 > x1) - (x2 < x1);
  const int32_t sy = (y2 > y1) - (y2 < y1);
  const int32_t dx = sx * (x2 - x1);
  const int32_t dy = sy * (y2 - y1);
  uint16_t p = G.LinePattern;
  int32_t x = x1, y = y1;
  // The pattern turns one bit per point; a 0 bit coming out of bit 15 draws.
  auto step = [&p, &x, &y, fb] {
    const bool skip = (p & 0x8000u) != 0;
    p = static_cast<uint16_t>((p << 1) | (p >> 15));
    if (!skip) PlotIn<Op>(fb, x, y);
  };
  // Bresenham's walk: a point each step along the major axis a, the minor
  // axis b moving when the error says so. A line as wide as high walks y.
  auto walk = [&step](int32_t& a, int32_t a2, int32_t sa, int32_t da, int32_t& b, int32_t sb, int32_t db) {
    int32_t e = 2 * db - da;
    for (;;) {
      step();
      if (a == a2) return;
      a += sa;
      if (e < 0) {
        e += 2 * db;
      } else {
        e += 2 * db - 2 * da;
        b += sb;
      }
    }
  };
  if (dy < dx)
    walk(x, x2, sx, dx, y, sy, dy);
  else
    walk(y, y2, sy, dy, x, sx, dx);
}

void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!DisplayReady()) return;
  WithMode([&](auto op) { LineIn<decltype(op)>(x1, y1, x2, y2); });
}

// ---- Rows.

void ReadRowAt(int32_t x, int32_t y, uint32_t count, uint8_t* destination) {
  if (count == 0) return;
  const Span s = RowOnScreen(y) ? RowSpan(x, count) : Span{0, -1};
  if (s.first > s.last) {
    std::memset(destination, 0, count);
    return;
  }
  std::memset(destination, 0, static_cast<std::size_t>(s.first));
  const uint8_t* row = Frame() + RowAt(y);
  int32_t px = x + 8 * s.first;
  for (int32_t k = s.first; k <= s.last; ++k, px += 8) destination[k] = row[Col(px)];
  std::memset(destination + s.last + 1, 0, count - static_cast<uint32_t>(s.last + 1));
}

void WriteRowAt(int32_t x, int32_t y, uint32_t count, const uint8_t* source) {
  if (!RowOnScreen(y)) return;
  const Span s = RowSpan(x, count);
  uint8_t* row = Frame() + RowAt(y);
  int32_t px = x + 8 * s.first;
  for (int32_t k = s.first; k <= s.last; ++k, px += 8) row[Col(px)] = source[k];
}

void FillRowAt(int32_t x, int32_t y, uint32_t count, uint8_t value) {
  if (!RowOnScreen(y)) return;
  const Span s = RowSpan(x, count);
  uint8_t* row = Frame() + RowAt(y);
  int32_t px = x + 8 * s.first;
  for (int32_t k = s.first; k <= s.last; ++k, px += 8) row[Col(px)] = value;
}

// ---- Areas.

// The part of an area that lies on the screen: image rows rows.first ..
// rows.last (screen rows y + r) and bytes bytes.first .. bytes.last of each.
struct OnScreen {
  Span rows, bytes;
  [[nodiscard]] bool Empty() const { return rows.first > rows.last || bytes.first > bytes.last; }
  [[nodiscard]] int32_t Pixel(int32_t x) const { return x + 8 * bytes.first; }
  [[nodiscard]] int32_t Bytes() const { return bytes.last - bytes.first + 1; }
};

OnScreen AreaOnScreen(int32_t x, int32_t y, uint32_t rows, uint32_t bytes) {
  return {RowsOnScreen(y, rows), RowSpan(x, bytes)};
}

// The on-screen bytes of an area row as ForEachStrip finds them: pairs that
// share a strip row and single bytes, k counted from the first on-screen byte.
struct Strips {
  struct Piece {
    int32_t k;
    uint16_t at;
    bool pair;
  };
  // A screen row has a byte for every 8 entries of ColumnOffsets.
  std::array<Piece, std::tuple_size_v<decltype(G.ColumnOffsets)> / 8> pieces{};
  std::size_t size = 0;
  Strips(int32_t x, int32_t count) {
    ForEachStrip(
        x, count, [this](int32_t k, uint16_t at) { pieces[size++] = {k, at, true}; },
        [this](int32_t k, uint16_t at) { pieces[size++] = {k, at, false}; });
  }
  // The number of pairs from piece i on, side by side in the image.
  [[nodiscard]] std::size_t PairRun(std::size_t i) const {
    std::size_t j = i;
    while (j < size && pieces[j].pair) ++j;
    return j - i;
  }
};

// An image's on-screen block and the frame: image rows i = 0..count - 1 at
// `image` + i * n (from the first on-screen byte), screen rows upwards from
// the one whose strip offset is `bottom`.
struct Transfer {
  uint8_t* fb;
  std::size_t bottom;
  uint32_t count;
  std::size_t n;

  // Frame offset of image row i's word in the strip at `at`.
  [[nodiscard]] std::size_t Word(uint16_t at, uint32_t i) const { return at + bottom - RowStep * std::size_t{i}; }
};

// One piece, row by row. A pair's left byte comes first in the image.
void SavePiece(const Transfer& t, uint8_t* image, const Strips::Piece& p) {
  uint8_t* dst = image + p.k;
  const uint8_t* src = t.fb + t.Word(p.at, t.count - 1);  // the top row
  const std::size_t last = RowStep * std::size_t{t.count - 1};
  if (p.pair) {
    for (uint32_t i = 0; i < t.count; ++i) {
      dst[i * t.n] = src[last - RowStep * i + 1];
      dst[i * t.n + 1] = src[last - RowStep * i];
    }
  } else {
    for (uint32_t i = 0; i < t.count; ++i) dst[i * t.n] = src[last - RowStep * i];
  }
}

void RestorePiece(const Transfer& t, const uint8_t* image, const Strips::Piece& p) {
  const uint8_t* src = image + p.k;
  uint8_t* dst = t.fb + t.Word(p.at, t.count - 1);
  const std::size_t last = RowStep * std::size_t{t.count - 1};
  if (p.pair) {
    for (uint32_t i = 0; i < t.count; ++i) {
      dst[last - RowStep * i + 1] = src[i * t.n];
      dst[last - RowStep * i] = src[i * t.n + 1];
    }
  } else {
    for (uint32_t i = 0; i < t.count; ++i) dst[last - RowStep * i] = src[i * t.n];
  }
}

#ifdef GRAF_LANES
// Eight pairs side by side and eight rows of them go together: a strip's
// eight row words are one 16-byte load, the highest row first; transposed,
// the lanes are image rows, each pair's bytes the other way round.
constexpr uint32_t BlockSide = 8;

// Calls f(0), f(1) .. f(7), written out.
template <class F>
void Unrolled(F f) {
  [&f]<std::size_t... J>(std::index_sequence<J...>) { (f(static_cast<uint32_t>(J)), ...); }(
      std::make_index_sequence<BlockSide>{});
}

// The block of pairs p[0..7] and image rows i .. i + 7.
void SaveBlock(const Transfer& t, uint8_t* image, const Strips::Piece* p, uint32_t i) {
  lanes::U16x8 v[BlockSide];
  const uint8_t* top = t.fb + t.Word(0, i + BlockSide - 1);
  Unrolled([&](uint32_t j) { v[j] = lanes::Load<lanes::U16x8>(top + p[j].at); });
  lanes::Transpose(v);
  uint8_t* out = image + std::size_t{i} * t.n + static_cast<uint32_t>(p[0].k);
  Unrolled([&](uint32_t e) { lanes::Store(out + (BlockSide - 1 - e) * t.n, lanes::SwapBytes(v[e])); });
}

void RestoreBlock(const Transfer& t, const uint8_t* image, const Strips::Piece* p, uint32_t i) {
  lanes::U16x8 v[BlockSide];
  const uint8_t* in = image + std::size_t{i} * t.n + static_cast<uint32_t>(p[0].k);
  Unrolled([&](uint32_t e) { v[e] = lanes::SwapBytes(lanes::Load<lanes::U16x8>(in + (BlockSide - 1 - e) * t.n)); });
  lanes::Transpose(v);
  uint8_t* top = t.fb + t.Word(0, i + BlockSide - 1);
  Unrolled([&](uint32_t j) { lanes::Store(top + p[j].at, v[j]); });
}

// Calls block(p + g, i) to cover `run` pairs from p and t.count rows, both at
// least BlockSide. The last block each way is moved back to end with the run,
// so a few bytes are copied twice, with the same value both times (the image
// lies apart from the frame).
template <class Block>
void ForEachBlock(const Transfer& t, const Strips::Piece* p, std::size_t run, Block block) {
  for (uint32_t i = 0;; i += BlockSide) {
    i = std::min(i, t.count - BlockSide);
    for (std::size_t g = 0;; g += BlockSide) {
      g = std::min<std::size_t>(g, run - BlockSide);
      block(p + g, i);
      if (g + BlockSide == run) break;
    }
    if (i + BlockSide == t.count) break;
  }
}

// A run of pairs side by side, all rows: by blocks where it is large enough.
void SaveRun(const Transfer& t, uint8_t* image, const Strips::Piece* p, std::size_t run) {
  if (run >= BlockSide && t.count >= BlockSide) {
    ForEachBlock(t, p, run, [&](const Strips::Piece* q, uint32_t i) { SaveBlock(t, image, q, i); });
    return;
  }
  for (std::size_t j = 0; j < run; ++j) SavePiece(t, image, p[j]);
}

void RestoreRun(const Transfer& t, const uint8_t* image, const Strips::Piece* p, std::size_t run) {
  if (run >= BlockSide && t.count >= BlockSide) {
    ForEachBlock(t, p, run, [&](const Strips::Piece* q, uint32_t i) { RestoreBlock(t, image, q, i); });
    return;
  }
  for (std::size_t j = 0; j < run; ++j) RestorePiece(t, image, p[j]);
}
#else
// A run of pairs side by side, all rows, a row at a time.
void SaveRun(const Transfer& t, uint8_t* image, const Strips::Piece* p, std::size_t run) {
  for (uint32_t i = 0; i < t.count; ++i) {
    uint8_t* dst = image + std::size_t{i} * t.n + static_cast<uint32_t>(p[0].k);
    const uint8_t* row = t.fb + t.Word(0, i);
    for (std::size_t j = 0; j < run; ++j) {
      dst[2 * j] = row[p[j].at + 1];
      dst[2 * j + 1] = row[p[j].at];
    }
  }
}

void RestoreRun(const Transfer& t, const uint8_t* image, const Strips::Piece* p, std::size_t run) {
  for (uint32_t i = 0; i < t.count; ++i) {
    const uint8_t* src = image + std::size_t{i} * t.n + static_cast<uint32_t>(p[0].k);
    uint8_t* row = t.fb + t.Word(0, i);
    for (std::size_t j = 0; j < run; ++j) {
      row[p[j].at + 1] = src[2 * j];
      row[p[j].at] = src[2 * j + 1];
    }
  }
}
#endif

// Calls run(p, length) for every run of pairs of s and piece(p) for every
// single byte.
template <class Piece, class Run>
void ForEachRun(const Strips& s, Piece piece, Run run) {
  std::size_t i = 0;
  while (i < s.size) {
    const std::size_t length = s.PairRun(i);
    if (length == 0) {
      piece(s.pieces[i++]);
    } else {
      run(&s.pieces[i], length);
      i += length;
    }
  }
}

// SaveGraphicsArea's rows. An image clear of the frame: the bytes off the
// screen are zeroed, the rest copied a strip at a time.
void SaveRows(const ImageRows& im, int32_t x, int32_t y) {
  if (!im.clear) {
    for (uint32_t r = 0; r < im.count; ++r) ReadRowAt(x, y + static_cast<int32_t>(r), im.n, im.rows + r * im.n);
    return;
  }
  uint8_t* const image = im.rows;
  const uint32_t rows = im.count, n = im.n;
  if (n == 0 || rows == 0) return;
  const OnScreen a = AreaOnScreen(x, y, rows, n);
  if (a.Empty()) {
    std::memset(image, 0, std::size_t{rows} * n);
    return;
  }
  const auto firstRow = static_cast<uint32_t>(a.rows.first), lastRow = static_cast<uint32_t>(a.rows.last);
  const auto firstByte = static_cast<uint32_t>(a.bytes.first), lastByte = static_cast<uint32_t>(a.bytes.last);
  std::memset(image, 0, std::size_t{firstRow} * n);
  if (firstByte > 0 || lastByte + 1 < n)
    for (uint32_t r = firstRow; r <= lastRow; ++r) {
      uint8_t* row = image + std::size_t{r} * n;
      std::memset(row, 0, firstByte);
      std::memset(row + lastByte + 1, 0, n - lastByte - 1);
    }
  std::memset(image + std::size_t{lastRow + 1} * n, 0, std::size_t{rows - lastRow - 1} * n);

  // The lowest row lies furthest into a strip.
  const Transfer t{Frame(), RowAt(y + a.rows.first), lastRow - firstRow + 1, n};
  uint8_t* out = image + std::size_t{firstRow} * n + firstByte;
  ForEachRun(
      Strips(a.Pixel(x), a.Bytes()), [&](const Strips::Piece& p) { SavePiece(t, out, p); },
      [&](const Strips::Piece* p, std::size_t run) { SaveRun(t, out, p, run); });
}

// RestoreGraphicsArea's rows. An image clear of the frame: the bytes on the
// screen, a strip at a time.
void RestoreRows(const ImageRows& im, int32_t x, int32_t y) {
  if (!im.clear) {
    for (uint32_t r = 0; r < im.count; ++r) WriteRowAt(x, y + static_cast<int32_t>(r), im.k, im.rows + r * im.n);
    return;
  }
  const uint8_t* const image = im.rows;
  const uint32_t n = im.n;
  const OnScreen a = AreaOnScreen(x, y, im.count, im.k);
  if (a.Empty()) return;
  const Transfer t{Frame(), RowAt(y + a.rows.first), static_cast<uint32_t>(a.rows.last - a.rows.first + 1), n};
  const uint8_t* in =
      image + std::size_t{static_cast<uint32_t>(a.rows.first)} * n + static_cast<uint32_t>(a.bytes.first);
  ForEachRun(
      Strips(a.Pixel(x), a.Bytes()), [&](const Strips::Piece& p) { RestorePiece(t, in, p); },
      [&](const Strips::Piece* p, std::size_t run) { RestoreRun(t, in, p, run); });
}

}  // namespace

void PlotPixel(int16_t x, int16_t y) {
  if (!DisplayReady()) return;
  WithMode([&](auto op) { PlotIn<decltype(op)>(Frame(), x, y); });
}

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
  // Left or right of the window nothing is drawn. Above or below it the
  // sides that remain are drawn from the clipped edge out to the rectangle
  // (off the screen they go nowhere).
  if (l > r) return;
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
  if (from > to) return;
  if (from == to) {
    FillRowAt(x, from, n, value);
    return;
  }
  const Span s = RowSpan(x, n);
  if (s.first > s.last) return;
  uint8_t* fb = Frame();
  const std::size_t top = RowAt(to);
  const auto count = static_cast<uint32_t>(to - from + 1);
  ForEachStrip(
      x + 8 * s.first, s.last - s.first + 1,
      [&](int32_t, uint16_t at) { std::memset(fb + at + top, value, std::size_t{count} * RowStep); },
      [&](int32_t, uint16_t at) {
        uint8_t* p = fb + at + top;
        for (uint32_t i = 0; i < count; ++i) p[RowStep * std::size_t{i}] = value;
      });
}

void ReadRow(int16_t x, int16_t y, uint16_t count, uint8_t* destination) {
  ReadRowAt(x, y, count, destination);
}

void WriteRow(int16_t x, int16_t y, uint16_t count, const uint8_t* source) {
  WriteRowAt(x, y, count, source);
}

void SaveGraphicsArea(FarPtr image, int16_t x, int16_t y, int16_t w, int16_t h) {
  const ImageRows im = ImageToSave(image, GraphicsRowBytes(w), h);
  if (im.rows) SaveRows(im, x, y);
}

void RestoreGraphicsArea(FarPtr image, int16_t x, int16_t y, int16_t w, int16_t h) {
  const ImageRows im = ImageToRestore(image, GraphicsRowBytes(w), h);
  if (im.rows) RestoreRows(im, x, y);
}

void SaveTextArea(FarPtr image, int16_t col, int16_t row, int16_t w, int16_t h) {
  const ImageRows im = ImageToSave(image, TextRowBytes(w), h);
  if (!im.rows) return;
  const int32_t start = 2 * static_cast<int32_t>(col);
  for (uint32_t r = 0; r < im.count; ++r) {
    uint8_t* dest = im.rows + r * im.n;
    std::memset(dest, 0, im.n);
    const uint8_t* line = TextLine(row + static_cast<int32_t>(r));
    const Span s = LineSpan(start, im.n);
    if (line && s.first <= s.last)
      std::memcpy(dest + s.first, line + start + s.first, static_cast<std::size_t>(s.last - s.first + 1));
  }
}

void RestoreTextArea(FarPtr image, int16_t col, int16_t row, int16_t w, int16_t h) {
  const ImageRows im = ImageToRestore(image, TextRowBytes(w), h);
  if (!im.rows) return;
  const int32_t start = 2 * static_cast<int32_t>(col);
  const Span s = LineSpan(start, im.k);
  if (s.first > s.last) return;
  for (uint32_t r = 0; r < im.count; ++r) {
    uint8_t* line = TextLine(row + static_cast<int32_t>(r));
    if (line)
      std::memcpy(line + start + s.first, im.rows + r * im.n + s.first,
                  static_cast<std::size_t>(s.last - s.first + 1));
  }
}

void SwapIntegers(int16_t& a, int16_t& b) { std::swap(a, b); }
void SwapIntegers(uint16_t& a, uint16_t& b) { std::swap(a, b); }

}  // namespace graf
