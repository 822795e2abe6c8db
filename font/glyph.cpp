// Glyph drawing in the selected font: a byte (8 pixels) at a time, through the
// frame buffer's address tables.
#include "font/glyph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "font/fonttable.h"
#include "graf/lanes.h"
#include "graf/state.h"
#include "graf/world.h"
#include "machine/memory.h"
#include "machine/word.h"

namespace font {

namespace {

// The pixels left of x within its byte, by x mod 8.
constexpr std::array<uint8_t, 8> LeftMasks = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

constexpr uint16_t ModeComplement = 1;
constexpr uint16_t ModeInverse = 0;

// The widest glyph row is 5 bytes; its span touches one byte more.
constexpr std::size_t MaxSpanBytes = (MaxGlyphSide + 7) / 8 + 1;

// How a glyph byte meets the screen byte: DrawMode 255 (and any other value)
// copies it, 0 copies its inverse, 1 complements.
enum class Op { Copy, Inverse, Complement };

template <Op op>
constexpr uint8_t Bits(uint8_t g) {
  return op == Op::Inverse ? static_cast<uint8_t>(~g) : g;
}

template <Op op>
constexpr uint8_t Put(uint8_t screen, uint8_t v) {
  return op == Op::Complement ? static_cast<uint8_t>(screen ^ v) : v;
}

#if defined(GRAF_LANES) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Eight rows at a time through the compiler's vectors: the glyph's byte
// columns of eight rows, transposed, give each byte of the span for the eight
// rows at once, and the span's bytes in a strip are then one 16-byte
// read-modify-write of the strip's eight row words (the rows of a strip being
// consecutive words, the top row first). A 16-bit lane is a strip row word
// as it lies in memory: its low byte is the right one.
#define GLYPH_BLOCKS 1
namespace lanes = graf::lanes;

constexpr int32_t BlockRows = 8;

// c[k], lane i: byte k of glyph row i, the rows 8 bytes read from `rows` on,
// n bytes apart. The columns from n on hold the next rows' bytes.
template <int n>
[[gnu::always_inline]] inline void Columns(const uint8_t* rows, lanes::U8x8 (&c)[8]) {
  using lanes::U16x8, lanes::U32x4, lanes::U64x2, lanes::U8x8, lanes::U8x16;
  if constexpr (n == 1) {
    c[0] = lanes::Load<U8x8>(rows);
  } else {
    U8x8 r[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) r[i] = lanes::Load<U8x8>(rows + i * n);
    // Lane k of a[j]: byte k of rows 2j and 2j + 1.
    U16x8 a[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) a[j] = reinterpret_cast<U16x8>(lanes::Interleave(r[2 * j], r[2 * j + 1]));
    // Lane k of b[0] and b[1]: byte k (0..3, 4..7) of rows 0..3; b[2], b[3] of rows 4..7.
    const U32x4 b[4] = {
        reinterpret_cast<U32x4>(__builtin_shufflevector(a[0], a[1], 0, 8, 1, 9, 2, 10, 3, 11)),
        reinterpret_cast<U32x4>(__builtin_shufflevector(a[0], a[1], 4, 12, 5, 13, 6, 14, 7, 15)),
        reinterpret_cast<U32x4>(__builtin_shufflevector(a[2], a[3], 0, 8, 1, 9, 2, 10, 3, 11)),
        reinterpret_cast<U32x4>(__builtin_shufflevector(a[2], a[3], 4, 12, 5, 13, 6, 14, 7, 15))};
    const U8x16 q[4] = {reinterpret_cast<U8x16>(__builtin_shufflevector(b[0], b[2], 0, 4, 1, 5)),
                        reinterpret_cast<U8x16>(__builtin_shufflevector(b[0], b[2], 2, 6, 3, 7)),
                        reinterpret_cast<U8x16>(__builtin_shufflevector(b[1], b[3], 0, 4, 1, 5)),
                        reinterpret_cast<U8x16>(__builtin_shufflevector(b[1], b[3], 2, 6, 3, 7))};
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      c[2 * j] = __builtin_shufflevector(q[j], q[j], 0, 1, 2, 3, 4, 5, 6, 7);
      c[2 * j + 1] = __builtin_shufflevector(q[j], q[j], 8, 9, 10, 11, 12, 13, 14, 15);
    }
  }
}
#endif

// A glyph of n bytes a row whose whole span lies on the screen: its byte
// columns are worked out once, then each row is one RowOffsets entry and n
// (or n + 1) bytes written without a test. Everything the loops use is held
// in locals, as the frame-buffer stores could reach anything in memory.
template <Op op, int n>
struct Span {
  std::array<uint16_t, n + 1> column{};
  int32_t s;
  uint8_t keepLeft, keepRight;
  Span(int32_t shift, const uint16_t* columnOffsetsAtX) : s(shift) {
#pragma GCC unroll 8
    for (int k = 0; k < n; ++k) column[static_cast<std::size_t>(k)] = columnOffsetsAtX[8 * k];
    // With x a multiple of 8 the byte after the span is left alone (it would
    // be rewritten as it is).
    if (s != 0) column[n] = columnOffsetsAtX[8 * n];
    keepLeft = op == Op::Complement ? uint8_t{0x00} : LeftMasks[static_cast<std::size_t>(s)];
    keepRight = op == Op::Complement ? uint8_t{0xFF} : static_cast<uint8_t>(~LeftMasks[static_cast<std::size_t>(s)]);
  }
  // With `blocks` (the glyph's bytes, and 8 more, lie in memory clear of the
  // frame buffer), eight rows at a time as far as they go.
  [[gnu::always_inline]] void Draw(uint8_t* frame, const uint16_t* topRow, const uint8_t* glyph, int32_t height,
                                   [[maybe_unused]] bool blocks = false) const {
    int32_t r = 0;
#ifdef GLYPH_BLOCKS
    if (blocks) {
      r = DrawBlocks(frame + topRow[0], glyph, height);
      glyph += r * n;
    }
#endif
    if (s == 0) {
      // Every glyph byte is one screen byte.
      for (; r < height; ++r, glyph += n) {
        uint8_t* line = frame + topRow[-r];
#pragma GCC unroll 8
        for (int k = 0; k < n; ++k) {
          uint8_t& b = line[column[static_cast<std::size_t>(k)]];
          b = Put<op>(b, Bits<op>(glyph[k]));
        }
      }
      return;
    }
    // Otherwise the row's n bytes, shifted right by x mod 8 as one number, are
    // the n + 1 bytes of the span: byte k takes the high bits of glyph byte k
    // and the low bits of byte k - 1 as they carry over. The pixels left of x
    // in the first and right of the span in the last keep their values (in
    // DrawMode 1 every pixel the glyph's bits do not cover does).
    const int back = 8 - s;
    for (; r < height; ++r, glyph += n) {
      uint8_t* line = frame + topRow[-r];
      uint64_t bits = 0;
#pragma GCC unroll 8
      for (int k = 0; k < n; ++k) bits = (bits << 8) | Bits<op>(glyph[k]);
      bits <<= back;
      const auto spanByte = [bits](int k) { return static_cast<uint8_t>(bits >> (8 * (n - k))); };
      uint8_t& first = line[column[0]];
      first = Put<op>(first, static_cast<uint8_t>(spanByte(0) | (first & keepLeft)));
#pragma GCC unroll 8
      for (int k = 1; k < n; ++k) {
        uint8_t& b = line[column[static_cast<std::size_t>(k)]];
        b = Put<op>(b, spanByte(k));
      }
      uint8_t& last = line[column[n]];
      last = static_cast<uint8_t>((last & keepRight) ^ spanByte(n));
    }
  }

#ifdef GLYPH_BLOCKS
  // All rows, eight at a time, `top` being the top row's place in the frame
  // buffer; returns the rows drawn (none when the span does not lie in strips
  // as the frame's tables lay them out: from a strip's left byte, at an odd
  // offset, the next byte is its right one, one lower; from a right byte the
  // next strip's left one lies higher). The last block ends with the glyph:
  // the rows it shares with the one before are left as they are.
  int32_t DrawBlocks(uint8_t* top, const uint8_t* glyph, int32_t height) const {
    const int m = s == 0 ? n : n + 1;
    for (int k = 0; k + 1 < m; ++k) {
      const bool left = (column[static_cast<std::size_t>(k)] & 1) != 0;
      if (left != (column[static_cast<std::size_t>(k + 1)] + 1 == column[static_cast<std::size_t>(k)])) return 0;
    }
    const int32_t blocks = height / BlockRows, rest = height % BlockRows;
    const auto run = [&](auto firstLeft, auto shifted) {
      constexpr bool l = decltype(firstLeft)::value, sh = decltype(shifted)::value;
      for (int32_t b = 0; b < blocks; ++b)
        Block<l, sh>(top + 2 * BlockRows * b, glyph + BlockRows * n * b, lanes::U16x8{});
      if (rest != 0) {
        const lanes::U16x8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
        const auto done = reinterpret_cast<lanes::U16x8>(lane < static_cast<uint16_t>(BlockRows - rest));
        const int32_t from = height - BlockRows;
        Block<l, sh>(top + 2 * from, glyph + n * from, done);
      }
    };
    const bool firstLeft = (column[0] & 1) != 0;
    if (firstLeft)
      s == 0 ? run(std::true_type{}, std::false_type{}) : run(std::true_type{}, std::true_type{});
    else
      s == 0 ? run(std::false_type{}, std::false_type{}) : run(std::false_type{}, std::true_type{});
    return height;
  }

