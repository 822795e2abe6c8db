/*
 * Runs one EditLine call inside a Rig and turns the result into values a test can compare. Edit
 * builds the window, makes the call and copies text, flags, cursor shape and bells into an
 * Outcome. Script and LookBeforeEachKey install a poll hook on the machine, so they have to be
 * called before the run starts. CellBytes, CellIs and Shown read the screen back from the same
 * Rig.
 */
#include "tests/lineedit/session.h"

#include <memory>

#include "graf/display.h"
#include "graf/init.h"
#include "graf/lineedit.h"
#include "graf/state.h"
#include "graf/windows.h"
#include "machine/keynames.h"
#include "tests/support/screenread.h"

namespace lineedit_test {

using testsupport::Rig;

void Press(Rig& rig, const std::vector<std::string>& keys) {
  for (const auto& k : keys) {
    if (k == "Rubout")
      rig.Event(0, 127);
    else
      rig.Press({k});
  }
}

graf::WindowRef StartWindow(bool graphics, int rows) {
  graf::InitGraf();
  if (graphics) graf::EnterGraphics();
  graf::WindowRef w;
  graf::DefineTextWindow(w, WinCol, WinCol + 9, WinRow, static_cast<int16_t>(WinRow + rows - 1));
  graf::OpenWindow(w);
  return w;
}

std::string EditToReturn(std::string_view text, int16_t cursor, int16_t col, int16_t row) {
  machine::Str t(text);
  graf::KeySet terminators;
  terminators.set(13);
  bool changed = false, insert = false;
  graf::EditLine(t, terminators, cursor, col, row, 99, changed, insert);
  return t.str();
}

void Script(Rig& rig, std::vector<std::function<void()>> steps) {
  // The hook's lambda is not mutable, so the position lives behind a shared pointer; copies of the
  // hook then also advance together.
  auto next = std::make_shared<std::size_t>(0);
  rig.m.poll = [next, steps = std::move(steps)](machine::Machine&) {
    if (*next >= steps.size()) machine::Stop(124);
    // The position moves on before the step runs, so a step that causes another poll gets its
    // successor and not itself again.
    steps[(*next)++]();
  };
}

void LookBeforeEachKey(Rig& rig, const std::function<void()>& look, const std::vector<std::string>& keys) {
  std::vector<std::function<void()>> steps;
  // Each step keeps its own copy of look and of the key, but only a reference to rig, which must
  // outlive the hook.
  for (const std::string& k : keys)
    steps.emplace_back([&rig, look, k] {
      look();
      Press(rig, {k});
    });
  Script(rig, std::move(steps));
}

Outcome Edit(Rig& rig, const Setup& s) {
  Outcome out;
  out.run = rig.Run([&] {
    graf::InitGraf();
    if (s.graphics) graf::EnterGraphics();
    graf::WindowRef w;
    graf::DefineTextWindow(w, s.left, static_cast<int16_t>(s.left + s.width - 1), WinRow, WinRow);
    graf::SetWindowColours(w, s.mode, s.background);
    graf::OpenWindow(w);
    machine::Str text(s.text);
    graf::KeySet terminators;
    terminators.set(9).set(13).set(27);
    out.cursor = s.cursor;
    out.changed = s.changed;
    out.insert = s.insert;
    const uint32_t bells = rig.m.bells;
    graf::EditLine(text, terminators, out.cursor, 0, 0, s.limit, out.changed, out.insert);
    // Reached only when EditLine comes back; if the machine stops while waiting, returned stays
    // false and text stays empty.
    out.returned = true;
    out.bells = rig.m.bells - bells;
    out.shape = rig.m.cursorShape;
    out.text = text.str();
    out.lastKey = graf::G.LastKey;
    out.keyPrefix = graf::G.KeyPrefix;
  });
  return out;
}

std::array<uint8_t, 8> CellBytes(const Rig& rig, int col, int row) {
  std::array<uint8_t, 8> bytes{};
  // Pixel y grows upwards: with 200 lines, row 5 and k = 2 read y = 199 - 40 - 2 = 157.
  const int maxY = machine::ScreenHeight(rig.m) - 1;
  for (int k = 0; k < 8; ++k) {
    int b = 0;
    for (int i = 0; i < 8; ++i)
      if (rig.Pixel(8 * col + i, maxY - 8 * row - k)) b |= 0x80 >> i;
    bytes[static_cast<std::size_t>(k)] = static_cast<uint8_t>(b);
  }
  return bytes;
}

namespace {

uint8_t GlyphRow(const Rig& rig, uint8_t c, int k) {
  return rig.m.memory[graf::G.SystemGlyphs.Linear() + 8u * c + static_cast<uint32_t>(k)];
}

}  // namespace

bool CellIs(const Rig& rig, int col, int row, uint8_t c, bool inverse) {
  auto bytes = CellBytes(rig, col, row);
  for (int k = 0; k < 8; ++k) {
    uint8_t g = GlyphRow(rig, c, k);
    // The complement is computed as an int, so it is cut back to eight bits before comparing: 0x18
    // becomes 0xE7.
    if (inverse) g = static_cast<uint8_t>(~g);
    if (bytes[static_cast<std::size_t>(k)] != g) return false;
  }
  return true;
}

std::string Shown(const Rig& rig, bool graphics, int col, int row, int n, bool inverse) {
  if (!graphics)
    return rig.TextRow(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n));
  return testsupport::GraphicsText(rig, col, row, n, inverse);
}

}  // namespace lineedit_test
