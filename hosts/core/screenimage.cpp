/*
 * Takes a snapshot of the machine's screen and turns it into a picture of 0xRRGGBB pixels. Capture
 * copies what is shown into a ScreenState, and from then on the comparison, the blink test and the
 * drawing work on that copy without touching the machine. Compose places the screen with LayoutFor
 * and, for text, colours each cell through LevelColour and the system font's glyphs.
 */
#include "hosts/core/screenimage.h"

#include <algorithm>

#include "hosts/core/systemfont.h"

namespace hosts {
namespace {

bool SameCell(const machine::Cell& a, const machine::Cell& b) {
  return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink;
}

// The PC's sixteen colours.
constexpr std::array<uint32_t, 16> PcColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace

ScreenState Capture(const machine::Machine& m) {
  ScreenState s;
  s.text = m.textShown;
  s.width = machine::ScreenWidth(m);
  s.height = machine::ScreenHeight(m);
  s.grey = m.config.greyMapping && !m.config.vpcQueue;
  s.fourLevels = m.config.largeScreen;
  if (s.text) {
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) s.cells[static_cast<std::size_t>(row * 80 + col)] = machine::TextCell(m, col, row);
    // The BIOS shape: start row in the high byte, end row in the low one;
    // bit 5 of the start, or a start below the cell's 8 rows, hides it.
    auto top = static_cast<uint8_t>((m.cursorShape >> 8) & 0x3F);
    auto bottom = static_cast<uint8_t>(m.cursorShape & 0x1F);
    // Bit 5 survives the 0x3F mask above so that it can be tested here. Shape 0x0607 shows rows 6
    // to 7; 0x2000 is hidden by the bit, and 0x0B0C because its start, 11, lies below the cell.
    s.cursorShown = (top & 0x20) == 0 && top <= 7 && m.cursorCol < 80 && m.cursorRow < 25;
    s.cursorTop = static_cast<uint8_t>(top & 7);
    s.cursorBottom = std::min<uint8_t>(bottom, 7);
    s.cursorCol = m.cursorCol;
    s.cursorRow = m.cursorRow;
  } else {
    // The frame buffer is read with its y axis reversed, since row 0 here is the top one,
    // FramePixel's y = height - 1.
    s.pixels.assign(static_cast<std::size_t>(s.width * s.height), 0);
    for (int r = 0; r < s.height; ++r)
      for (int x = 0; x < s.width; ++x)
        s.pixels[static_cast<std::size_t>(r * s.width + x)] = machine::FramePixel(m, x, s.height - 1 - r) ? 1 : 0;
  }
  return s;
}

bool SameScreen(const ScreenState& a, const ScreenState& b) {
  if (a.text != b.text || a.width != b.width || a.height != b.height || a.grey != b.grey ||
      a.fourLevels != b.fourLevels)
    return false;
  if (!a.text) return a.pixels == b.pixels;
  // A hidden cursor may move or change shape without making the screens differ, as it leaves no
  // trace in the picture.
  if (a.cursorShown != b.cursorShown) return false;
  if (a.cursorShown && (a.cursorCol != b.cursorCol || a.cursorRow != b.cursorRow || a.cursorTop != b.cursorTop ||
                        a.cursorBottom != b.cursorBottom))
    return false;
  for (std::size_t i = 0; i < a.cells.size(); ++i)
    if (!SameCell(a.cells[i], b.cells[i])) return false;
  return true;
}

bool AnyBlink(const ScreenState& s) {
  return s.text && std::any_of(s.cells.begin(), s.cells.end(), [](const machine::Cell& c) { return c.blink; });
}

// The picture takes the larger size on each axis, so neither offset is negative. For 720 x 344 the
// graphics start at (0, 0) and the text at (40, 72).
ImageLayout LayoutFor(int graphicsWidth, int graphicsHeight) {
  ImageLayout l{};
  l.width = std::max(graphicsWidth, 640);
  l.height = std::max(graphicsHeight, 200);
  l.graphicsX = (l.width - graphicsWidth) / 2;
  l.graphicsY = (l.height - graphicsHeight) / 2;
  l.textX = (l.width - 640) / 2;
  l.textY = (l.height - 200) / 2;
  return l;
}

uint32_t LevelColour(const ScreenState& s, uint8_t level) { return LevelColour(s.grey, s.fourLevels, level); }

uint32_t LevelColour(bool grey, bool fourLevels, uint8_t level) {
  level &= 15;
  if (!grey) return PcColours[level];
  if (level == 0) return PixelOff;
  if (!fourLevels) return PixelOn;
  // Four levels: ordinary text is level 4 and must read well; 12 is the brightest.
  auto v = static_cast<uint32_t>(std::min(0xFF, 0x96 + level * 0x5A / 12));
  // Level 4 gives 150 + 30 = 180 and level 12 gives 240; level 15 would reach 262 and is capped at
  // 255.
  return (v << 16) | (v << 8) | v;
}

void Compose(const ScreenState& s, bool blinkOff, std::vector<uint32_t>& out) {
  ImageLayout l = LayoutFor(s.width, s.height);
  // Filling everything first leaves the margin around the smaller screen dark.
  out.assign(static_cast<std::size_t>(l.width * l.height), PixelOff);
  auto at = [&](int x, int y) -> uint32_t& { return out[static_cast<std::size_t>(y * l.width + x)]; };
  if (!s.text) {
    for (int r = 0; r < s.height; ++r)
      for (int x = 0; x < s.width; ++x)
        at(l.graphicsX + x, l.graphicsY + r) = s.pixels[static_cast<std::size_t>(r * s.width + x)] ? PixelOn : PixelOff;
    return;
  }
  const GlyphSet& glyphs = SystemGlyphs();
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      const machine::Cell& c = s.cells[static_cast<std::size_t>(row * 80 + col)];
      uint32_t fg = LevelColour(s, c.fg), bg = LevelColour(s, c.bg);
      // Only the glyph vanishes in the off phase: the cursor's colour is taken from c.fg again
      // below, so it stays.
      if (c.blink && blinkOff) fg = bg;
      const Glyph8& g = glyphs[c.ch];
      bool cursorHere = s.cursorShown && s.cursorCol == col && s.cursorRow == row;
      uint32_t cursor = LevelColour(s, c.fg);
      if (cursor == bg) cursor = bg == PixelOff ? PixelOn : PixelOff;
      for (int y = 0; y < 8; ++y) {
        // A start row after the end row wraps around: 6 to 1 covers rows 6, 7, 0 and 1.
        bool cursorRow = cursorHere && (s.cursorTop <= s.cursorBottom ? (y >= s.cursorTop && y <= s.cursorBottom)
                                                                       : (y >= s.cursorTop || y <= s.cursorBottom));
        for (int x = 0; x < 8; ++x) {
          // The glyph row's highest bit is its leftmost pixel.
          bool on = (g[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
          at(l.textX + col * 8 + x, l.textY + row * 8 + y) = cursorRow ? cursor : on ? fg : bg;
        }
      }
    }
}

}  // namespace hosts