  // Eight rows: span byte k of every row as the low byte of a lane, then
  // every strip word of the span, the bytes outside it kept (mask 0xFF), and
  // the rows whose lanes are set in `done` too.
  template <bool firstLeft, bool shifted>
  [[gnu::always_inline]] void Block(uint8_t* top, const uint8_t* glyph, lanes::U16x8 done) const {
    using lanes::U16x8, lanes::U8x8;
    constexpr int m = shifted ? n + 1 : n;
    U8x8 c[8];
    Columns<n>(glyph, c);
    const auto column8 = [&c](int k) {
      if (k < 0 || k >= n) return U8x8{};
      return op == Op::Inverse ? static_cast<U8x8>(~c[k]) : c[k];
    };
    U16x8 span[m];
#pragma GCC unroll 8
    for (int k = 0; k < m; ++k) {
      const auto pair = reinterpret_cast<U16x8>(lanes::Interleave(column8(k), column8(k - 1)));
      span[k] = static_cast<U16x8>((pair >> s) & 0xFF);
    }
    const auto keep = [this](int k) -> uint16_t {
      if (op == Op::Complement) return 0xFF;
      if (k == 0) return keepLeft;
      return shifted && k == m - 1 ? keepRight : 0;
    };
    const auto put = [top, done](uint16_t at, U16x8 bits, uint16_t kept) {
      uint8_t* p = top + at;
      lanes::Store(p, static_cast<U16x8>(((lanes::Load<U16x8>(p) & (kept | done))) ^ (bits & ~done)));
    };
    int k = 0;
    if constexpr (!firstLeft) {
      put(column[0], span[0], static_cast<uint16_t>(0xFF00 | keep(0)));
      k = 1;
    }
#pragma GCC unroll 8
    for (; k < m; k += 2) {
      if (k + 1 < m)
        put(column[static_cast<std::size_t>(k + 1)], static_cast<U16x8>((span[k] << 8) | span[k + 1]),
            static_cast<uint16_t>((keep(k) << 8) | keep(k + 1)));
      else
        put(static_cast<uint16_t>(column[static_cast<std::size_t>(k)] - 1), static_cast<U16x8>(span[k] << 8),
            static_cast<uint16_t>((keep(k) << 8) | 0xFF));
    }
  }
#endif
};

template <Op op, int n, bool blocks>
void DrawOnScreen(uint8_t* frame, const uint16_t* topRow, const uint8_t* glyph, int32_t height,
                  int32_t s, const uint16_t* columnOffsetsAtX) {
  Span<op, n>(s, columnOffsetsAtX).Draw(frame, topRow, glyph, height, blocks);
}

using OnScreenDraw = void (*)(uint8_t*, const uint16_t*, const uint8_t*, int32_t, int32_t, const uint16_t*);

// The drawers by mode and row width, a row at a time or eight rows at a time.
template <Op op, bool blocks = false>
constexpr std::array<OnScreenDraw, MaxSpanBytes - 1> OnScreenDraws = {
    &DrawOnScreen<op, 1, blocks>, &DrawOnScreen<op, 2, blocks>, &DrawOnScreen<op, 3, blocks>,
    &DrawOnScreen<op, 4, blocks>, &DrawOnScreen<op, 5, blocks>};

void DrawCareful(int16_t x, int16_t y, uint16_t p);

// A column of cells: glyphs one byte (8 pixels) wide and at most four rows
// high, as the editor's grid draws them. The rows of a strip are consecutive
// words, the top row first, so what such a glyph writes in one strip lies
// within the 8 bytes from its top row there: a window, read as one number
// with the byte at the lower address lowest, row r in bits 16r to 16r + 15.
// The span is one window when it lies in one strip (x a multiple of 8, or
// the two bytes of a strip row, the left one at the higher address) and two
// when it crosses into the next strip. What the glyph does to a window is
// worked out once for the column by DrawGlyph's rules, as
// window := (window AND keep) XOR put, every byte outside the span kept; then
// each cell is one read and one write of each window.
constexpr int32_t CellRows = 4;

struct CellWindows {
  int count = 0;
  std::array<uint16_t, 2> at{};  // from the top row's RowOffsets entry
  std::array<uint64_t, 2> keep{}, put{};
};

// Four 16-bit rows of a window, each the same.
constexpr uint64_t EveryRow(uint32_t bits16) { return bits16 * 0x0001000100010001ULL; }

// The windows of the glyph's span at x (on the screen) in the window's mode.
// The glyph's rows, a byte each, are spread one to a window row, then shifted
// into place all at once: no bits cross from one row to the next but those
// the row masks drop.
CellWindows PlanCell(int32_t x, const uint8_t* glyph, int32_t height, uint16_t mode) {
  const graf::GrafState& g = graf::G;
  const int32_t s = x & 7;
  const bool complement = mode == ModeComplement;
  const uint32_t keepLeft = complement ? 0xFFU : LeftMasks[static_cast<std::size_t>(s)];
  const uint32_t keepRight = complement ? 0xFFU : ~LeftMasks[static_cast<std::size_t>(s)] & 0xFFU;
  const uint64_t rows = ~uint64_t{0} >> (16 * (CellRows - height));  // the glyph's rows of a window
  uint64_t bytes = 0;
  for (int32_t r = height - 1; r >= 0; --r) bytes = (bytes << 16) | glyph[r];
  if (mode == ModeInverse) bytes = ~bytes & EveryRow(0x00FF) & rows;
  CellWindows w;
  const uint16_t first = g.ColumnOffsets[static_cast<std::size_t>(x)];
  const uint16_t second = s == 0 ? first : g.ColumnOffsets[static_cast<std::size_t>(x + 8)];
  // Each keep: its rows' masks, every byte of the rows below the glyph kept.
  const auto keep = [rows](uint32_t row) { return (EveryRow(row) & rows) | ~rows; };
  if (s == 0) {
    w.count = 1;
    w.at[0] = first;
    w.keep[0] = keep(complement ? 0xFFFFU : 0xFF00U);
    w.put[0] = bytes;
  } else if (second + 1 == first) {  // the two bytes of a strip row, the window from the right one
    w.count = 1;
    w.at[0] = second;
    w.keep[0] = keep(keepLeft << 8 | keepRight);
    w.put[0] = bytes << (8 - s);
  } else {
    w.count = 2;
    w.at = {first, second};
    w.keep = {keep(0xFF00 | keepLeft), keep(0xFF00 | keepRight)};
    w.put = {(bytes >> s) & EveryRow(0x00FF), (bytes << (8 - s)) & EveryRow(0x00FF)};
  }
  return w;
}

// The high bit of each byte of v that is not 0.
constexpr uint64_t NonZeroBytes(uint64_t v) {
  constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL, High = 0x8080808080808080ULL;
  return (((v & Low7) + Low7) | v) & High;
}

// The codes of a column of at most 64 cells: bit i of set for each code i
// that is not 0, and the one code they hold (0 when none), or -1 when they
// hold two different codes. Eight codes at a time, with no branch on a code:
// the cells of a grid column are set and clear at random.
struct ColumnCodes {
  uint64_t set = 0;
  int code = -1;
};
constexpr int MaxColumnCells = 64;

ColumnCodes ReadColumnCodes(const uint8_t* codes, int n) {
  ColumnCodes r;
  // Every byte ORed, and every byte that is not 0 ANDed: the codes other
  // than 0 are all one code when the two agree.
  uint64_t any = 0, all = ~uint64_t{0};
  const auto take = [&](uint64_t v, int i) {
    const uint64_t nonZero = NonZeroBytes(v) >> 7;  // 1 in each such byte
    any |= v;
    all &= v | ~(nonZero * 0xFF);
    // The bytes' flags gathered into the low byte, byte j to bit j.
    r.set |= ((nonZero * 0x0102040810204080ULL) >> 56) << i;
  };
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, codes + i, sizeof v);  // the first code in the low byte
    take(v, i);
  }
  if (i < n) {
    uint64_t v = 0;
    for (int j = n - 1; j >= i; --j) v = (v << 8) | codes[j];
    take(v, i);
  }
  for (int shift : {32, 16, 8}) {
    any |= any >> shift;
    all &= all >> shift;
  }
  r.code = static_cast<uint8_t>(any) == static_cast<uint8_t>(all) || r.set == 0 ? static_cast<uint8_t>(any) : -1;
  return r;
}

