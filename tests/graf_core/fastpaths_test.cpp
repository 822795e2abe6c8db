// The block primitives fill and copy whole strips at a time, and lines, runs
// and text go a byte or 16 bytes at a time. Each is compared here with the
// plain rule, one byte or one pixel at a time through ColumnOffsets and
// RowOffsets, over many random cases on both screens: areas partly or wholly
// off the screen, images inside the frame buffer's segment and at the end of
// memory, every drawing mode. After each case the whole memory of the
// machine must be what the plain rule leaves. Lines are checked besides
// against a table of short lines whose pixels are written out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "graf/primitives.h"
#include "graf/text.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "machine/word.h"
#include "tests/graf_core/core.h"

namespace {

using graf::G;
using grafcore::Display;

// ---- The plain rules.

uint8_t* FrameByte(int32_t x, int32_t y) {
  // The coordinates are 32 bits wide so that x + 8 * k cannot wrap round for a long row. Off the
  // screen the result is null, and the plain rules skip the byte or read it as 0.
  if (x < 0 || x > G.MaxX || y < 0 || y > G.MaxY) return nullptr;
  return machine::Ptr(machine::FarPtr{G.FrameSegment, 0}) + G.ColumnOffsets[static_cast<size_t>(x)] +
         G.RowOffsets[static_cast<size_t>(y)];
}

// Bytes from p to the end of memory. An address already past the end gives 0, where the bare
// subtraction would wrap to a huge room.
uint32_t RoomAt(machine::FarPtr p) {
  return p.Linear() < machine::MemorySize ? machine::MemorySize - p.Linear() : 0;
}

// Cuts an image to the whole rows that fit after its 4-byte header: with room 100 and n = 10, (100
// - 4) / 10 leaves 9 rows. Rows of no bytes all fit, and taking that case first avoids dividing by
// zero.
uint32_t FittingRows(uint32_t rows, uint32_t n, uint32_t room) {
  if (room < 4) return 0;
  return n == 0 ? rows : std::min(rows, (room - 4) / n);
}

// Rounds up to whole bytes: w = 8 gives 1, w = 9 gives 2. The sum is taken as an unsigned word, so
// w from -7 to 0 gives 0, but -8 gives 65535 / 8 = 8191.
uint16_t RowBytes(int16_t w) { return static_cast<uint16_t>(machine::Word(w + 7) / 8); }

// Whole bytes are written, with no masking at the edges, so the byte holding pixel x is filled
// completely. With x = -5, k = 0 falls off the screen and k = 1 gives x = 3, the byte of pixels 0
// to 7. Nothing happens when y2 is below y1.
void PlainFillBlock(int16_t x, int16_t y1, int16_t w, int16_t y2, uint8_t value) {
  const uint16_t n = RowBytes(w);
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t k = 0; k < n; ++k)
      if (uint8_t* b = FrameByte(x + 8 * k, y)) *b = value;
}

// Writes a header of two words, low byte first: bytes per row, then h, which is the number of rows
// minus one. The rows follow without gaps. A negative h still writes the header but no rows, and
// bytes off the screen are saved as 0.
void PlainSave(machine::FarPtr image, int16_t x, int16_t y, int16_t w, int16_t h) {
  const uint32_t room = RoomAt(image);
  if (room < 4) return;
  uint8_t* p = machine::Ptr(image);
  const uint16_t n = RowBytes(w);
  p[0] = machine::Lo8(n);
  p[1] = machine::Hi8(n);
  p[2] = machine::Lo8(h);
  p[3] = machine::Hi8(machine::Word(h));
  const uint32_t rows = FittingRows(h < 0 ? 0u : static_cast<uint32_t>(h) + 1u, n, room);
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t k = 0; k < n; ++k) {
      // The frame is read byte by byte as the image is written. When the image overlaps the frame,
      // later reads see earlier writes, so the order of these loops is part of the rule.
      const uint8_t* b = FrameByte(x + 8 * static_cast<int32_t>(k), y + static_cast<int32_t>(r));
      p[4 + r * n + k] = b ? *b : 0;
    }
}

