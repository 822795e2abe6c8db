// Outlines of pixels for 'glyf': the boundary between set and clear pixels,
// walked as closed contours with the set pixels on the right, so that outer
// contours run clockwise and holes anticlockwise, as TrueType wants them.
// Where two set pixels touch only at a corner the walk turns towards the
// pixel it came along, so regions that meet at a point stay apart and no
// contour crosses another. Every corner lies on the pixel grid: scaled by a
// whole number of font units per pixel, the outline covers exactly the
// centres of the set pixels at the font's size and at its multiples.
//
// A glyph record: numberOfContours, xMin, yMin, xMax, yMax, the last point
// of each contour, no instructions, then a flag byte per point and the x and
// y steps (one byte with the sign in the flag where they fit, none when 0).
#include <algorithm>
#include <array>

#include "tools/convert/limits.h"
#include "tools/convert/sfnt/sfnt.h"
#include "tools/convert/words.h"

namespace convert::sfnt {

namespace {

// Directions on the pixel grid, clockwise: right, down, left, up.
constexpr int Dx[4] = {1, 0, -1, 0};
constexpr int Dy[4] = {0, 1, 0, -1};

constexpr uint8_t OnCurve = 0x01;
constexpr uint8_t XShort = 0x02;
constexpr uint8_t YShort = 0x04;
constexpr uint8_t XSameOrPositive = 0x10;
constexpr uint8_t YSameOrPositive = 0x20;

int Units(const Layout& l, int pixels) { return pixels * l.unit; }

// The flag bits of one step, and its bytes when it needs any.
uint8_t Step(std::string& steps, int d, uint8_t shortBit, uint8_t sameBit) {
  if (d == 0) return sameBit;
  if (d > -256 && d < 256) {
    U8(steps, static_cast<uint32_t>(d < 0 ? -d : d));
    return static_cast<uint8_t>(shortBit | (d > 0 ? sameBit : 0));
  }
  I16(steps, d);
  return 0;
}

// The set bits of each byte (std::popcount is a library call on the
// machines without the instruction).
constexpr std::array<uint8_t, 256> BitCounts = [] {
  std::array<uint8_t, 256> counts{};
  for (unsigned v = 0; v < 256; ++v) counts[v] = static_cast<uint8_t>((v & 1u) + counts[v >> 1]);
  return counts;
}();

// The room a glyph's record is built in, kept from glyph to glyph.
struct RecordRoom {
  std::string flags, xs, ys;
};

// A glyph's contours as its 'glyf' record, appended to t: the grid corners
// in font units, x from the origin and y up from the baseline. Returns the
// glyph's extent.
Extent AppendRecord(std::string& t, const Layout& l, const Glyph& g, const Contours& c, RecordRoom& room) {
  auto fx = [&](int x) { return Units(l, g.xoff + x); };
  auto fy = [&](int y) { return Units(l, g.yoff + g.bitmap.height - y); };
  Extent e;
  e.empty = false;
  e.xMin = e.yMin = 1 << 30;
  e.xMax = e.yMax = -(1 << 30);
  for (const auto& [x, y] : c.points) {
    e.xMin = std::min(e.xMin, fx(x));
    e.xMax = std::max(e.xMax, fx(x));
    e.yMin = std::min(e.yMin, fy(y));
    e.yMax = std::max(e.yMax, fy(y));
  }
  I16(t, static_cast<int>(c.ends.size()));
  I16(t, e.xMin);
  I16(t, e.yMin);
  I16(t, e.xMax);
  I16(t, e.yMax);
  for (std::size_t end : c.ends) U16(t, static_cast<uint32_t>(end - 1));
  U16(t, 0);  // no instructions
  room.flags.clear();
  room.xs.clear();
  room.ys.clear();
  int px = 0, py = 0;
  for (const auto& [x, y] : c.points) {
    const auto f = static_cast<uint8_t>(OnCurve | Step(room.xs, fx(x) - px, XShort, XSameOrPositive) |
                                        Step(room.ys, fy(y) - py, YShort, YSameOrPositive));
    U8(room.flags, f);
    px = fx(x);
    py = fy(y);
  }
  t += room.flags;
  t += room.xs;
  t += room.ys;
  return e;
}

// No glyph has an outline: .notdef gets a record of no contours, as a
// 'glyf' of no bytes is a font of bitmaps alone to FreeType and wrong to
// the sanitisers.
void GiveNotdefARecord(Outlines& o, const Layout& l) {
  I16(o.glyf, 0);
  for (int i = 0; i < 4; ++i) I16(o.glyf, 0);
  U16(o.glyf, 0);  // no instructions
  o.loca.clear();
  U32(o.loca, 0);
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) U32(o.loca, static_cast<uint32_t>(o.glyf.size()));
}

}  // namespace

