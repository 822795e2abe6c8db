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

#include "tools/convert/sfnt.h"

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

bool Set(const Bitmap& b, int x, int y) {
  return x >= 0 && y >= 0 && x < b.width && y < b.height && Pixel(b, x, y);
}

// Drops the corners where the contour goes straight on.
Contour Corners(const Contour& path) {
  Contour out;
  const std::size_t n = path.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& [px, py] = path[(i + n - 1) % n];
    const auto& [x, y] = path[i];
    const auto& [nx, ny] = path[(i + 1) % n];
    const bool straight = (px == x && x == nx) || (py == y && y == ny);
    if (!straight) out.push_back(path[i]);
  }
  return out;
}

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

}  // namespace

std::vector<Contour> TracePixels(const Bitmap& b) {
  const int w = b.width + 1;
  const int h = b.height + 1;
  // The boundary edges leaving each grid corner, one bit per direction: all
  // of them, and those not yet walked.
  std::vector<uint8_t> edges(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  auto at = [&](int x, int y) -> std::size_t {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if (!Pixel(b, x, y)) continue;
      if (!Set(b, x, y - 1)) edges[at(x, y)] |= 1u << 0;
      if (!Set(b, x + 1, y)) edges[at(x + 1, y)] |= 1u << 1;
      if (!Set(b, x, y + 1)) edges[at(x + 1, y + 1)] |= 1u << 2;
      if (!Set(b, x - 1, y)) edges[at(x, y + 1)] |= 1u << 3;
    }
  }
  std::vector<uint8_t> left = edges;
  std::vector<Contour> contours;
  for (int y0 = 0; y0 < h; ++y0) {
    for (int x0 = 0; x0 < w; ++x0) {
      while (left[at(x0, y0)]) {
        int x = x0, y = y0;
        int d = 0;
        while (!(left[at(x, y)] & (1u << d))) ++d;
        Contour path;
        for (;;) {
          path.emplace_back(x, y);
          left[at(x, y)] = static_cast<uint8_t>(left[at(x, y)] & ~(1u << d));
          x += Dx[d];
          y += Dy[d];
          // A right turn first keeps to the pixel just passed; every edge
          // into a corner thus has one edge out, and the walk closes on the
          // edge it started with.
          const int turns[3] = {(d + 1) % 4, d, (d + 3) % 4};
          int next = 0;
          for (int t : turns) {
            if (edges[at(x, y)] & (1u << t)) {
              next = t;
              break;
            }
          }
          if (!(left[at(x, y)] & (1u << next))) break;
          d = next;
        }
        contours.push_back(Corners(path));
      }
    }
  }
  return contours;
}

Outlines OutlinesOf(const Layout& l) {
  Outlines o;
  o.extents.resize(l.glyphs.size());
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    U32(o.loca, static_cast<uint32_t>(o.glyf.size()));
    const Glyph* g = l.glyphs[i];
    if (!g) continue;
    const std::vector<Contour> contours = TracePixels(g->bitmap);
    if (contours.empty()) continue;
    // Grid corners to font units: x from the origin, y up from the baseline.
    auto fx = [&](int x) { return Units(l, g->xoff + x); };
    auto fy = [&](int y) { return Units(l, g->yoff + g->bitmap.height - y); };
    Extent& e = o.extents[i];
    e.empty = false;
    e.xMin = e.yMin = 1 << 30;
    e.xMax = e.yMax = -(1 << 30);
    int points = 0;
    for (const Contour& c : contours) {
      for (const auto& [x, y] : c) {
        e.xMin = std::min(e.xMin, fx(x));
        e.xMax = std::max(e.xMax, fx(x));
        e.yMin = std::min(e.yMin, fy(y));
        e.yMax = std::max(e.yMax, fy(y));
      }
      points += static_cast<int>(c.size());
    }
    o.maxPoints = std::max(o.maxPoints, points);
    o.maxContours = std::max(o.maxContours, static_cast<int>(contours.size()));
    std::string& t = o.glyf;
    I16(t, static_cast<int>(contours.size()));
    I16(t, e.xMin);
    I16(t, e.yMin);
    I16(t, e.xMax);
    I16(t, e.yMax);
    int last = -1;
    for (const Contour& c : contours) {
      last += static_cast<int>(c.size());
      U16(t, static_cast<uint32_t>(last));
    }
    U16(t, 0);  // no instructions
    std::string flags, xs, ys;
    int px = 0, py = 0;
    for (const Contour& c : contours) {
      for (const auto& [x, y] : c) {
        const uint8_t f = static_cast<uint8_t>(OnCurve | Step(xs, fx(x) - px, XShort, XSameOrPositive) |
                                               Step(ys, fy(y) - py, YShort, YSameOrPositive));
        U8(flags, f);
        px = fx(x);
        py = fy(y);
      }
    }
    t += flags;
    t += xs;
    t += ys;
    while (t.size() % 4) t.push_back('\0');
  }
  U32(o.loca, static_cast<uint32_t>(o.glyf.size()));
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