void PlainRestore(machine::FarPtr image, int16_t x, int16_t y, int16_t w, int16_t h) {
  const uint32_t room = RoomAt(image);
  if (room < 4) return;
  const uint8_t* p = machine::Ptr(image);
  // Both header words are read before any row is written, so an image that overlaps the frame
  // cannot change its own size halfway through.
  const uint16_t n = machine::MakeWord(p[1], p[0]);
  const int16_t last = std::min(static_cast<int16_t>(machine::MakeWord(p[3], p[2])), h);
  if (last < 0) return;
  // The smaller width decides how much is copied, while n stays the distance between rows. With n
  // = 10 and w = 17, 3 bytes of each row are copied and the other 7 passed over.
  const uint16_t k = std::min(n, RowBytes(w));
  const uint32_t rows = FittingRows(static_cast<uint32_t>(last) + 1u, n, room);
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t b = 0; b < k; ++b)
      if (uint8_t* f = FrameByte(x + 8 * static_cast<int32_t>(b), y + static_cast<int32_t>(r)))
        *f = p[4 + r * n + b];
}

void PlainPlot(int32_t x, int32_t y) {
  uint8_t* b = FrameByte(x, y);
  if (!b) return;
  const auto m = static_cast<uint8_t>(0x80u >> (x % 8));
  // Only the low byte of the mode counts, so 0x1FF sets pixels as 255 does and 0x100 clears them
  // as 0 does. Other values flip the pixel.
  switch (machine::Lo8(G.Win.Mode)) {
    case 255: *b = static_cast<uint8_t>(*b | m); break;
    case 0: *b = static_cast<uint8_t>(*b & ~m); break;
    default: *b = static_cast<uint8_t>(*b ^ m); break;
  }
}

// A point of a line.
struct Point {
  int32_t x, y;
  bool operator==(const Point&) const = default;
};

// The points of the line from (x1, y1) to (x2, y2), in the order it is drawn:
// one for each step along the longer axis (along y when both are as long),
// the other coordinate that of the ideal line rounded to the nearer pixel, a
// tie away from the start.
std::vector<Point> LinePoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int32_t sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
  const bool alongX = dy < dx;
  const int32_t n = std::max(dx, dy), minor = alongX ? dy : dx;
  std::vector<Point> points;
  for (int32_t k = 0; k <= n; ++k) {
    const int32_t m = n == 0 ? 0 : (2 * k * minor + n) / (2 * n);
    points.push_back(alongX ? Point{x1 + sx * k, y1 + sy * m} : Point{x1 + sx * m, y1 + sy * k});
  }
  return points;
}

// The points in the current DrawMode, as the pattern lets them: point i is
// drawn when bit 15 - i mod 16 of the pattern is 0.
void PlainPoints(const std::vector<Point>& points, uint16_t pattern) {
  for (size_t i = 0; i < points.size(); ++i)
    if ((pattern >> (15 - i % 16) & 1u) == 0) PlainPlot(points[i].x, points[i].y);
}

void PlainText(const machine::Str& text, int16_t x, int16_t y) {
  const uint8_t* glyphs = machine::Ptr(G.SystemGlyphs);
  const uint8_t m = machine::Lo8(G.Win.Mode);
  for (size_t i = 0; i < text.size(); ++i)
    for (int k = 0; k < 8; ++k) {
      // Glyph bytes run from the bottom row to the top: k = 0 goes to y + 7 and k = 7 to y. The
      // glyph is not shifted, so x only selects the byte it falls in.
      uint8_t* b = FrameByte(x + 8 * static_cast<int32_t>(i), y + 7 - k);
      if (!b) continue;
      const uint8_t g = glyphs[8 * size_t{text[i]} + static_cast<size_t>(k)];
      *b = m == 0 ? static_cast<uint8_t>(~g) : m < 128 ? static_cast<uint8_t>(*b ^ g) : g;
    }
}

// ---- The comparison.

