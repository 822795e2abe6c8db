/*
 * Turns the machine's screen into a TermPicture, the grid of cells that is then sent to the
 * terminal. For graphics, ReadFrame brings a FrameCopy up to date with video memory and converts
 * the touched parts to braille dots. ComposeBraille only copies those dots and ComposeOverview
 * scales the copied bytes, so ReadFrame has to run before either. Text cells go straight through
 * ComposeText. PlanLayout, Clamp and Follow decide how much of the screen is visible and from
 * which origin, and StatusText with PutStatus fills the row left over.
 */
#include "hosts/terminal/termscreen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "machine/codepage.h"

namespace hosts {
namespace {

// The PC's colour numbers as ANSI ones.
constexpr int16_t AnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// With grey off, the level is a PC colour number whose red and blue bits trade places for ANSI: PC
// 1 becomes 4 and PC 4 becomes 1.
int16_t Colour(const ScreenState& s, uint8_t level) {
  if (!s.grey) return AnsiOfPc[level & 15];
  // The grey of the window's monitor, as the nearest of xterm's grey ramp.
  int v = static_cast<int>(LevelColour(s, level) & 0xFF);
  // Below the ramp's darkest step the colour cube's black is used, and above its lightest step the
  // cube's white.
  if (v < 8) return 16;
  if (v > 238) return 231;
  // The ramp runs 8, 18, 28 and so on from index 232, and adding 5 rounds to the nearest step: 12
  // gives 232, 13 gives 233 and 238 gives 255.
  return static_cast<int16_t>(232 + (v - 8 + 5) / 10);
}

// Braille dot bits of a 2 x 4 cell: column 0 rows 0-2 are dots 1-3, column 1
// rows 0-2 dots 4-6, row 3 dots 7 and 8.
constexpr uint8_t DotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// For pixel row dy of a braille row: the dots that the 8 pixels of a byte
// (leftmost in bit 7) set in the four braille cells they fall in, cell k in
// byte k of the word.
using SpreadTable = std::array<std::array<uint32_t, 256>, 4>;
// Built at compile time, so Convert needs one lookup per byte. For dy 0, the byte 0xC0 sets both
// top dots of the first cell, giving 0x09; the byte 0x01 sets the right top dot of the fourth,
// giving 0x08000000.
constexpr SpreadTable MakeSpread() {
  SpreadTable t{};
  for (int dy = 0; dy < 4; ++dy)
    for (int b = 0; b < 256; ++b) {
      uint32_t w = 0;
      for (int k = 0; k < 4; ++k) {
        uint32_t dots = 0;
        if (b & (0x80 >> (2 * k))) dots |= DotBit[dy][0];
        if (b & (0x40 >> (2 * k))) dots |= DotBit[dy][1];
        w |= dots << (8 * k);
      }
      t[static_cast<std::size_t>(dy)][static_cast<std::size_t>(b)] = w;
    }
  return t;
}
constexpr SpreadTable Spread = MakeSpread();

// A cell without dots becomes a plain space, not the blank pattern U+2800.
inline char32_t BrailleChar(uint8_t dots) { return dots ? static_cast<char32_t>(0x2800 + dots) : U' '; }

// Byte g (pixels 8g to 8g+7) of pixel row y in the machine's layout.
inline uint32_t ByteAt(uint32_t stripBytes, int g, int y) {
  // A strip is two bytes wide and its rows follow each other, with the left byte at the odd
  // offset. With strips of 512 bytes, g 2 and y 3 give 512 + 6 + 1 = 519.
  return static_cast<uint32_t>(g / 2) * stripBytes + 2 * static_cast<uint32_t>(y) + 1 - static_cast<uint32_t>(g % 2);
}

// The braille cells of braille rows [r0, r1) and strips [s0, s1). The four
// pixel rows of a braille row are eight bytes in a row of the strip: row dy's
// right byte at 2 dy, its left byte at 2 dy + 1.
void Convert(FrameCopy& f, int r0, int r1, int s0, int s1) {
  const int cols = BrailleCols(f.width);
  const auto& t0 = Spread[0];
  const auto& t1 = Spread[1];
  const auto& t2 = Spread[2];
  const auto& t3 = Spread[3];
  for (int s = s0; s < s1; ++s) {
    const uint8_t* strip = &f.bytes[static_cast<std::size_t>(s) * f.stripBytes];
    // Sixteen pixels make eight cells; the last strip has fewer when the screen's width ends
    // inside it.
    const int firstCol = s * 8, n = std::min(8, cols - firstCol);
    for (int br = r0; br < r1; ++br) {
      // Zeroed first, because the last braille row may reach below the screen. With a height of
      // 350, row 87 has two pixel rows left, so 4 bytes are copied and the others stay dark.
      uint8_t p[8] = {};
      if (br * 4 + 4 <= f.height) std::memcpy(p, strip + 8 * br, 8);
      else std::memcpy(p, strip + 8 * br, static_cast<std::size_t>(2 * (f.height - br * 4)));
      // Each pixel row sets different dots, so OR puts the four rows together without loss.
      const uint32_t left = t0[p[1]] | t1[p[3]] | t2[p[5]] | t3[p[7]];
      const uint32_t right = t0[p[0]] | t1[p[2]] | t2[p[4]] | t3[p[6]];
      uint8_t* out = &f.dots[static_cast<std::size_t>(br * cols + firstCol)];
      if (n == 8 && std::endian::native == std::endian::little) {
        std::memcpy(out, &left, 4);  // cell k in byte k
        std::memcpy(out + 4, &right, 4);
        continue;
      }
      for (int k = 0; k < n; ++k) out[k] = static_cast<uint8_t>((k < 4 ? left : right) >> (8 * (k % 4)));
    }
  }
}

// memcpy lets the word start at any address, which a cast pointer would not.
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

// Keeps at least one cell, so indexing the first stays valid. Old contents are dropped, so the
// caller must compose the whole picture again; Emit relies on the blank cells matching a screen it
// has just cleared.
void ResizePicture(TermPicture& p, int cols, int rows) {
  p.cols = std::max(cols, 1);
  p.rows = std::max(rows, 1);
  p.cells.assign(static_cast<std::size_t>(p.cols * p.rows), TermCell{});
  p.cursorShown = false;
}

// An empty box is passed over, since its coordinates would otherwise stretch the result. This lets
// callers start from an empty Box and add to it.
Box Union(const Box& a, const Box& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Compares video memory with the copy strip by strip, takes over the bytes that differ and returns
// the box of changed pixels. It also records in f.fresh which pixels went from clear to set, for
// FirstDrawn. When nothing changed, f.fresh keeps describing the last change.
Box ReadFrame(const machine::Machine& m, FrameCopy& f) {
  const int w = machine::ScreenWidth(m), h = machine::ScreenHeight(m);
  const uint32_t strip = m.config.largeScreen ? 704 : 512;
  const uint32_t strips = static_cast<uint32_t>((w + 15) / 16);
  // A real-mode segment counts units of 16 bytes, hence the shift by 4.
  const uint8_t* fb = &m.memory[static_cast<uint32_t>(machine::FrameSegmentOf(m)) << 4];
  const std::size_t used = 2 * static_cast<std::size_t>(h);  // bytes of a strip that hold rows
  // A new size or strip length makes the old copy useless for comparison, so everything is copied,
  // converted and reported as changed.
  if (f.width != w || f.height != h || f.stripBytes != strip) {
    f.width = w;
    f.height = h;
    f.stripBytes = strip;
    f.bytes.assign(fb, fb + static_cast<std::size_t>(strips) * strip);
    f.fresh = f.bytes;  // everything set is new
    f.freshAny = true;
    // One span over the whole buffer, so that the next change wipes all of it.
    f.freshSpans.assign(1, {0u, static_cast<uint32_t>(f.fresh.size())});
    f.dots.assign(static_cast<std::size_t>(BrailleCols(w) * BrailleRows(h)), 0);
    Convert(f, 0, BrailleRows(h), 0, static_cast<int>(strips));
    return Box{0, 0, w, h};
  }
  Box changed;
  int s0 = static_cast<int>(strips), s1 = 0;
  for (uint32_t s = 0; s < strips; ++s) {
    const uint8_t* now = fb + s * strip;
    uint8_t* had = &f.bytes[s * strip];
    // Bytes of the strip past the last row are not compared, so a change there causes no drawing.
    if (std::memcmp(now, had, used) == 0) continue;
    // The first and last bytes that differ, and which of the strip's 16
    // pixels changed (the left byte of a row is its second), a word at a time.
    std::size_t first = used, last = 0;
    uint64_t odd = 0, even = 0;
    std::size_t i = 0;
    for (; i + 8 <= used; i += 8) {
      uint64_t d = Load64(now + i) ^ Load64(had + i);
      if (!d) continue;
      // The lowest address is in the word's low byte, so zero bits at the low end, divided by 8,
      // count the equal bytes before the first difference. With d = 0x300000 there are 20, giving
      // byte 2; the 42 zeros at the high end give 7 - 5 = 2 as the last.
      if (first == used) first = i + static_cast<std::size_t>(std::countr_zero(d) / 8);
      last = i + 7 - static_cast<std::size_t>(std::countl_zero(d) / 8);
      odd |= d & 0xFF00FF00FF00FF00ull;
      even |= d & 0x00FF00FF00FF00FFull;
    }
    // The tail that does not fill a word; each byte is shifted to the place it would have had in
    // one, so the fold below treats both alike.
    for (; i < used; ++i) {
      uint64_t d = static_cast<uint64_t>(now[i] ^ had[i]);
      if (!d) continue;
      if (first == used) first = i;
      last = i;
      ((i % 2) ? odd : even) |= d << (8 * (i % 8));
    }
    // Lays the word's four rows over each other, leaving 16 bits: the left byte's changes above
    // the right byte's.
    auto fold = [](uint64_t v) {
      v |= v >> 32;
      v |= v >> 16;
      return static_cast<unsigned>(v & 0xFFFF);
    };
    // True at the first differing strip of this read, so the old marks are wiped once a new change
    // is certain. Clearing just the recorded spans avoids touching the whole buffer.
    if (changed.Empty()) {
      // A new change: only its own pixels.
      for (const auto& [at, n] : f.freshSpans) std::memset(&f.fresh[at], 0, n);
      f.freshSpans.clear();
    }
    uint8_t* fresh = &f.fresh[s * strip];
    // Set now and clear before: a pixel that was wiped counts as changed but not as drawn. This
    // has to come before the copy below overwrites the old bytes.
    for (std::size_t j = first; j <= last; ++j) fresh[j] = static_cast<uint8_t>(now[j] & ~had[j]);
    f.freshSpans.emplace_back(static_cast<uint32_t>(s * strip + first), static_cast<uint32_t>(last - first + 1));
    f.freshAny = true;
    const unsigned left = fold(odd) >> 8, right = fold(even) & 0xFF;
    // Bit 15 is the strip's leftmost pixel, and the 16-bit type makes the zero counts below come
    // out in pixels. If only 0x18 of the left byte changed, bits is 0x1800, with 3 leading and 11
    // trailing zeros: pixels 3 up to, but not including, 5.
    const auto bits = static_cast<uint16_t>((left << 8) | right);
    std::memcpy(had + first, now + first, last - first + 1);
    // Two bytes make a row: first 7 and last 12 give rows 3 up to, but not including, 7.
    int y0 = static_cast<int>(first / 2), y1 = static_cast<int>(last / 2) + 1;
    int x0 = static_cast<int>(s) * 16 + std::countl_zero(bits);
    int x1 = static_cast<int>(s) * 16 + 16 - std::countr_zero(bits);
    changed = Union(changed, Box{x0, y0, std::min(x1, w), y1});
    s0 = std::min(s0, static_cast<int>(s));
    s1 = static_cast<int>(s) + 1;
  }
  // Runs after the loop because it reads the updated copy. Rows are widened to whole braille rows:
  // pixel rows 5 to 8 (y1 is 9) convert braille rows 1 and 2.
  if (!changed.Empty()) Convert(f, changed.y0 / 4, (changed.y1 + 3) / 4, s0, s1);
  return changed;
}

// A position off the screen reads as a clear pixel.
bool CopyPixel(const FrameCopy& f, int x, int y) {
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return false;
  return (f.bytes[ByteAt(f.stripBytes, x / 8, y)] & (0x80 >> (x % 8))) != 0;
}

// Finds the topmost, then leftmost, newly set pixel inside the box. It then takes a window of the
// given size, centred sideways on that pixel and reaching down from it, and returns the tight box
// of what was drawn there. Empty means the change set no pixels here, for example when it only
// wiped.
Box FirstDrawn(const FrameCopy& f, const Box& within, int width, int height) {
  const int x0 = std::max(within.x0, 0), x1 = std::min(within.x1, f.width);
  const int y0 = std::max(within.y0, 0), y1 = std::min(within.y1, f.height);
  if (!f.freshAny || x0 >= x1 || y0 >= y1 || f.fresh.size() != f.bytes.size()) return {};
  // The drawn pixels of byte column g that lie in [from, to), leftmost in bit 7.
  auto drawn = [&](int g, int y, int from, int to) {
    // Masks off pixels outside the range in the first and last byte. For byte 2, which holds
    // pixels 16 to 23, from 19 keeps 0x1F and to 21 keeps 0xF8.
    unsigned bits = f.fresh[ByteAt(f.stripBytes, g, y)];
    if (8 * g < from) bits &= 0xFFu >> (from - 8 * g);
    if (8 * g + 8 > to) bits &= (0xFFu << (8 - (to - 8 * g))) & 0xFFu;
    return static_cast<uint8_t>(bits);
  };
  // The first pixel drawn, as a page is read.
  int px = -1, py = y0;
  for (; py < y1 && px < 0; ++py)
    for (int g = x0 / 8; g <= (x1 - 1) / 8; ++g)
      if (const uint8_t bits = drawn(g, py, x0, x1)) {
        px = 8 * g + std::countl_zero(bits);
        break;
      }
  if (px < 0) return {};
  // The loop steps once more after the row that held the pixel, so this steps back to it.
  --py;
  const int w = std::max(width, 1), h = std::max(height, 1);
  // At the left edge the window is moved rather than narrowed, since its right side is measured
  // from the adjusted left.
  const int left = std::max(x0, px - w / 2), right = std::min(x1, left + w), bottom = std::min(y1, py + h);
  Box box;
  for (int y = py; y < bottom; ++y) {
    int first = -1, last = -1;
    for (int g = left / 8; g <= (right - 1) / 8; ++g)
      if (const uint8_t bits = drawn(g, y, left, right)) {
        if (first < 0) first = 8 * g + std::countl_zero(bits);
        last = 8 * g + 7 - std::countr_zero(bits);
      }
    if (first >= 0) box = Union(box, Box{first, y, last + 1, y + 1});
  }
  return box;
}

// When the screen does not fit, one terminal row is kept for the status line: 80 x 25 text on an
// 80 x 24 terminal gets a view of 80 x 23. A terminal of one row leaves a view of no rows, which
// the users of the layout must accept.
Layout PlanLayout(int screenCols, int screenRows, int termCols, int termRows) {
  Layout l;
  l.fits = termCols >= screenCols && termRows >= screenRows;
  if (l.fits) {
    l.viewCols = screenCols;
    l.viewRows = screenRows;
  } else {
    l.viewCols = std::max(0, std::min(termCols, screenCols));
    l.viewRows = std::max(0, std::min(termRows - 1, screenRows));
  }
  return l;
}

namespace {

// One axis of Follow: the origin o of a view of length v over [a, b).
int FollowAxis(int o, int v, int a, int b) {
  // Moves the origin no further than needed. With a view of 80 and a focus from 100 to 110, origin
  // 0 moves to 30 while 50 stays. Each branch also keeps the lower bound at or below the upper, as
  // std::clamp requires.
  if (b - a <= v) return std::clamp(o, b - v, a);  // all of the focus in the view
  return std::clamp(o, a, b - v);                  // the view inside the focus
}

}  // namespace

// The inner max keeps the upper bound from going negative when the view is as large as the screen
// or larger.
Origin Clamp(Origin o, const Layout& l, int screenCols, int screenRows) {
  o.col = std::clamp(o.col, 0, std::max(0, screenCols - l.viewCols));
  o.row = std::clamp(o.row, 0, std::max(0, screenRows - l.viewRows));
  return o;
}

// With no focus or no view there is nothing to follow and the origin is just clamped. The clamp at
// the end matters for an origin that belonged to another terminal size.
Origin Follow(Origin o, const Box& focus, const Layout& l, int screenCols, int screenRows) {
  if (!focus.Empty() && l.viewCols > 0 && l.viewRows > 0) {
    o.col = FollowAxis(o.col, l.viewCols, focus.x0, focus.x1);
    o.row = FollowAxis(o.row, l.viewRows, focus.y0, focus.y1);
  }
  return Clamp(o, l, screenCols, screenRows);
}

// rowFrom and rowTo count rows of the view, not of the screen; rows outside them keep what they
// had. That is right only while the origin stays put, so Compose asks for every row once it has
// moved.
void ComposeBraille(const FrameCopy& f, Origin o, const Layout& l, int rowFrom, int rowTo, TermPicture& p) {
  const int cols = BrailleCols(f.width), rows = BrailleRows(f.height);
  const int n = std::min({l.viewCols, p.cols, cols - o.col});
  rowTo = std::min({rowTo, l.viewRows, p.rows, rows - o.row});
  for (int r = std::max(rowFrom, 0); r < rowTo; ++r) {
    const uint8_t* src = &f.dots[static_cast<std::size_t>((o.row + r) * cols + o.col)];
    TermCell* dst = &p.cells[static_cast<std::size_t>(r * p.cols)];
    for (int c = 0; c < n; ++c) dst[c] = TermCell{BrailleChar(src[c]), -1, -1, false, false};
    // Blanks what lies right of the view, so nothing of an earlier picture stays there.
    for (int c = std::max(n, 0); c < p.cols; ++c) dst[c] = TermCell{};
  }
}

// Divides one axis of the screen among the available dots, giving each dot its pixel range and the
// 8-pixel cell whose background it is judged by. There may be fewer spans than dots, but not more,
// which keeps ComposeOverview inside its buffer.
std::vector<Span> OverviewSpans(int pixels, int dots) {
  std::vector<Span> spans;
  if (pixels <= 0 || dots <= 0) return spans;
  // Enough dots for every pixel: shown one to one, not enlarged.
  if (dots >= pixels) {
    for (int x = 0; x < pixels; ++x) spans.push_back(Span{x, x + 1, x / 8});
    return spans;
  }
  const int cells = (pixels + 7) / 8;
  if (dots < cells) {
    // Fewer dots than cells: each dot stands for an equal share of pixels.
    for (int d = 0; d < dots; ++d) {
      // Both ends use the same rounding, so the shares meet without gaps: 640 pixels on 60 dots
      // start with 0 to 10, then 10 to 21.
      int lo = d * pixels / dots, hi = (d + 1) * pixels / dots;
      spans.push_back(Span{lo, hi, lo / 8});
    }
    return spans;
  }
  for (int c = 0; c < cells; ++c) {
    // Taking the difference of running totals spreads the dots evenly: 200 dots over 80 cells give
    // 2, 3, 2, 3 and so on. No cell gets none, as there are at least as many dots as cells here.
    const int n = std::min(8, (c + 1) * dots / cells - c * dots / cells);
    const int base = c * 8, end = std::min(base + 8, pixels);
    for (int k = 0; k < n; ++k) {
      int lo, hi;
      if (n == 1) {
        lo = 0;
        hi = 8;
      } else if (k < n - 1) {
        // The cell's last pixel has a dot to itself and the other seven are shared by the rest:
        // three dots cover pixels 0 to 2, 3 to 6, and 7.
        lo = k * 7 / (n - 1);
        hi = (k + 1) * 7 / (n - 1);
      } else {
        lo = 7;
        hi = 8;
      }
      // In a cell cut off by the screen's edge a span may come out empty; such a dot shows the
      // background.
      spans.push_back(Span{std::min(base + lo, end), std::min(base + hi, end), c});
    }
  }
  return spans;
}

// Scales the whole screen into the given cells. A dot looks for pixels that differ from its cell's
// background, not for the average, so a thin line survives whether it is light on dark or dark on
// light.
void ComposeOverview(const FrameCopy& f, int cols, int rows, TermPicture& p) {
  const std::vector<Span> xs = OverviewSpans(f.width, 2 * cols);
  const std::vector<Span> ys = OverviewSpans(f.height, 4 * rows);
  const int cellCols = (f.width + 7) / 8, cellRows = (f.height + 7) / 8;
  // The background of each 8 x 8 cell: set when most of its pixels are.
  std::vector<uint8_t> light(static_cast<std::size_t>(cellCols * cellRows), 0);
  for (int cy = 0; cy < cellRows; ++cy)
    for (int cx = 0; cx < cellCols; ++cx) {
      int count = 0, all = 0;
      for (int y = cy * 8; y < std::min(cy * 8 + 8, f.height); ++y) {
        count += std::popcount(f.bytes[ByteAt(f.stripBytes, cx, y)]);
        all += 8;
      }
      // A tie counts as set.
      light[static_cast<std::size_t>(cy * cellCols + cx)] = 2 * count >= all;
    }
  std::vector<uint8_t> dots(static_cast<std::size_t>(cols * rows), 0);
  for (std::size_t j = 0; j < ys.size(); ++j) {
    const Span& sy = ys[j];
    const int dy = static_cast<int>(j % 4);
    const int brow = static_cast<int>(j / 4);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const Span& sx = xs[i];
      const bool bg = light[static_cast<std::size_t>(sy.cell * cellCols + sx.cell)] != 0;
      bool other = false;
      for (int y = sy.lo; y < sy.hi && !other; ++y)
        for (int x = sx.lo; x < sx.hi;) {
          const int g = x / 8;
          const int upto = std::min(sx.hi, g * 8 + 8);
          // Selects pixels x up to upto within byte g: for 10 to 14 it is 0x3F & 0xFC = 0x3C.
          const auto mask = static_cast<uint8_t>((0xFF >> (x % 8)) & (0xFF << (g * 8 + 8 - upto)));
          uint8_t b = f.bytes[ByteAt(f.stripBytes, g, y)];
          // Inverted on a light background, so a set bit means "differs" in both cases.
          if (bg) b = static_cast<uint8_t>(~b);
          if (b & mask) {
            other = true;
            break;
          }
          x = upto;
        }
      // A differing pixel flips the dot against the background: on a light cell the dot is dark
      // where one was found and lit where none was.
      if (other != bg) dots[static_cast<std::size_t>(brow * cols + static_cast<int>(i / 2))] |= DotBit[dy][i % 2];
    }
  }
  // Rows of the picture below the given count are left alone, for the status line.
  for (int r = 0; r < rows && r < p.rows; ++r)
    for (int c = 0; c < p.cols; ++c)
      p.cells[static_cast<std::size_t>(r * p.cols + c)] =
          c < cols ? TermCell{BrailleChar(dots[static_cast<std::size_t>(r * cols + c)]), -1, -1, false, false} : TermCell{};
}

// Copies the visible part of the 80 x 25 text screen, blanking cells outside the view in the rows
// it covers.
void ComposeText(const ScreenState& s, Origin o, const Layout& l, TermPicture& p) {
  for (int r = 0; r < l.viewRows && r < p.rows; ++r)
    for (int c = 0; c < p.cols; ++c) {
      TermCell& out = p.cells[static_cast<std::size_t>(r * p.cols + c)];
      int col = o.col + c, row = o.row + r;
      if (c >= l.viewCols || col >= 80 || row >= 25) {
        out = TermCell{};
        continue;
      }
      const machine::Cell& in = s.cells[static_cast<std::size_t>(row * 80 + col)];
      out = TermCell{machine::Cp865ToUnicode(in.ch, true), Colour(s, in.fg), Colour(s, in.bg), in.blink, false};
    }
  // The cursor moves with the view and is hidden once outside it; its position may then be
  // negative, so it must not be used without checking cursorShown.
  int col = s.cursorCol - o.col, row = s.cursorRow - o.row;
  p.cursorShown = s.cursorShown && col >= 0 && row >= 0 && col < l.viewCols && row < l.viewRows;
  p.cursorCol = col;
  p.cursorRow = row;
}

namespace {

// Counts characters, not bytes, by skipping UTF-8 continuation bytes; each character is taken as
// one column wide.
std::size_t Width(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Range(const char* what, int first, int last, int of) {
  return std::string(what) + " " + std::to_string(first) + "\u2013" + std::to_string(last) + " of " + std::to_string(of);
}

}  // namespace

// Lists the parts from most to least important, then shortens them from the end until the line
// fits the width.
std::string StatusText(const StatusInfo& s, int width) {
  struct Part {
    std::string full, brief;
  };
  std::vector<Part> parts;
  if (!s.note.empty()) parts.push_back({s.note, s.note});
  if (s.overview) {
    parts.push_back({"the whole screen, scaled down", "whole screen"});
  } else {
    std::string full, brief;
    // An axis is mentioned only when part of it is hidden. Positions count from 0 and include the
    // last: a view of 23 text rows at the top reads "rows 0–22 of 25".
    if (s.firstCol != 0 || s.lastCol != s.width - 1) {
      full = Range("columns", s.firstCol, s.lastCol, s.width);
      brief = "cols " + std::to_string(s.firstCol) + "\u2013" + std::to_string(s.lastCol) + "/" + std::to_string(s.width);
    }
    if (s.firstRow != 0 || s.lastRow != s.height - 1) {
      full += (full.empty() ? "" : ", ") + Range("rows", s.firstRow, s.lastRow, s.height);
      brief += (brief.empty() ? "" : " ") + std::string("rows ") + std::to_string(s.firstRow) + "\u2013" +
               std::to_string(s.lastRow) + "/" + std::to_string(s.height);
    }
    parts.push_back({full, brief});
  }
  if (s.text) parts.push_back({"Alt+arrows move the view", "Alt+arrows"});
  else if (s.overview) parts.push_back({"F11 back to 1:1", "F11 1:1"});
  else parts.push_back({"F11 overview, Alt+arrows move the view", "F11, Alt+arrows"});
  const std::string size = std::to_string(s.fitCols) + " \u00D7 " + std::to_string(s.fitRows);
  parts.push_back({"all of it 1:1 at " + size, "1:1 at " + std::to_string(s.fitCols) + "\u00D7" + std::to_string(s.fitRows)});
  if (!s.bell.empty()) parts.push_back({"last bell " + s.bell, "bell " + s.bell});
  // An empty brief form means that shortening this part removes it.
  parts.push_back({"Alt+Backspace undo, F12 redo", ""});
  parts.push_back({"Ctrl+\\ is Ctrl-Break", ""});

  std::vector<bool> brief(parts.size(), false);
  std::size_t count = parts.size();
  auto join = [&] {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& t = brief[i] ? parts[i].brief : parts[i].full;
      if (t.empty()) continue;
      if (!out.empty()) out += " \u00B7 ";
      out += t;
    }
    return out;
  };
  const auto limit = static_cast<std::size_t>(std::max(width, 0));
  // Each round shortens one part or drops one, so the loop ends, at the latest with an empty line.
  // A note has equal forms and cannot be shortened, but standing first it is the last to go.
  for (;;) {
    std::string out = join();
    if (Width(out) <= limit || count == 0) return out;
    // Shorten the last part that can be, else leave the last part out.
    std::size_t i = count;
    while (i > 0 && (brief[i - 1] || parts[i - 1].brief == parts[i - 1].full)) --i;
    if (i > 0) brief[i - 1] = true;
    else --count;
  }
}

// Wipes the row before writing, so a shorter text leaves no remains and an empty one clears the
// row, as Compose uses it. Text beyond the right edge is cut off, and a row outside the picture is
// ignored.
void PutStatus(TermPicture& p, int row, const std::string& text) {
  if (row < 0 || row >= p.rows) return;
  TermCell* line = &p.cells[static_cast<std::size_t>(row * p.cols)];
  std::fill(line, line + p.cols, TermCell{});
  std::size_t i = 0;
  for (int col = 0; col < p.cols && i < text.size(); ++col) {
    auto u = machine::DecodeUtf8(text, i);
    if (!u) break;
    line[col] = TermCell{*u, -1, -1, false, true};
  }
}

}  // namespace hosts
