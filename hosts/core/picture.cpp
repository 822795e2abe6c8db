/*
 * Draws the machine's screen into a 32-bit pixel target and returns the rows it touched. Refresh
 * decides from the settings saved in PictureState whether all must be drawn again, then saves the
 * new ones and goes on to the text or the graphics path. Both paths find changes by comparing the
 * machine with copies kept in the state, so the target must still hold what the last call drew
 * unless drawn is false. Positions are in unscaled pixels: a row is written once at full width and
 * Replicate copies it down its scaled block.
 */
#include "hosts/core/picture.h"

#include <algorithm>
#include <cstring>

#include "hosts/core/systemfont.h"

namespace hosts {
namespace {

// The frame buffer: vertical strips of 16 pixels, one word a row, the top
// row first, the left 8 pixels of a strip row in the word's second byte.
constexpr int StripWidth = 16;
// Bytes from one strip to the next. On the large screen 344 rows use 688 of the 704 bytes, so the
// last 16 are neither drawn nor compared; 256 rows fill all 512.
uint32_t StripBytes(const machine::Machine& m) { return m.config.largeScreen ? 704 : 512; }

const uint8_t* FrameBytes(const machine::Machine& m) {
  return &m.memory[static_cast<uint32_t>(machine::FrameSegmentOf(m)) << 4];
}
std::size_t FrameSize(const machine::Machine& m) {
  return static_cast<std::size_t>(machine::ScreenWidth(m) / StripWidth) * StripBytes(m);
}

uint32_t Colour(const PictureTarget& t, uint32_t rgb) {
  return (((rgb >> 16) & 0xFF) << t.redShift) | (((rgb >> 8) & 0xFF) << t.greenShift) |
         ((rgb & 0xFF) << t.blueShift) | t.opaque;
}

uint32_t* RowAt(const PictureTarget& t, int row, int x) {
  // pitch counts bytes and is applied before the cast, x counts pixels and is applied after it: at
  // scale 3, row 2 and x 5 lie 6 pitches down and 15 pixels in.
  return reinterpret_cast<uint32_t*>(t.pixels + static_cast<std::ptrdiff_t>(row) * t.scale * t.pitch) +
         static_cast<std::ptrdiff_t>(x) * t.scale;
}

// The first row of a picture row is drawn; the others of its block copy it.
void Replicate(const PictureTarget& t, int row, int x, int width) {
  const uint32_t* first = RowAt(t, row, x);
  for (int j = 1; j < t.scale; ++j)
    std::memcpy(reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(first)) + static_cast<std::ptrdiff_t>(j) * t.pitch,
                first, static_cast<std::size_t>(width) * static_cast<std::size_t>(t.scale) * 4);
}

void BuildTable(PictureState& p, const PictureTarget& t) {
  uint32_t on = Colour(t, PixelOn), off = Colour(t, PixelOff);
  if (p.tableScale == t.scale && p.tableOn == on && p.tableOff == off) return;
  auto n = static_cast<std::size_t>(8 * t.scale);
  p.bytePixels.resize(256 * n);
  // The highest bit is the leftmost pixel and each bit fills scale entries. At scale 2 a byte has
  // 16 entries, and 0x80 turns on entries 0 and 1.
  for (std::size_t b = 0; b < 256; ++b)
    for (std::size_t i = 0; i < n; ++i)
      p.bytePixels[b * n + i] = (b & (0x80u >> (i / static_cast<std::size_t>(t.scale)))) != 0 ? on : off;
  p.tableScale = t.scale;
  p.tableOn = on;
  p.tableOff = off;
}

void Fill(const PictureTarget& t, int rows, int width, uint32_t colour) {
  for (int r = 0; r < rows; ++r) {
    uint32_t* row = RowAt(t, r, 0);
    std::fill_n(row, static_cast<std::size_t>(width) * static_cast<std::size_t>(t.scale), colour);
    Replicate(t, r, 0, width);
  }
}

// Screen row r of the graphics screen (the top row 0) into the picture.
void DrawFrameRow(const PictureState& p, const PictureTarget& t, const uint8_t* frame, uint32_t strip, int r) {
  uint32_t* out = RowAt(t, p.layout.graphicsY + r, p.layout.graphicsX);
  const std::size_t n = static_cast<std::size_t>(8 * t.scale);
  const uint32_t* table = p.bytePixels.data();
  // A row's word is 2 * r bytes into its strip; adding strip moves to the same row 16 pixels to
  // the right.
  const uint8_t* word = frame + 2 * r;
  const int strips = p.width / StripWidth;
  if (t.scale == 1) {
    for (int k = 0; k < strips; ++k, word += strip, out += 16) {
      std::memcpy(out, table + word[1] * 8u, 32);
      std::memcpy(out + 8, table + word[0] * 8u, 32);
    }
  } else {
    for (int k = 0; k < strips; ++k, word += strip, out += 2 * n) {
      std::memcpy(out, table + word[1] * n, n * 4);
      std::memcpy(out + n, table + word[0] * n, n * 4);
    }
  }
  Replicate(t, p.layout.graphicsY + r, p.layout.graphicsX, p.width);
}

// Marks the screen rows whose bytes differ from the copy; the words of a
// strip are compared four rows at a time.
bool FindChangedRows(PictureState& p, const uint8_t* frame, uint32_t strip) {
  bool any = false;
  std::fill(p.rowDirty.begin(), p.rowDirty.end(), false);
  const int strips = p.width / StripWidth;
  const int words = p.height / 4;  // 344 and 256 rows: whole groups of four
  for (int k = 0; k < strips; ++k) {
    const uint8_t* a = frame + static_cast<std::size_t>(k) * strip;
    const uint8_t* b = p.frame.data() + static_cast<std::size_t>(k) * strip;
    for (int i = 0; i < words; ++i) {
      uint64_t x, y;
      std::memcpy(&x, a + 8 * i, 8);
      std::memcpy(&y, b + 8 * i, 8);
      if (uint64_t d = x ^ y) {
        any = true;
        // This counts on a little-endian host, where the group's first row is in the low 16 bits:
        // with i = 2, a difference in the top 16 bits marks row 4 * 2 + 3 = 11.
        for (int j = 0; j < 4; ++j)
          if ((d >> (16 * j)) & 0xFFFF) p.rowDirty[static_cast<std::size_t>(4 * i + j)] = true;
      }
    }
  }
  return any;
}

void AddSpan(PictureState& p, int top, int bottom) {
  // Only the last span is tested, so callers must add rows from top to bottom: rows 10 and 11
  // become one span [10, 12).
  if (!p.changed.empty() && p.changed.back().bottom == top) p.changed.back().bottom = bottom;
  else p.changed.push_back({top, bottom});
}

void RefreshGraphics(PictureState& p, const machine::Machine& m, const PictureTarget& t, bool full) {
  const uint8_t* frame = FrameBytes(m);
  const uint32_t strip = StripBytes(m);
  // With full set the comparison is skipped and rowDirty keeps old marks, so the loop below tests
  // full first.
  if (!full && !FindChangedRows(p, frame, strip)) return;
  for (int r = 0; r < p.height; ++r)
    if (full || p.rowDirty[static_cast<std::size_t>(r)]) {
      DrawFrameRow(p, t, frame, strip, r);
      if (!full) AddSpan(p, p.layout.graphicsY + r, p.layout.graphicsY + r + 1);
    }
  std::memcpy(p.frame.data(), frame, p.frame.size());
}

bool SameCell(const machine::Cell& a, const machine::Cell& b) {
  return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink;
}

void DrawTextRow(const PictureState& p, const PictureTarget& t, int row) {
  const GlyphSet& glyphs = SystemGlyphs();
  const auto s = static_cast<std::size_t>(t.scale);
  for (int col = 0; col < 80; ++col) {
    const machine::Cell& c = p.cells[static_cast<std::size_t>(row * 80 + col)];
    uint32_t fg = LevelColour(p.grey, p.fourLevels, c.fg), bg = LevelColour(p.grey, p.fourLevels, c.bg);
    // Taken before blinking turns fg into bg, so the cursor stays visible over a character in its
    // off phase. Where both colours are equal, the cursor is drawn on over an off background and
    // off over another.
    uint32_t cursor = fg;
    if (cursor == bg) cursor = bg == PixelOff ? PixelOn : PixelOff;
    if (c.blink && p.blinkOff) fg = bg;
    uint32_t fgc = Colour(t, fg), bgc = Colour(t, bg), cursorc = Colour(t, cursor);
    bool cursorHere = p.cursorShown && p.cursorCol == col && p.cursorRow == row;
    const Glyph8& g = glyphs[c.ch];
    for (int y = 0; y < 8; ++y) {
      // A start greater than the end wraps round the cell: 6 to 1 covers rows 6, 7, 0 and 1.
      bool cursorRow = cursorHere && (p.cursorTop <= p.cursorBottom ? (y >= p.cursorTop && y <= p.cursorBottom)
                                                                     : (y >= p.cursorTop || y <= p.cursorBottom));
      uint32_t* out = RowAt(t, p.layout.textY + row * 8 + y, p.layout.textX + col * 8);
      uint8_t bits = g[static_cast<std::size_t>(y)];
      for (int x = 0; x < 8; ++x) {
        uint32_t v = cursorRow ? cursorc : (bits & (0x80 >> x)) ? fgc : bgc;
        std::fill_n(out + static_cast<std::size_t>(x) * s, s, v);
      }
    }
  }
  for (int y = 0; y < 8; ++y) Replicate(t, p.layout.textY + row * 8 + y, p.layout.textX, 640);
}

void RefreshText(PictureState& p, const machine::Machine& m, const PictureTarget& t, bool full, bool blinked) {
  std::array<bool, 25> dirty{};
  p.blinking = 0;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      machine::Cell c = machine::TextCell(m, col, row);
      machine::Cell& was = p.cells[static_cast<std::size_t>(row * 80 + col)];
      // A blinking cell must be redrawn for the new phase although its content is the same.
      if (!SameCell(c, was) || (blinked && c.blink)) dirty[static_cast<std::size_t>(row)] = true;
      was = c;
      p.blinking += c.blink ? 1 : 0;
    }
  // The BIOS shape: start row in the high byte, end row in the low one;
  // bit 5 of the start, or a start below the cell's 8 rows, hides it.
  auto top = static_cast<uint8_t>((m.cursorShape >> 8) & 0x3F);
  auto bottom = static_cast<uint8_t>(m.cursorShape & 0x1F);
  bool shown = (top & 0x20) == 0 && top <= 7 && m.cursorCol < 80 && m.cursorRow < 25;
  auto cursorTop = static_cast<uint8_t>(top & 7);
  // An end row past the cell is cut to 7: shape 0x060D gives start 6 and end 13, drawn as rows 6
  // and 7.
  auto cursorBottom = std::min<uint8_t>(bottom, 7);
  auto col = shown ? m.cursorCol : uint8_t{0}, row = shown ? m.cursorRow : uint8_t{0};
  if (shown != p.cursorShown || (shown && (col != p.cursorCol || row != p.cursorRow || cursorTop != p.cursorTop ||
                                           cursorBottom != p.cursorBottom))) {
    // The old row is redrawn to erase the cursor there, the new one to show it.
    if (p.cursorShown) dirty[p.cursorRow] = true;
    if (shown) dirty[row] = true;
  }
  // Saved before drawing because DrawTextRow reads the cursor, like the cells, from the state.
  p.cursorShown = shown;
  p.cursorCol = col;
  p.cursorRow = row;
  p.cursorTop = cursorTop;
  p.cursorBottom = cursorBottom;
  for (int r = 0; r < 25; ++r)
    if (full || dirty[static_cast<std::size_t>(r)]) {
      DrawTextRow(p, t, r);
      if (!full) AddSpan(p, p.layout.textY + r * 8, p.layout.textY + r * 8 + 8);
    }
}

}  // namespace