// The set cells of a column whose first cell's top row starts at first in
// the frame buffer, each next cell step bytes further (rows lie two bytes
// apart, the top row first), every row on the screen, in w windows. The
// plan is held in locals: the frame-buffer stores could reach anything in
// memory.
template <int w>
void DrawCellColumn(const CellWindows& plan, uint8_t* first, std::ptrdiff_t step, uint64_t set) {
  std::array<uint8_t*, w> at;
  std::array<uint64_t, w> keep, put;
  for (std::size_t k = 0; k < w; ++k) {
    at[k] = first + plan.at[k];
    keep[k] = plan.keep[k];
    put[k] = plan.put[k];
  }
  for (; set != 0; set &= set - 1) {
    const std::ptrdiff_t cell = std::countr_zero(set) * step;
    for (std::size_t k = 0; k < w; ++k) {
      uint64_t v;
      std::memcpy(&v, at[k] + cell, sizeof v);
      v = (v & keep[k]) ^ put[k];
      std::memcpy(at[k] + cell, &v, sizeof v);
    }
  }
}

// Any span, byte by byte, leaving alone the bytes and rows that lie off the
// screen. Kept out of line: the common case needs none of its registers.
[[gnu::noinline]] void DrawCareful(int16_t x, int16_t y, uint16_t p) {
  const CurrentFontState& c = F.CurrentFont;
  const graf::GrafState& g = graf::G;
  const uint16_t mode = g.Win.Mode;
  const uint8_t s = static_cast<uint8_t>(x & 7);  // x mod 8, also for x < 0
  const uint8_t keepLeft = mode == ModeComplement ? uint8_t{0x00} : LeftMasks[s];
  const uint8_t keepRight = mode == ModeComplement ? uint8_t{0xFF} : static_cast<uint8_t>(~LeftMasks[s]);
  const uint8_t rowBytes = std::min<uint8_t>(c.BytesPerRow, MaxSpanBytes - 1);

  // The byte columns of the span; those off the screen are left alone. Screen
  // edges lie on byte boundaries, so a byte is wholly on or wholly off.
  std::array<uint16_t, MaxSpanBytes> column{};
  std::array<bool, MaxSpanBytes> onScreen{};
  for (std::size_t k = 0; k <= rowBytes; ++k) {
    int32_t px = x + static_cast<int32_t>(8 * k);
    onScreen[k] = px >= 0 && px <= g.MaxX;
    if (onScreen[k]) column[k] = g.ColumnOffsets[static_cast<std::size_t>(px)];
  }

  uint8_t* frame = machine::Ptr(machine::FarPtr{g.FrameSegment, 0});
  const uint8_t* glyph = machine::Ptr(c.glyphBlock) + p;
  for (int32_t r = 0; r < c.height; ++r, glyph += c.BytesPerRow) {
    int32_t row = y + c.height - 1 - r;  // the top row first
    if (row < 0 || row > g.MaxY) continue;
    uint8_t* line = frame + g.RowOffsets[static_cast<std::size_t>(row)];
    uint8_t carry = onScreen[0] ? static_cast<uint8_t>(line[column[0]] & keepLeft) : uint8_t{0};
    for (std::size_t k = 0; k < rowBytes; ++k) {
      uint8_t bits = glyph[k];
      if (mode == ModeInverse) bits = static_cast<uint8_t>(~bits);
      auto high = static_cast<uint8_t>(bits >> s);
      auto low = static_cast<uint8_t>((bits << (8 - s)) & 0xFF);
      if (onScreen[k]) {
        uint8_t& b = line[column[k]];
        b = mode == ModeComplement ? static_cast<uint8_t>(b ^ (high | carry))
                                   : static_cast<uint8_t>(high | carry);
      }
      carry = low;
    }
    if (onScreen[rowBytes]) {
      uint8_t& b = line[column[rowBytes]];
      b = static_cast<uint8_t>((b & keepRight) ^ carry);
    }
  }
}

}  // namespace

