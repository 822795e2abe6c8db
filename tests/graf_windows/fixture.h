// Fixtures of the window and text tests: a machine with graf initialised, in
// graphics or text mode, and views of its frame buffer and text memory that
// compute the layout on their own (strips of 16 pixels, top row first; text
// lines at the machine's text segment).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graf/state.h"
#include "machine/machine.h"
#include "tests/support/rig.h"

namespace gw {

machine::Config Cfg(bool large = true, uint32_t heapSize = machine::DefaultHeapSize);

struct Screen {
  testsupport::Rig rig;
  bool graphics;
  // graf started (units and InitGraf), then graphics mode when graphics.
  explicit Screen(bool graphicsMode = true, bool large = true);

  machine::Machine& m() { return rig.m; }
  const machine::Machine& m() const { return rig.m; }
  int Width() const { return machine::ScreenWidth(rig.m); }
  int Height() const { return machine::ScreenHeight(rig.m); }
  int ByteCols() const { return Width() / 8; }

  // Frame buffer: the byte that holds pixels 8 bx .. 8 bx + 7 of row y.
  uint32_t ByteAddr(int bx, int y) const;
  uint8_t& Byte(int bx, int y) { return rig.m.memory[ByteAddr(bx, y)]; }
  uint8_t ByteAt(int bx, int y) const { return rig.m.memory[ByteAddr(bx, y)]; }
  // Every screen byte, row by row from y = 0, bx = 0 first.
  std::vector<uint8_t> Frame() const;
  bool IsScreenByte(uint32_t linear) const;

  // Text memory: the character of cell (col, row); the attribute follows it.
  uint32_t CellAddr(int col, int row) const;
  uint8_t& Cell(int col, int row) { return rig.m.memory[CellAddr(col, row)]; }
  std::vector<uint8_t> TextMem() const;  // 25 lines of 160 bytes
  bool IsTextByte(uint32_t linear) const;

  // The screen that this mode shows: the frame or the text memory.
  std::vector<uint8_t> Shown() const { return graphics ? Frame() : TextMem(); }

  // The glyph row k (0 = top) of code c in the system font as loaded.
  uint8_t Glyph(uint8_t c, int k) const;
};

// Bytes of the machine's memory that changed and are not allowed to. The
// heap (window records and images) and the units' working blocks in the
// data segment may change.
size_t ChangedOutside(const std::vector<uint8_t>& before, const machine::Machine& m,
                      const std::function<bool(uint32_t)>& allowed);

// A row of the text screen with its trailing blanks taken off.
std::string Trimmed(std::string s);

// True when some row of the text screen reads the heading of a GrafError
// and the next row message n's text.
bool ShowsGrafError(const testsupport::Rig& rig, std::string_view message);

// Takes heap blocks until the largest free block is at most n bytes.
void LeaveLargestFree(uint32_t n);

// A deterministic byte for pattern s at place (a, b).
inline uint8_t Pattern(uint32_t s, uint32_t a, uint32_t b) {
  uint32_t h = s * 2654435761u ^ (a * 40503u + 7u) ^ (b * 2246822519u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<uint8_t>(h);
}

constexpr std::string_view Msg1 = "KAV-graf: Systemfonten findes ikke i aktive bibliotek";
constexpr std::string_view Msg3 = "KAV-graf: Vindue er ikke defineret";
constexpr std::string_view Msg4 = "KAV-graf: Procedure kan kun anvendes i grafiktilstand";
constexpr std::string_view Msg7 = "KAV-graf: Vindueskoordinater er uden af justering";
constexpr std::string_view Msg8 = "KAV-graf: Lageret er opbrugt - brug \"standalone\" kompiler";

}  // namespace gw
