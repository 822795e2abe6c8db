// Fixtures of graf's core tests: a machine with the units started and the
// display set up, and views of its frame buffer and text memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graf/display.h"
#include "graf/state.h"
#include "machine/machine.h"
#include "tests/support/framelayout.h"
#include "tests/support/rig.h"

namespace grafcore {

// A rig whose units are started and whose display is set up, in text mode.
struct Display {
  testsupport::Rig rig;
  explicit Display(machine::Config c = {}, bool withFonts = false) : rig(c, withFonts) {
    rig.StartUnits();
    graf::SetUpDisplay();
  }
  machine::Machine& m() { return rig.m; }

  testsupport::FrameLayout Layout() const { return testsupport::FrameLayoutOf(rig.m); }
  uint32_t FrameBase() const { return Layout().base; }
  uint32_t StripLength() const { return Layout().strip; }
  uint32_t FrameSpan() const { return static_cast<uint32_t>(Layout().width / 16) * Layout().strip; }
  uint8_t FrameAt(uint32_t offset) const { return rig.m.memory[FrameBase() + offset]; }

  // A byte that holds pixels of the screen (the unused tail of each strip of
  // the large screen holds none).
  bool IsScreenByte(uint32_t linear) const { return Layout().IsScreenByte(linear); }
  // A byte of the 25 lines of 80 cells of the text screen.
  bool IsTextByte(uint32_t linear) const {
    for (const auto& line : graf::G.TextLines) {
      const uint32_t start = line.Linear();
      if (!line.IsNil() && linear >= start && linear < start + 160) return true;
    }
    return false;
  }

  int CountSetPixels() const {
    int n = 0;
    for (int y = 0; y < machine::ScreenHeight(rig.m); ++y)
      for (int x = 0; x < machine::ScreenWidth(rig.m); ++x) n += rig.Pixel(x, y) ? 1 : 0;
    return n;
  }
};

// The bytes of the machine's memory that differ from before and are not
// allowed to.
inline size_t ChangedOutside(const std::vector<uint8_t>& before, const machine::Machine& m,
                             const std::function<bool(uint32_t)>& allowed) {
  size_t n = 0;
  for (uint32_t i = 0; i < before.size(); ++i)
    if (before[i] != m.memory[i] && !allowed(i)) ++n;
  return n;
}

// A text row with its trailing blanks taken off.
inline std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace grafcore