// A display in graphics geometry whose frame buffer (and the system font's
// glyphs) hold random bytes.
struct RandomScreen : Display {
  std::mt19937 random;
  // The base class comes first because the glyph block and Scramble need its machine and geometry.
  // A fixed seed makes a failing case come back on the next run with the same standard library.
  explicit RandomScreen(bool large, uint32_t seed) : Display(machine::Config{.largeScreen = large}), random(seed) {
    G.SystemGlyphs = machine::StaticBlock(2048);
    for (uint16_t i = 0; i < 2048; ++i) machine::Poke(G.SystemGlyphs + i, Byte());
    Scramble();
  }
  uint8_t Byte() { return static_cast<uint8_t>(random()); }
  int16_t In(int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(random)); }
  bool OneIn(int n) { return In(1, n) == 1; }
  void Scramble() {
    for (uint32_t i = 0; i < FrameSpan(); ++i) m().memory[FrameBase() + i] = Byte();
  }
  // Runs the primitive and the plain rule from the same memory; true when
  // both leave the same memory (the primitive's result stays).
  template <class Fast, class Plain>
  bool Same(Fast fast, Plain plain) {
    // Only memory is put back between the two runs; G is shared by both. The plain rule works on a
    // different buffer from the primitive, so the callables should pass FarPtrs and look up raw
    // pointers inside.
    before = m().memory;
    fast();
    m().memory.swap(got);
    m().memory = before;
    plain();
    const bool same = m().memory == got;
    // Puts the primitive's result back as the live memory, so the next case starts from it.
    m().memory.swap(got);
    return same;
  }
  std::vector<uint8_t> before, got;  // kept from case to case: no fresh pages each time
};

class FastPaths : public ::testing::TestWithParam<bool> {};

std::string Screen(const ::testing::TestParamInfo<bool>& p) { return p.param ? "Large" : "Small"; }

INSTANTIATE_TEST_SUITE_P(Screens, FastPaths, ::testing::Bool(), Screen);

TEST_P(FastPaths, FillBlockAsRowByRow) {
  RandomScreen s(GetParam(), 1);
  const int maxX = G.MaxX, maxY = G.MaxY;
  for (int c = 0; c < 400; ++c) {
    // The ranges overlap, so y2 can come out above y1 on the screen, which makes an empty block.
    int16_t x = s.In(-100, maxX + 20), y1 = s.In(-40, maxY + 5), y2 = s.In(-10, maxY + 40);
    int16_t w = s.In(-20, maxX + 120);
    if (s.OneIn(8)) y2 = y1;  // one row
    if (s.OneIn(8)) y2 = static_cast<int16_t>(y1 + s.In(0, 3));
    if (s.OneIn(20)) w = -8;  // (w + 7) taken unsigned: 8191 bytes a row
    const uint8_t v = s.Byte();
    ASSERT_TRUE(s.Same([&] { graf::FillBlock(x, y1, w, y2, v); }, [&] { PlainFillBlock(x, y1, w, y2, v); }))
        << "FillBlock(" << x << ", " << y1 << ", " << w << ", " << y2 << ")";
  }
}

// Where an image lies: on the heap, inside the frame buffer's segment (where
// the copy must take the rows in their order), or at the end of memory.
machine::FarPtr ImageAt(RandomScreen& s, machine::FarPtr heap) {
  switch (s.In(0, 5)) {
    case 0: return {G.FrameSegment, static_cast<uint16_t>(s.In(0, 0xFFFF))};
    // This segment starts 64K below the frame's, so offsets from 0xFF00 put the image at most 256
    // bytes in front of it, and its rows run on into the frame.
    case 1: return {static_cast<uint16_t>(G.FrameSegment - 0x1000), static_cast<uint16_t>(s.In(0xFF00, 0xFFFF))};
    case 2: return {0xFFFF, static_cast<uint16_t>(s.In(0xFE00, 0xFFFF))};
    default: return heap;
  }
}

