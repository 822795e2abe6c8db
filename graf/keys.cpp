// The one key reader above the console: LastKey and KeyPrefix.
#include "graf/keys.h"

#include <array>

#include "graf/state.h"
#include "screen/console.h"

namespace graf {
namespace {

constexpr uint8_t SpecialPrefix = 27;

// The WordStar control keys and the cursor-key codes they stand for; 0 keeps
// the control character's own code.
constexpr std::array<uint8_t, 32> ControlKeys = [] {
  std::array<uint8_t, 32> t{};
  t[1] = 71;   // ^A Home
  t[3] = 81;   // ^C PgDn
  t[4] = 77;   // ^D Right
  t[5] = 72;   // ^E Up
  t[6] = 79;   // ^F End
  t[7] = 83;   // ^G Del
  t[18] = 73;  // ^R PgUp
  t[19] = 75;  // ^S Left
  t[22] = 82;  // ^V Ins
  t[24] = 80;  // ^X Down
  return t;
}();

}  // namespace

void ReadKeyCode() {
  G.KeyPrefix = 0;
  const uint8_t b = screen::ReadConsoleKey();
  G.LastKey = b;
  if (b == 0) {
    // An extended key: its code comes with the next read, taken as it is.
    G.KeyPrefix = SpecialPrefix;
    G.LastKey = screen::ReadConsoleKey();
  } else if (b < 32) {
    G.KeyPrefix = SpecialPrefix;
    if (ControlKeys[b] != 0) G.LastKey = ControlKeys[b];
  }
}

}  // namespace graf
