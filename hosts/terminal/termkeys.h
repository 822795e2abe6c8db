// The terminal's keyboard: the bytes and escape sequences a terminal sends,
// turned into the PC's key events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosts {

// Keys the machine's keyboard does not have, kept by the terminal host for
// its view of the screen.
enum class ViewKey : uint8_t { None, Overview, Left, Right, Up, Down };

struct TermKey {
  bool ctrlBreak = false;  // Ctrl+\ (and Ctrl+F12): the break key
  uint8_t ch = 0;
  uint8_t scan = 0;
  ViewKey view = ViewKey::None;  // F11 (overview), Alt+arrows (move the view)
  // The host's rewind: -1 undo (Alt+Backspace), +1 redo (Alt+Shift+Backspace
  // where the terminal tells it apart, and F12).
  int8_t rewind = 0;
};

// Decodes the bytes in `pending`, removing what it used. An escape sequence
// or UTF-8 character cut off at the end stays in `pending` for the next
// bytes, unless `flush` (no more bytes came in time): then a lone ESC is the
// Esc key and a broken character is dropped.
std::vector<TermKey> DecodeTerminalInput(std::string& pending, bool flush);

}  // namespace hosts