TEST_P(FastPaths, SaveGraphicsAreaAsRowByRow) {
  RandomScreen s(GetParam(), 2);
  const int maxX = G.MaxX, maxY = G.MaxY;
  const uint16_t size = 64000;
  const machine::FarPtr heap = machine::GetMem(size);
  for (int c = 0; c < 300; ++c) {
    const machine::FarPtr image = ImageAt(s, heap);
    int16_t x = s.In(-80, maxX + 20), y = s.In(-30, maxY + 5);
    int16_t w = s.In(-9, maxX + 100), h = s.In(-2, maxY + 30);
    if (s.OneIn(4)) {  // whole strips, as windows are
      x = static_cast<int16_t>(16 * s.In(0, maxX / 16));
      // A width of 16 * s - 1 gives exactly 2 * s bytes a row: 15 gives (15 + 7) / 8 = 2.
      w = static_cast<int16_t>(16 * s.In(1, 20) - 1);
    }
    if (image == heap) {
      const uint32_t bytes = 4u + static_cast<uint32_t>(std::max<int>(h + 1, 0)) * RowBytes(w);
      // Keeps the image within its heap block. A width of -8 makes rows of 8191 bytes, of which
      // 63996 / 8191 = 7 fit, so h becomes 6.
      if (bytes > size) h = static_cast<int16_t>((size - 4) / std::max<int>(RowBytes(w), 1) - 1);
    }
    ASSERT_TRUE(s.Same([&] { graf::SaveGraphicsArea(image, x, y, w, h); }, [&] { PlainSave(image, x, y, w, h); }))
        << "SaveGraphicsArea(" << image.seg << ":" << image.off << ", " << x << ", " << y << ", " << w << ", " << h
        << ")";
    if (s.OneIn(10)) s.Scramble();
  }
}

TEST_P(FastPaths, RestoreGraphicsAreaAsRowByRow) {
  RandomScreen s(GetParam(), 3);
  const int maxX = G.MaxX, maxY = G.MaxY;
  const uint16_t size = 64000;
  const machine::FarPtr heap = machine::GetMem(size);
  for (uint16_t i = 0; i < size; ++i) machine::Poke(heap + i, s.Byte());
  for (int c = 0; c < 300; ++c) {
    const machine::FarPtr image = ImageAt(s, heap);
    // The header: bytes per row and rows - 1 as saved; then the limits.
    uint16_t n = static_cast<uint16_t>(s.In(0, 95));
    int16_t savedH = s.In(-2, maxY + 20);
    int16_t x = s.In(-80, maxX + 20), y = s.In(-30, maxY + 5);
    int16_t w = s.In(-9, maxX + 100), h = s.In(-2, maxY + 30);
    if (s.OneIn(4)) {
      x = static_cast<int16_t>(16 * s.In(0, maxX / 16));
      n = static_cast<uint16_t>(2 * s.In(1, 20));
      // With this limit RowBytes(w) equals n, so the rows are restored at their full saved width.
      w = static_cast<int16_t>(8 * n - 1);
    }
    if (image == heap) savedH = std::min<int16_t>(savedH, static_cast<int16_t>((size - 4) / std::max<int>(n, 1) - 1));
    uint8_t* p = machine::Ptr(image);
    // The header is written before Same takes its copy of memory, so both runs read the same one.
    // An image with less than 4 bytes of room gets none, and both must leave memory alone.
    if (RoomAt(image) >= 4) {
      p[0] = machine::Lo8(n);
      p[1] = machine::Hi8(n);
      p[2] = machine::Lo8(savedH);
      p[3] = machine::Hi8(machine::Word(savedH));
    }
    ASSERT_TRUE(
        s.Same([&] { graf::RestoreGraphicsArea(image, x, y, w, h); }, [&] { PlainRestore(image, x, y, w, h); }))
        << "RestoreGraphicsArea(" << image.seg << ":" << image.off << ", " << x << ", " << y << ", " << w << ", "
        << h << ") of " << n << " x " << savedH;
  }
}

// Short lines whose pixels are known: a single point, the four straight
// directions, the diagonal, a line in each octant, ties, and lines whose ends
// lie off each edge of the screen. The coordinates are from the anchor; the
// points are those of the whole line, in the order it is drawn, of which the
// ones off the screen are dropped.
enum class Anchor { Middle, LowerLeft, UpperRight };

struct LineShape {
  const char* name;
  Anchor anchor;
  int32_t x1, y1, x2, y2;
  std::vector<Point> points;
};