void TracePixels(const Bitmap& b, Contours& out) {
  out.points.clear();
  out.ends.clear();
  const int w = b.width + 1;
  const int h = b.height + 1;
  const auto stride = static_cast<std::size_t>(RowBytes(b.width));
  auto at = [&](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  // The pixels one byte each, with a clear border all round, so that every
  // neighbour is one look-up.
  const int pw = b.width + 2;
  std::vector<uint8_t>& grid = out.grid;
  grid.assign(static_cast<std::size_t>(pw) * static_cast<std::size_t>(b.height + 2), 0);
  bool any = false;
  for (int y = 0; y < b.height; ++y) {
    const uint8_t* row = b.bits.data() + static_cast<std::size_t>(y) * stride;
    uint8_t* g = grid.data() + static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(pw) + 1;
    for (int x = 0; x < b.width; ++x) {
      g[x] = (row[x >> 3] >> (7 - (x & 7))) & 1u;
      any |= g[x] != 0;
    }
  }
  if (!any) {
    out.edges.clear();
    return;
  }
  // The boundary edges leaving each grid corner, one bit per direction: all
  // of them, and those not yet walked.
  std::vector<uint8_t>& edges = out.edges;
  edges.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < b.height; ++y) {
    const uint8_t* g = grid.data() + static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(pw) + 1;
    const uint8_t* above = g - pw;
    const uint8_t* below = g + pw;
    uint8_t* top = edges.data() + at(0, y);
    uint8_t* bottom = edges.data() + at(0, y + 1);
    for (int x = 0; x < b.width; ++x) {
      if (!g[x]) continue;
      if (!above[x]) top[x] |= 1u << 0;
      if (!g[x + 1]) top[x + 1] |= 1u << 1;
      if (!below[x]) bottom[x + 1] |= 1u << 2;
      if (!g[x - 1]) bottom[x] |= 1u << 3;
    }
  }
  std::vector<uint8_t>& left = out.left;
  left = edges;
  for (int y0 = 0; y0 < h; ++y0) {
    for (int x0 = 0; x0 < w; ++x0) {
      while (left[at(x0, y0)]) {
        int x = x0, y = y0;
        int d = 0;
        while (!(left[at(x, y)] & (1u << d))) ++d;
        for (;;) {
          left[at(x, y)] = static_cast<uint8_t>(left[at(x, y)] & ~(1u << d));
          x += Dx[d];
          y += Dy[d];
          // A right turn first keeps to the pixel just passed; every edge
          // into a corner thus has one edge out, and the walk closes on the
          // edge it started with.
          const uint8_t here = edges[at(x, y)];
          const int right = (d + 1) & 3, back = (d + 3) & 3;
          const int next = (here & (1u << right)) ? right : (here & (1u << d)) ? d : back;
          // A corner wherever the walk turns; the start's last, if it is one.
          if (next != d) out.points.emplace_back(x, y);
          if (!(left[at(x, y)] & (1u << next))) break;
          d = next;
        }
        out.ends.push_back(out.points.size());
      }
    }
  }
}

OutlineSize SizeOfOutline(const Bitmap& b) {
  const auto stride = static_cast<std::size_t>(RowBytes(b.width));
  std::size_t single = 0, triple = 0, diagonal = 0;
  // Grid line y runs between pixel rows y - 1 and y; each byte of a row
  // pair gives the eight corners left of its pixels, the pixel left of each
  // shifted in from the byte before. One byte past the row gives the corner
  // right of the last pixel.
  for (int y = 0; y <= b.height; ++y) {
    const uint8_t* above = y > 0 ? b.bits.data() + static_cast<std::size_t>(y - 1) * stride : nullptr;
    const uint8_t* below = y < b.height ? b.bits.data() + static_cast<std::size_t>(y) * stride : nullptr;
    unsigned aboveCarry = 0, belowCarry = 0;
    for (std::size_t k = 0; k <= stride; ++k) {
      const unsigned a = above && k < stride ? above[k] : 0u;
      const unsigned c = below && k < stride ? below[k] : 0u;
      const unsigned aLeft = (a >> 1) | (aboveCarry << 7), cLeft = (c >> 1) | (belowCarry << 7);
      const unsigned odd = aLeft ^ a ^ cLeft ^ c;
      const unsigned pair = (aLeft & a) | (cLeft & c) | ((aLeft | a) & (cLeft | c));
      single += BitCounts[odd & ~pair & 0xFFu];
      triple += BitCounts[odd & pair & 0xFFu];
      diagonal += BitCounts[(aLeft ^ a) & (aLeft ^ cLeft) & ~(aLeft ^ c) & 0xFFu];
      aboveCarry = a & 1u;
      belowCarry = c & 1u;
    }
  }
  OutlineSize size;
  size.points = single + triple + 2 * diagonal;
  if (size.points == 0) return size;
  // The regions less their holes (the Euler number of pixels that touch
  // along a side), each region and each hole being one contour.
  const auto euler = (static_cast<long long>(single) - static_cast<long long>(triple) +
                      2 * static_cast<long long>(diagonal)) / 4;
  size.leastContours = static_cast<std::size_t>(std::max<long long>(1, euler));
  return size;
}

