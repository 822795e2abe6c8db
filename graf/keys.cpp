// The one key reader above the console: LastKey and KeyPrefix.
#include "graf/keys.h"

#include <array>

#include "graf/state.h"
#include "screen/console.h"

namespace graf {
namespace {

// The WordStar control keys and the cursor-key codes they stand for; 0 keeps
// the control character's own code.
constexpr std::array<uint8_t, 32> ControlKeys = [] {
  std::array<uint8_t, 32> t{};
  t[1] = KeyHome;    // ^A
  t[3] = KeyPgDn;    // ^C
  t[4] = KeyRight;   // ^D
  t[5] = KeyUp;      // ^E
  t[6] = KeyEnd;     // ^F
  t[7] = KeyDel;     // ^G
  t[18] = KeyPgUp;   // ^R
  t[19] = KeyLeft;   // ^S
  t[22] = KeyIns;    // ^V
  t[24] = KeyDown;   // ^X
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
  } else if (b < KeySpace) {
    G.KeyPrefix = SpecialPrefix;
    if (ControlKeys[b] != 0) G.LastKey = ControlKeys[b];
  }
}

}  // namespace graf
