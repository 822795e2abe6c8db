// The named keys of the PC keyboard with their character and scan codes, as
// the keyboard service delivers them. Key scripts and tests name keys by this
// one table.
#pragma once

#include <array>
#include <cstddef>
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
// The named keys, once: the name (as key scripts spell it and as KeyId
// names it), the character and the scan code.
#define TEGN_NAMED_KEYS(KEY)                                                   \
  KEY(Enter,     13, 0x1C) KEY(Esc,       27, 0x01) KEY(Tab,        9, 0x0F) \
  KEY(Backspace,  8, 0x0E) KEY(Space,     32, 0x39)                          \
  KEY(Up,         0, 0x48) KEY(Down,       0, 0x50) KEY(Left,       0, 0x4B) \
  KEY(Right,      0, 0x4D) KEY(Home,       0, 0x47) KEY(End,        0, 0x4F) \
  KEY(PgUp,       0, 0x49) KEY(PgDn,       0, 0x51) KEY(Ins,        0, 0x52) \
  KEY(Del,        0, 0x53)                                                   \
  KEY(F1,         0, 0x3B) KEY(F2,         0, 0x3C) KEY(F3,         0, 0x3D) \
  KEY(F4,         0, 0x3E) KEY(F5,         0, 0x3F) KEY(F6,         0, 0x40) \
  KEY(F7,         0, 0x41) KEY(F8,         0, 0x42) KEY(F9,         0, 0x43) \
  KEY(F10,        0, 0x44)

// A named key, as the hosts' key maps give it; it indexes NamedKeys.
enum class KeyId : uint8_t {
#define TEGN_KEY_ID(name, ch, scan) name,
  TEGN_NAMED_KEYS(TEGN_KEY_ID)
#undef TEGN_KEY_ID
};

inline constexpr std::array NamedKeys = {
#define TEGN_KEY_ROW(name, ch, scan) NamedKey{#name, ch, scan},
  TEGN_NAMED_KEYS(TEGN_KEY_ROW)
#undef TEGN_KEY_ROW
};
// clang-format on

constexpr const NamedKey& Key(KeyId id) { return NamedKeys[static_cast<std::size_t>(id)]; }
static_assert(Key(KeyId::Enter).name == "Enter" && Key(KeyId::F10).name == "F10" && Key(KeyId::Up).scan == 0x48);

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
inline constexpr std::array<uint8_t, 256> CharScans = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 26; ++i) t['a' + i] = t['A' + i] = LetterScans[static_cast<std::size_t>(i)];
  for (int i = 0; i < 9; ++i) t['1' + i] = static_cast<uint8_t>(0x02 + i);
  t['0'] = 0x0B;
  t['-'] = 0x0C;
  t['+'] = 0x0D;
  for (KeyId id : {KeyId::Space, KeyId::Enter, KeyId::Esc, KeyId::Tab, KeyId::Backspace}) t[Key(id).ch] = Key(id).scan;
  return t;
}();
inline uint8_t ScanForChar(uint8_t c) { return CharScans[c]; }

}  // namespace machine
