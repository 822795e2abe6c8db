// Text by character cell of the current window: through the console in text
// mode, in the 8 x 8 system font in graphics mode. Whatever the coordinates,
// nothing is written outside the text screen or the frame buffer.
#include "graf/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "graf/charmapping.h"
#include "graf/lanes.h"
#include "graf/state.h"
#include "machine/memory.h"
#include "machine/runtime.h"
#include "machine/services.h"
#include "machine/word.h"
#include "screen/console.h"

namespace graf {
namespace {

constexpr int32_t TextCols = machine::TextColumns, TextRows = machine::TextRows;

// DrawSystemText in 32-bit window pixels, so that a far cell cannot wrap
// around into the window.
void DrawSystemText32(int32_t x, int32_t y, machine::Str text) {
  ApplyCharMapping(text, 2);
  const WinState& v = G.Win;
  if (x < 0 || x + 7 > v.MaxX) return;
  text.truncate(static_cast<std::size_t>((v.MaxX - x + 1) / 8));
  if (y < 0 || y + 7 > v.MaxY) return;
  PutSystemText(text, static_cast<int16_t>(v.X + x + 7), static_cast<int16_t>(v.Y + y));
}

// WriteConsoleText in 32-bit screen cells. The text is cut at the screen's
// edges. A text that reaches the bottom-right cell does not go through the
// console there: the console would wrap and scroll the whole screen (and
// every saved text picture with it), so its last character goes straight
// into the cell.
void WriteConsoleText32(int32_t col, int32_t row, machine::Str text) {
  if (row < 0 || row >= TextRows) return;
  // An index beyond the 16 entries takes its low four bits.
  auto placeConsole = [&] {
    screen::C.ConsoleAttr = G.AttrTable[G.Win.AttrIndex & 0x0F];
    // A column the console's byte coordinates cannot name lies off its
    // window, where it ignores the cursor anyway.
    if (col + 1 <= 255) screen::GotoXY(static_cast<uint8_t>(col + 1), static_cast<uint8_t>(row + 1));
  };
  if (text.empty()) {
    // Nothing to show: the attribute and the cursor are set all the same,
    // and the empty output goes through the console.
    if (col >= 0) {
      placeConsole();
      machine::Write(machine::Output(), {});
    }
    return;
  }
  if (col < 0) {  // the characters left of the screen are dropped
    if (-col >= static_cast<int32_t>(text.size())) return;
    text.erase(0, static_cast<std::size_t>(-col));
    col = 0;
  }
  if (col >= TextCols) return;
  text.truncate(static_cast<std::size_t>(TextCols - col));
  placeConsole();

  const bool lastCell = row == TextRows - 1 && col + static_cast<int32_t>(text.size()) == TextCols;
  uint8_t last = 0;
  if (lastCell) {
    last = text[text.size() - 1];
    text.truncate(text.size() - 1);
  }
  if (!text.empty()) machine::Write(machine::Output(), text.view());
  if (lastCell) {
    if (screen::C.ConsoleAttr != screen::C.LastMapped) screen::MapAttribute(screen::C.ConsoleAttr);
    FarPtr cell = screen::C.ConsoleLines[TextRows - 1] + static_cast<uint16_t>(2 * (TextCols - 1));
    machine::Poke(cell, last);
    machine::Poke(cell + 1, screen::C.MachineAttr);
    machine::Transcript(last);
  }
}

// True when v, scaled by 10^decimals, lies exactly half-way between two
// whole numbers: 2 * 10^d * v = 5^d * (2^(d+1) * v) is odd just when
// 2^(d+1) * v is an odd whole number.
bool ExactHalf(double v, int decimals) {
  double t = std::ldexp(std::fabs(v), decimals + 1);
  return t < 9007199254740992.0 && t == std::floor(t) && std::fmod(t, 2.0) == 1.0;
}

}  // namespace

void WriteText(int16_t col, int16_t row, machine::Str text) {
  if (text.empty()) return;
  const WinState& v = G.Win;
  if (G.TextMode != 0) {
    // Left of or above the window nothing is written, as in graphics mode.
    if (col < 0 || row < 0) return;
    // Cut at the window's right edge; cut to nothing, the text still places
    // the console's cursor at its cell.
    int32_t room = int32_t{v.MaxCol} + 1 - col;
    text.truncate(static_cast<std::size_t>(std::max<int32_t>(room, 0)));
    if (row <= v.MaxRow) WriteConsoleText32(int32_t{col} + v.Col, int32_t{row} + v.Row, text);
    return;
  }
  DrawSystemText32(8 * int32_t{col}, int32_t{v.MaxY} - 8 * int32_t{row} - 7, text);
}

void WriteNumber(int16_t col, int16_t row, double value, int16_t width, int16_t decimals) {
  WriteText(col, row, FormatNumber(value, width, decimals));
}

machine::Str FormatNumber(double value, int16_t width, int16_t decimals) {
  const int d = std::clamp<int>(decimals, 0, 100);  // a negative count: no decimals
  char buf[512];
  if (std::isnan(value)) {
    std::snprintf(buf, sizeof buf, "NaN");
  } else if (std::isinf(value)) {
    std::snprintf(buf, sizeof buf, "%s", value < 0 ? "-Inf" : "Inf");
  } else {
    // Half-way cases go away from zero; the formatting below rounds them to
    // even. One step away from zero leaves every other value's rounding as
    // it is.
    if (ExactHalf(value, d))
      value = std::nextafter(value, value < 0 ? -std::numeric_limits<double>::infinity()
                                              : std::numeric_limits<double>::infinity());
    // A negative value keeps its minus sign also when it rounds to zero;
    // a zero (of either sign) is no negative value.
    if (value == 0) value = 0;
    std::snprintf(buf, sizeof buf, "%.*f", d, value);
  }
  std::string_view s(buf);
  const auto field = static_cast<std::size_t>(std::clamp<int>(width, 0, 100));
  std::string out;
  if (s.size() < field) out.assign(field - s.size(), ' ');
  out.append(s);
  return machine::Str(out);  // at most 100 characters
}

void DrawSystemText(int16_t x, int16_t y, machine::Str text) { DrawSystemText32(x, y, text); }

void PutSystemText(machine::Str text, int16_t x, int16_t y) {
  // Only the cells and rows on the screen are drawn: the ranges are found
  // once, then every cell row is one byte, and two cells of a strip are one
  // store where the compiler's vectors serve (graf/lanes.h).
  const int32_t maxX = G.MaxX, maxY = G.MaxY;
  const int32_t n = static_cast<int32_t>(text.size());
  // Glyph row k lies on screen row y + 7 - k.
  const int32_t kFirst = std::max<int32_t>(0, int32_t{y} + 7 - maxY);
  const int32_t kLast = std::min<int32_t>(7, int32_t{y} + 7);
  // Character i lies in the byte of pixel x + 8i.
  const int32_t iFirst = x < 0 ? (7 - int32_t{x}) / 8 : 0;
  const int32_t iLast = std::min<int32_t>(n - 1, x > maxX ? -1 : (maxX - x) / 8);
  if (kFirst > kLast || iFirst > iLast) return;

  uint8_t* const fb = machine::Ptr(FarPtr{G.FrameSegment, 0});
  const uint8_t* const glyphs = machine::Ptr(G.SystemGlyphs);
  std::array<uint16_t, 8> rows{};
  for (int32_t k = kFirst; k <= kLast; ++k)
    rows[static_cast<std::size_t>(k)] = G.RowOffsets[static_cast<std::size_t>(y + 7 - k)];
  // The loops take everything by value: a frame-buffer store could reach
  // anything in memory, so nothing they read through a reference would stay
  // in a register.
  const uint8_t* const chars = text.data();
  const uint16_t* const columns = G.ColumnOffsets.data();
  const int32_t x0 = x;
  // With all eight rows on the screen, two characters that share a strip
  // fill 16 consecutive bytes: the strip's rows are consecutive words from
  // the top one on, each the right character's byte, then the left one's.
  [[maybe_unused]] const bool wholeCells = kFirst == 0 && kLast == 7;
  [[maybe_unused]] const std::size_t strip = G.StripLength;
  auto draw = [=](auto combine) {
    const auto glyph = [=](int32_t i) { return glyphs + 8 * std::size_t{chars[i]}; };
    const auto column = [=](int32_t i) { return columns[static_cast<std::size_t>(x0 + 8 * i)]; };
    int32_t i = iFirst;
#ifdef GRAF_LANES
    // Whole cells from a strip's left byte on: every two characters the next
    // strip, as far as the table says so.
    if (wholeCells) {
      if ((column(i) & 1) == 0) {  // a right byte: the first character alone
        const uint8_t* g = glyph(i);
        const uint16_t at = column(i);
        for (int32_t k = 0; k < 8; ++k) {
          uint8_t& b = fb[at + rows[static_cast<std::size_t>(k)]];
          b = combine(b, g[k]);
        }
        ++i;
      }
      if (i < iLast) {
        const uint16_t first = column(i + 1);
        uint8_t* p = fb + first + rows[0];
        for (std::size_t j = 0; i < iLast && column(i) == first + j * strip + 1 && column(i + 1) == first + j * strip;
             i += 2, ++j, p += strip) {
          const lanes::U8x16 g =
              lanes::Interleave(lanes::Load<lanes::U8x8>(glyph(i + 1)), lanes::Load<lanes::U8x8>(glyph(i)));
          lanes::Store(p, combine(lanes::Load<lanes::U8x16>(p), g));
        }
      }
    }
#endif
    for (; i <= iLast; ++i) {
      const uint16_t at = column(i);
#ifdef GRAF_LANES
      if (wholeCells && i < iLast && column(i + 1) + 1 == at) {
        uint8_t* p = fb + column(i + 1) + rows[0];
        const lanes::U8x16 g =
            lanes::Interleave(lanes::Load<lanes::U8x8>(glyph(i + 1)), lanes::Load<lanes::U8x8>(glyph(i)));
        lanes::Store(p, combine(lanes::Load<lanes::U8x16>(p), g));
        ++i;
        continue;
      }
#endif
      const uint8_t* g = glyph(i);
      for (int32_t k = kFirst; k <= kLast; ++k) {
        uint8_t& b = fb[at + rows[static_cast<std::size_t>(k)]];
        b = combine(b, g[k]);
      }
    }
  };
  const uint8_t m = machine::Lo8(G.Win.Mode);
  if (m == 0)
    draw([](auto, auto g) { return static_cast<decltype(g)>(~g); });
  else if (m < 128)
    draw([](auto b, auto g) { return static_cast<decltype(g)>(b ^ g); });
  else
    draw([](auto, auto g) { return g; });
}

void WriteConsoleText(int16_t col, int16_t row, machine::Str text) { WriteConsoleText32(col, row, text); }

machine::Str RepeatChar(int16_t n, uint8_t c) {
  machine::Str s;
  for (int16_t i = 0; i < std::min<int16_t>(n, 100); ++i) s.push_back(c);
  return s;
}

void RingBell() { machine::Write(machine::Output(), "\x07"); }

}  // namespace graf
