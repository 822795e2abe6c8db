// The named keys of the PC keyboard with their character and scan codes, as
// the keyboard service delivers them. Key scripts and tests name keys by this
// one table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace machine {

struct NamedKey {
  std::string_view name;
  uint8_t ch;
  uint8_t scan;
};

// clang-format off
//                                   name         char  scan
inline constexpr std::array<NamedKey, 25> NamedKeys = {{
    {"Enter",     13, 0x1C}, {"Esc",       27, 0x01}, {"Tab",        9, 0x0F},
    {"Backspace",  8, 0x0E}, {"Space",     32, 0x39},
    {"Up",         0, 0x48}, {"Down",       0, 0x50}, {"Left",       0, 0x4B},
    {"Right",      0, 0x4D}, {"Home",       0, 0x47}, {"End",        0, 0x4F},
    {"PgUp",       0, 0x49}, {"PgDn",       0, 0x51}, {"Ins",        0, 0x52},
    {"Del",        0, 0x53},
    {"F1",         0, 0x3B}, {"F2",         0, 0x3C}, {"F3",         0, 0x3D},
    {"F4",         0, 0x3E}, {"F5",         0, 0x3F}, {"F6",         0, 0x40},
    {"F7",         0, 0x41}, {"F8",         0, 0x42}, {"F9",         0, 0x43},
    {"F10",        0, 0x44},
}};

// Scan codes of the letter keys A..Z (the Ctrl-letter keys carry them too).
inline constexpr std::array<uint8_t, 26> LetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
// clang-format on

inline std::optional<NamedKey> FindNamedKey(std::string_view name) {
  for (const auto& k : NamedKeys)
    if (k.name == name) return k;
  return std::nullopt;
}

// The scan code that comes with an ordinary character (0 where the PC has no
// key of its own for it, as for characters typed with Alt and the keypad).
inline uint8_t ScanForChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return LetterScans[c - 'a'];
  if (c >= 'A' && c <= 'Z') return LetterScans[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x02 + (c - '1'));
  switch (c) {
    case '0': return 0x0B;
    case ' ': return 0x39;
    case 13: return 0x1C;
    case 27: return 0x01;
    case 9: return 0x0F;
    case 8: return 0x0E;
    case '-': return 0x0C;
    case '+': return 0x0D;
    default: return 0;
  }
}

}  // namespace machine