void DrawGlyph(int16_t x, int16_t y, uint16_t p) {
  const CurrentFontState& c = F.CurrentFont;
  // Also refuses NoGlyph: no glyph is drawn from outside the font's bytes.
  if (c.bytesPerGlyph == 0 || static_cast<uint32_t>(p) + c.bytesPerGlyph > c.glyphBytes) return;
  const graf::GrafState& g = graf::G;
  // One look-up of the machine's memory serves the frame buffer and the glyph.
  uint8_t* memory = machine::Ptr(machine::FarPtr{});

  // The usual case, a glyph wholly on the screen, is decided here once: every
  // byte of its span is then written without a test. With x a multiple of 8
  // the byte after the span is not part of it (it would be rewritten as it is).
  const int32_t rowBytes = c.BytesPerRow;
  const int32_t s = x & 7;
  const int32_t lastByteX = x + 8 * (s == 0 ? rowBytes - 1 : rowBytes);
  const int32_t top = y + c.height - 1;
  const bool onScreen = rowBytes >= 1 && rowBytes <= static_cast<int32_t>(MaxSpanBytes - 1) &&
                        c.height >= 1 && x >= 0 && lastByteX <= g.MaxX && y >= 0 && top <= g.MaxY &&
                        g.MaxX < static_cast<int32_t>(g.ColumnOffsets.size()) &&
                        g.MaxY < static_cast<int32_t>(g.RowOffsets.size());
  if (!onScreen) {
    DrawCareful(x, y, p);
    return;
  }

  const uint32_t frameAt = machine::FarPtr{g.FrameSegment, 0}.Linear();
  const uint32_t glyphAt = c.glyphBlock.Linear() + p;
  uint8_t* frame = memory + frameAt;
  const uint8_t* glyph = memory + glyphAt;
  const uint16_t* topRow = &g.RowOffsets[static_cast<std::size_t>(top)];
  const uint16_t* columns = &g.ColumnOffsets[static_cast<std::size_t>(x)];
  bool blocks = false;
#ifdef GLYPH_BLOCKS
  // Eight rows at a time pay where x is unaligned (with x a multiple of 8 a
  // glyph byte is a screen byte, stored as it is). They read 8 bytes from each
  // row's start, so up to 7 bytes past the glyph, and read a block's rows
  // before they write: the glyph must lie clear of the frame buffer, which the
  // rows must fill as consecutive words.
  const uint32_t glyphEnd = glyphAt + static_cast<uint32_t>(c.height * rowBytes) + 8;
  blocks = s != 0 && c.height >= BlockRows && glyphEnd <= machine::MemorySize &&
           (glyphEnd <= frameAt || glyphAt >= frameAt + 0x10000u) &&
           topRow[-(c.height - 1)] == topRow[0] + 2 * (c.height - 1);
#endif
  const auto& draws = blocks ? (g.Win.Mode == ModeComplement ? OnScreenDraws<Op::Complement, true>
                                : g.Win.Mode == ModeInverse  ? OnScreenDraws<Op::Inverse, true>
                                                             : OnScreenDraws<Op::Copy, true>)
                             : (g.Win.Mode == ModeComplement ? OnScreenDraws<Op::Complement>
                                : g.Win.Mode == ModeInverse  ? OnScreenDraws<Op::Inverse>
                                                             : OnScreenDraws<Op::Copy>);
  draws[static_cast<std::size_t>(rowBytes - 1)](frame, topRow, glyph, c.height, s, columns);
}

