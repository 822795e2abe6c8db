/*
 * Starts a machine with graf on it and turns places on the screen into addresses in the machine's
 * linear memory, from which tests read frame bytes, text lines and glyph rows. The Screen
 * constructor runs first, because Glyph goes through graf's global state. The free functions
 * compare memory with an earlier copy, look for an error text on the text screen and use up heap.
 */
#include "tests/graf_windows/fixture.h"

#include <algorithm>

#include "graf/display.h"
#include "graf/init.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "tests/support/framelayout.h"

namespace gw {

machine::Config Cfg(bool large, uint32_t heapSize) {
  machine::Config c;
  c.largeScreen = large;
  c.heapSize = heapSize;
  return c;
}

Screen::Screen(bool graphicsMode, bool large) : rig(Cfg(large)), graphics(graphicsMode) {
  rig.StartGraf();
  if (graphics) graf::EnterGraphics();
}

uint32_t Screen::ByteAddr(int bx, int y) const { return testsupport::FrameLayoutOf(rig.m).Byte(8 * bx, y); }

std::vector<uint8_t> Screen::Frame() const {
  std::vector<uint8_t> v;
  v.reserve(static_cast<size_t>(ByteCols() * Height()));
  for (int y = 0; y < Height(); ++y)
    for (int bx = 0; bx < ByteCols(); ++bx) v.push_back(ByteAt(bx, y));
  return v;
}

bool Screen::IsScreenByte(uint32_t linear) const { return testsupport::FrameLayoutOf(rig.m).IsScreenByte(linear); }

uint32_t Screen::CellAddr(int col, int row) const {
  // A segment counts in units of 16 bytes, hence the shift; a cell takes two bytes. With a stride
  // of 160, cell (3, 2) lies 326 bytes into the segment.
  return (static_cast<uint32_t>(rig.m.config.textSegment) << 4) +
         static_cast<uint32_t>(row * rig.m.config.textLineStride + 2 * col);
}

std::vector<uint8_t> Screen::TextMem() const {
  std::vector<uint8_t> v;
  for (int row = 0; row < 25; ++row)
    for (int i = 0; i < 160; ++i) v.push_back(rig.m.memory[CellAddr(0, row) + static_cast<uint32_t>(i)]);
  return v;
}

bool Screen::IsTextByte(uint32_t linear) const {
  // Each line is tested by itself, so with a stride above 160 the bytes between two lines do not
  // count as text.
  for (int row = 0; row < 25; ++row) {
    const uint32_t start = CellAddr(0, row);
    if (linear >= start && linear < start + 160) return true;
  }
  return false;
}

uint8_t Screen::Glyph(uint8_t c, int k) const {
  return rig.m.memory[graf::G.SystemGlyphs.Linear() + 8u * c + static_cast<uint32_t>(k)];
}

size_t ChangedOutside(const std::vector<uint8_t>& before, const machine::Machine& m,
                      const std::function<bool(uint32_t)>& allowed) {
  const uint32_t data = static_cast<uint32_t>(machine::DataSegment) << 4;
  const uint32_t glyphs = graf::G.SystemGlyphs.Linear();
  size_t n = 0;
  // The copy must not be longer than the machine's memory, since its length sets the range for
  // both.
  for (uint32_t i = 0; i < before.size(); ++i) {
    const bool heap = i >= machine::HeapStart && i < m.heapEnd;
    // The units' working blocks in the data segment (the console's colour
    // table for the machine); the system font is no working block.
    const bool work = i >= data && i < data + 0x10000 && !(i >= glyphs && i < glyphs + 2048);
    if (before[i] != m.memory[i] && !heap && !work && !allowed(i)) ++n;
  }
  return n;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool ShowsGrafError(const testsupport::Rig& rig, std::string_view message) {
  // In text mode the heading starts at the console cursor, wherever the
  // program left it; the message starts a line.
  constexpr std::string_view heading = "Fejl ved anvendelsen af KAV-graf :";
  // Stops at row 23, because the message is read from the row after the heading.
  for (int row = 0; row < 24; ++row) {
    const std::string line = Trimmed(rig.TextRow(row));
    if (line.size() >= heading.size() && line.substr(line.size() - heading.size()) == heading &&
        Trimmed(rig.TextRow(row + 1)) == message)
      return true;
  }
  return false;
}

void LeaveLargestFree(uint32_t n) {
  while (machine::MaxAvail() > n) {
    // GetMem takes a 16-bit size, so one step takes at most 65528, the largest multiple of 8 that
    // fits. With 70000 free and n = 1000 the steps are 65528 and 3472.
    uint32_t take = std::min<uint32_t>(machine::MaxAvail() - n, 65528);
    machine::GetMem(static_cast<uint16_t>(take));
  }
}

}  // namespace gw
