// The one key reader above the console: LastKey and KeyPrefix, and the codes
// they take.
#pragma once

#include <cstdint>

namespace graf {

// KeyPrefix after an extended key (its code in LastKey) or a control
// character; 0 after an ordinary character.
constexpr uint8_t SpecialPrefix = 27;

// LastKey of the characters the menus and editors act on.
constexpr uint8_t KeyBackspace = 8;
constexpr uint8_t KeyTab = 9;
constexpr uint8_t KeyReturn = 13;
constexpr uint8_t KeyCtrlY = 25;
constexpr uint8_t KeyEscape = 27;
constexpr uint8_t KeySpace = 32;
constexpr uint8_t KeyPlus = '+';
constexpr uint8_t KeyMinus = '-';
constexpr uint8_t KeyRubout = 127;

// LastKey of the extended keys (SpecialPrefix): their scan codes. The
// WordStar control keys read as the cursor keys they stand for.
constexpr uint8_t KeyF1 = 59;
constexpr uint8_t KeyF2 = 60;
constexpr uint8_t KeyF3 = 61;
constexpr uint8_t KeyF4 = 62;
constexpr uint8_t KeyF5 = 63;
constexpr uint8_t KeyHome = 71;
constexpr uint8_t KeyUp = 72;
constexpr uint8_t KeyPgUp = 73;
constexpr uint8_t KeyLeft = 75;
constexpr uint8_t KeyRight = 77;
constexpr uint8_t KeyEnd = 79;
constexpr uint8_t KeyDown = 80;
constexpr uint8_t KeyPgDn = 81;
constexpr uint8_t KeyIns = 82;
constexpr uint8_t KeyDel = 83;

void ReadKeyCode();

}  // namespace graf