ImageLayout PictureLayout(const machine::Machine& m) {
  return LayoutFor(machine::ScreenWidth(m), machine::ScreenHeight(m));
}

const std::vector<RowSpan>& Refresh(PictureState& p, const machine::Machine& m, bool blinkOff,
                                    const PictureTarget& t) {
  p.changed.clear();
  bool grey = m.config.greyMapping && !m.config.vpcQueue;
  // All of these must be compared before the state takes the new values below, and before
  // BuildTable replaces the table's scale and colours.
  bool full = !p.drawn || p.text != m.textShown || p.width != machine::ScreenWidth(m) ||
              p.height != machine::ScreenHeight(m) || p.grey != grey || p.fourLevels != m.config.largeScreen ||
              p.tableScale != t.scale || p.tableOn != Colour(t, PixelOn) || p.tableOff != Colour(t, PixelOff);
  bool blinked = p.blinkOff != blinkOff;
  p.text = m.textShown;
  p.width = machine::ScreenWidth(m);
  p.height = machine::ScreenHeight(m);
  p.grey = grey;
  p.fourLevels = m.config.largeScreen;
  p.blinkOff = blinkOff;
  p.layout = PictureLayout(m);
  BuildTable(p, t);
  if (full) {
    // Clears the whole layout, including what the row functions do not reach.
    Fill(t, p.layout.height, p.layout.width, Colour(t, PixelOff));
    p.frame.resize(FrameSize(m));
    p.cursorShown = false;
  }
  if (p.text) RefreshText(p, m, t, full, blinked);
  else RefreshGraphics(p, m, t, full);
  // One span for the whole picture stands in for the row spans, which full drawing does not
  // collect.
  if (full) p.changed.assign(1, RowSpan{0, p.layout.height});
  p.drawn = true;
  // The reference is to p.changed, which the next Refresh clears.
  return p.changed;
}

}  // namespace hosts