namespace {

// The frame buffer's row y lies where the display lays its rows out: two
// bytes a row from the top one (so rows y1 and y2 lie 2 (y1 - y2) bytes apart).
bool RowsLaidOut(int32_t y) {
  const graf::GrafState& g = graf::G;
  return y >= 0 && y <= g.MaxY && g.RowOffsets[static_cast<std::size_t>(y)] == 2 * (g.MaxY - y);
}

}  // namespace

void DrawGlyphColumn(int16_t x, int16_t y, int16_t dy, const uint8_t* codes, int n) {
  const CurrentFontState& c = F.CurrentFont;
  const graf::GrafState& g = graf::G;
  // The fast column: cells (one byte a row, at most four rows) of one code
  // other than 0, the whole column on the screen (its first and last cell, y
  // going one way), the frame buffer's rows the consecutive words of their
  // strips as the display lays them out.
  const int32_t firstY = y, lastY = y + (n - 1) * dy;
  const bool cells =
      std::endian::native == std::endian::little && n >= 1 && c.bytesPerGlyph != 0 && c.BytesPerRow == 1 &&
      c.height >= 1 && c.height <= CellRows && x >= 0 && x + ((x & 7) != 0 ? 8 : 0) <= g.MaxX &&
      g.MaxX < static_cast<int32_t>(g.ColumnOffsets.size()) && g.MaxY < static_cast<int32_t>(g.RowOffsets.size()) &&
      std::min(firstY, lastY) >= 0 && std::max(firstY, lastY) + c.height - 1 <= g.MaxY &&
      RowsLaidOut(firstY + c.height - 1) && RowsLaidOut(lastY + c.height - 1);
  const ColumnCodes column = cells && n <= MaxColumnCells ? ReadColumnCodes(codes, n) : ColumnCodes{};
  const int code = column.code;
  if (code < 0) {
    for (int i = 0; i < n; ++i)
      if (codes[i] != 0) DrawGlyph(x, machine::Wrap16(y + i * dy), c.GlyphOffsets[codes[i]]);
    return;
  }
  const uint16_t p = c.GlyphOffsets[static_cast<std::size_t>(code)];
  // Nothing to draw, or a glyph outside the font's bytes, which DrawGlyph
  // leaves undrawn.
  if (code == 0 || static_cast<uint32_t>(p) + c.bytesPerGlyph > c.glyphBytes) return;
  const CellWindows plan = PlanCell(x, machine::Ptr(c.glyphBlock) + p, c.height, g.Win.Mode);
  uint8_t* first = machine::Ptr(machine::FarPtr{g.FrameSegment, 0}) + g.RowOffsets[static_cast<std::size_t>(y + c.height - 1)];
  const std::ptrdiff_t step = -2 * static_cast<std::ptrdiff_t>(dy);
  if (plan.count == 1) DrawCellColumn<1>(plan, first, step, column.set);
  else DrawCellColumn<2>(plan, first, step, column.set);
}

void DrawString(int16_t x, int16_t y, machine::Str t) {
  const CurrentFontState& c = F.CurrentFont;
  ApplyCharMapping(t, c.direction);
  if (c.width == 0 || c.height == 0) return;
  const graf::WinState& w = graf::G.Win;
  if (y < 0 || y + c.height - 1 > w.MaxY) return;
  if (x < 0 || x + c.width - 1 > w.MaxX) return;
  // Only whole characters that end left of the window's last column.
  int32_t n = std::min<int32_t>(static_cast<int32_t>(t.size()), (w.MaxX - x) / c.width);
  int32_t sx = w.X + x;
  const int16_t sy = machine::Wrap16(w.Y + y);
  for (int32_t i = 0; i < n; ++i, sx += c.width)
    DrawGlyph(machine::Wrap16(sx), sy, c.GlyphOffsets[t[static_cast<std::size_t>(i)]]);
}

void DrawStringAt(double x, double y, machine::Str t) {
  int16_t px = graf::WorldToPixelX(x);
  int16_t py = graf::WorldToPixelY(y);
  DrawString(px, py, t);
}

}  // namespace font