// clang-format off
const LineShape LineShapes[] = {
    {"point",          Anchor::Middle, 0, 0, 0, 0,   {{0, 0}}},
    {"right",          Anchor::Middle, 0, 0, 4, 0,   {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
    {"left",           Anchor::Middle, 0, 0, -4, 0,  {{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}}},
    {"up",             Anchor::Middle, 0, 0, 0, 3,   {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    {"down",           Anchor::Middle, 0, 0, 0, -3,  {{0, 0}, {0, -1}, {0, -2}, {0, -3}}},
    {"diagonal",       Anchor::Middle, 0, 0, 3, 3,   {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"back diagonal",  Anchor::Middle, 0, 0, -3, -3, {{0, 0}, {-1, -1}, {-2, -2}, {-3, -3}}},
    {"octant 1",       Anchor::Middle, 0, 0, 5, 2,   {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
    {"octant 2",       Anchor::Middle, 0, 0, 2, 5,   {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
    {"octant 3",       Anchor::Middle, 0, 0, -2, 5,  {{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-2, 4}, {-2, 5}}},
    {"octant 4",       Anchor::Middle, 0, 0, -5, 2,  {{0, 0}, {-1, 0}, {-2, 1}, {-3, 1}, {-4, 2}, {-5, 2}}},
    {"octant 5",       Anchor::Middle, 0, 0, -5, -2, {{0, 0}, {-1, 0}, {-2, -1}, {-3, -1}, {-4, -2}, {-5, -2}}},
    {"octant 6",       Anchor::Middle, 0, 0, -2, -5, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}, {-2, -5}}},
    {"octant 7",       Anchor::Middle, 0, 0, 2, -5,  {{0, 0}, {0, -1}, {1, -2}, {1, -3}, {2, -4}, {2, -5}}},
    {"octant 8",       Anchor::Middle, 0, 0, 5, -2,  {{0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, -2}, {5, -2}}},
    // A tie steps the shorter axis: the same two ends give other pixels
    // drawn the other way.
    {"tie along x",    Anchor::Middle, 0, 0, 4, 2,   {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    {"tie back",       Anchor::Middle, 4, 2, 0, 0,   {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
    {"tie along y",    Anchor::Middle, 0, 0, 2, 4,   {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
    {"off the left",   Anchor::LowerLeft, -3, 10, 4, 12,
     {{-3, 10}, {-2, 10}, {-1, 11}, {0, 11}, {1, 11}, {2, 11}, {3, 12}, {4, 12}}},
    {"off the bottom", Anchor::LowerLeft, 10, -2, 11, 3,
     {{10, -2}, {10, -1}, {10, 0}, {11, 1}, {11, 2}, {11, 3}}},
    {"off the right",  Anchor::UpperRight, -3, -10, 3, -12,
     {{-3, -10}, {-2, -10}, {-1, -11}, {0, -11}, {1, -11}, {2, -12}, {3, -12}}},
    {"off the top",    Anchor::UpperRight, -10, -3, -12, 2,
     {{-10, -3}, {-10, -2}, {-11, -1}, {-11, 0}, {-12, 1}, {-12, 2}}},
    {"across the left edge", Anchor::LowerLeft, -3, 5, 2, 5,
     {{-3, 5}, {-2, 5}, {-1, 5}, {0, 5}, {1, 5}, {2, 5}}},
    {"across the top edge",  Anchor::UpperRight, -1, -2, -1, 3,
     {{-1, -2}, {-1, -1}, {-1, 0}, {-1, 1}, {-1, 2}, {-1, 3}}},
    {"wholly off",     Anchor::LowerLeft, -5, -5, -1, -2, {{-5, -5}, {-4, -4}, {-3, -3}, {-2, -3}, {-1, -2}}},
};
// clang-format on

Point AnchorPoint(Anchor a) {
  switch (a) {
    case Anchor::Middle: return {G.MaxX / 2, G.MaxY / 2};
    case Anchor::LowerLeft: return {0, 0};
    case Anchor::UpperRight: return {G.MaxX, G.MaxY};
  }
  return {};
}

TEST_P(FastPaths, LinesAsTheirShapes) {
  RandomScreen s(GetParam(), 6);
  struct Style {
    uint16_t mode, pattern;
  };
  // Set, clear and complement, by the mode's low byte; patterns that skip
  // every other point, the first, all but the first, every point.
  const Style styles[] = {{255, 0}, {0, 0}, {1, 0},      {7, 0},      {0x1FF, 0},
                          {0x100, 0}, {255, 0x5555}, {1, 0x8000}, {0, 0x7FFF}, {255, 0xFFFF}};
  for (const LineShape& l : LineShapes) {
    const Point a = AnchorPoint(l.anchor);
    std::vector<Point> points;
    for (const Point& p : l.points) points.push_back({a.x + p.x, a.y + p.y});
    const auto x1 = static_cast<int16_t>(a.x + l.x1), y1 = static_cast<int16_t>(a.y + l.y1);
    const auto x2 = static_cast<int16_t>(a.x + l.x2), y2 = static_cast<int16_t>(a.y + l.y2);
    // The rule of the random lines below gives the same points.
    EXPECT_EQ(LinePoints(x1, y1, x2, y2), points) << l.name;
    for (const Style& st : styles) {
      G.Win.Mode = st.mode;
      G.LinePattern = st.pattern;
      ASSERT_TRUE(s.Same([&] { graf::DrawLine(x1, y1, x2, y2); }, [&] { PlainPoints(points, st.pattern); }))
          << l.name << " mode " << st.mode << " pattern " << st.pattern;
    }
    if (s.OneIn(4)) s.Scramble();
  }
}

TEST_P(FastPaths, LinesAsPointByPoint) {
  RandomScreen s(GetParam(), 4);
  const int maxX = G.MaxX, maxY = G.MaxY;
  const uint16_t modes[] = {255, 0, 1, 7, 0x1FF, 0x100};
  for (int c = 0; c < 600; ++c) {
    int16_t x1 = s.In(-40, maxX + 40), y1 = s.In(-40, maxY + 40);
    int16_t x2 = s.In(-40, maxX + 40), y2 = s.In(-40, maxY + 40);
    switch (c % 3) {
      case 0: y2 = y1; break;
      case 1: x2 = x1; break;
      default: break;
    }
    if (s.OneIn(10)) x2 = static_cast<int16_t>(x1 + s.In(-9, 9));
    G.Win.Mode = modes[s.In(0, 5)];
    G.LinePattern = s.OneIn(4) ? static_cast<uint16_t>(s.random()) : 0;
    const uint16_t pattern = G.LinePattern;
    ASSERT_TRUE(s.Same([&] { graf::DrawLine(x1, y1, x2, y2); },
                       [&] { PlainPoints(LinePoints(x1, y1, x2, y2), pattern); }))
        << "DrawLine(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ") mode " << G.Win.Mode << " pattern "
        << G.LinePattern;
  }
}

TEST_P(FastPaths, SystemTextAsByteByByte) {
  RandomScreen s(GetParam(), 5);
  const int maxX = G.MaxX, maxY = G.MaxY;
  // 127 and 128 lie on either side of the limit between flipping and plain copying.
  const uint16_t modes[] = {255, 0, 1, 127, 128, 0x1FF};
  for (int c = 0; c < 400; ++c) {
    machine::Str text;
    const int length = s.In(0, 100);
    for (int i = 0; i < length; ++i) text.push_back(s.Byte());
    int16_t x = s.In(-60, maxX + 10), y = s.In(-10, maxY + 3);
    // Starts on a byte boundary, as much as three whole characters off the left edge.
    if (s.OneIn(3)) x = static_cast<int16_t>(8 * s.In(-3, maxX / 8));
    G.Win.Mode = modes[s.In(0, 5)];
    ASSERT_TRUE(s.Same([&] { graf::PutSystemText(text, x, y); }, [&] { PlainText(text, x, y); }))
        << "PutSystemText(" << length << " characters, " << x << ", " << y << ") mode " << G.Win.Mode;
  }
}

}  // namespace