std::string OutlineLimitText() {
  return "the " + Num(MaxOutlineContours) + " contours and " + Num(MaxOutlinePoints) +
         " points a TrueType glyph may have";
}

std::size_t LeastRecordBytes(const OutlineSize& size) {
  if (size.points == 0) return 0;
  // The header and instruction count, a last point a contour, a flag a
  // point, and a step byte for every point but the first of a contour (which
  // may lie where the contour before ended).
  return (10 + 2 + size.leastContours + 2 * size.points + 3) / 4 * 4;
}

std::size_t MostRecordBytes(std::size_t points) {
  if (points == 0) return 0;
  // Every step of two bytes, as many contours as four points each make.
  return 10 + 2 + 2 * (points / 4) + 5 * points + 3;
}

std::size_t MostPoints(const Bitmap& b) {
  // Two at each grid corner, where two set pixels meet only there.
  return 2 * (static_cast<std::size_t>(b.width) + 1) * (static_cast<std::size_t>(b.height) + 1);
}

Outlines OutlinesOf(const Layout& l, const OutlinePlan& plan) {
  Outlines o;
  o.extents.resize(l.glyphs.size());
  o.glyf.reserve(plan.reserveGlyfBytes);
  Contours c;
  RecordRoom room;
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    U32(o.loca, static_cast<uint32_t>(o.glyf.size()));
    const Glyph* g = l.glyphs[i];
    if (!g) continue;
    if (!plan.traced[i]) {
      o.strikeOnly.push_back(i);
      continue;
    }
    TracePixels(g->bitmap, c);
    if (c.points.empty()) continue;
    if (c.ends.size() > MaxOutlineContours || c.points.size() > MaxOutlinePoints) {
      if (!plan.strikeProblem.empty()) {
        FailFont(l.output, "glyph " + GlyphLabel(*g) + " has an outline of " + Num(c.ends.size()) +
                               " contours and " + Num(c.points.size()) + " points, more than " +
                               OutlineLimitText() + ", and no bitmap strike can hold it: " + plan.strikeProblem);
      }
      o.strikeOnly.push_back(i);
      continue;
    }
    o.maxPoints = std::max(o.maxPoints, static_cast<int>(c.points.size()));
    o.maxContours = std::max(o.maxContours, static_cast<int>(c.ends.size()));
    std::string& t = o.glyf;
    o.extents[i] = AppendRecord(t, l, *g, c, room);
    while (t.size() % 4) t.push_back('\0');
    if (t.size() > plan.mostGlyfBytes) {
      FailFont(l.output, "TrueType of the font would take more than " + OutputLimitText() + " (its outlines " +
                             "alone take " + Num(t.size()) + " bytes by glyph " + GlyphLabel(*g) + ")");
    }
  }
  U32(o.loca, static_cast<uint32_t>(o.glyf.size()));
  if (o.glyf.empty()) GiveNotdefARecord(o, l);
  return o;
}

Outlines NoOutlines(const Layout& l) {
  Outlines o;
  o.extents.resize(l.glyphs.size());
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    U32(o.loca, 0);
    // The metrics tables then state the bitmaps' boxes.
    const Glyph* g = l.glyphs[i];
    if (!g || g->bitmap.width == 0 || g->bitmap.height == 0) continue;
    o.extents[i] = Extent{false, Units(l, g->xoff), Units(l, g->yoff), Units(l, g->xoff + g->bitmap.width),
                          Units(l, g->yoff + g->bitmap.height)};
  }
  U32(o.loca, 0);
  return o;
}

}  // namespace convert::sfnt
