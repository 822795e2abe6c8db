/*
 * Converts text between code page 865 and UTF-8, with single Unicode characters as the step
 * between. Going out, a byte gets its character from High, Low or its own value, and AppendUtf8
 * encodes it. Coming in, DecodeUtf8 takes one character at a time and UnicodeToCp865 searches the
 * same tables for its byte. The tables are constant and nothing is kept between calls.
 */
#include "machine/codepage.h"

#include <array>

namespace machine {
namespace {

// The code page's characters 0x80..0xFF.
constexpr std::array<char16_t, 128> High = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'ø', u'£', u'Ø', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'¤',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',
};

// The graphic characters of the bytes 0..31.
constexpr std::array<char16_t, 32> Low = {
    u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',
    u'►', u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼',
};

}  // namespace

char32_t Cp865ToUnicode(uint8_t c, bool graphic) {
  if (c >= 0x80) return High[c - 0x80];
  // Byte 0 shows as a space, so graphic text need not convert back to the same bytes: 0 returns as
  // 32.
  if (graphic && c < 32) return Low[c];
  if (graphic && c == 127) return U'⌂';
  return c;
}

std::optional<uint8_t> UnicodeToCp865(char32_t u) {
  if (u < 0x80) return static_cast<uint8_t>(u);
  for (std::size_t i = 0; i < High.size(); ++i)
    if (High[i] == u) return static_cast<uint8_t>(0x80 + i);
  // Entry 0 is a space, already returned above as 32.
  for (std::size_t i = 1; i < Low.size(); ++i)
    if (Low[i] == u) return static_cast<uint8_t>(i);
  if (u == U'⌂') return 127;
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    // The full block U+2588 becomes E2 96 88: four bits, then six, then six.
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string Cp865ToUtf8(std::string_view bytes, bool graphic) {
  std::string out;
  // A lower bound only: characters from 0x80 up take two or three bytes.
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, Cp865ToUnicode(static_cast<uint8_t>(c), graphic));
  return out;
}

std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i) {
  if (i >= s.size()) return std::nullopt;
  auto b = static_cast<uint8_t>(s[i]);
  int n = 0;
  char32_t u = 0;
  if (b < 0x80) {
    ++i;
    return b;
  }
  if ((b & 0xE0) == 0xC0) {
    n = 1;
    u = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 2;
    u = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 3;
    u = b & 0x07;
  } else {
    return std::nullopt;
  }
  // The last byte needed is at i + n; a sequence cut off by the end of s is refused.
  if (i + static_cast<std::size_t>(n) >= s.size()) return std::nullopt;
  for (int k = 1; k <= n; ++k) {
    auto c = static_cast<uint8_t>(s[i + static_cast<std::size_t>(k)]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    u = (u << 6) | (c & 0x3F);
  }
  // The smallest value for each count of continuation bytes, so that a character has just one
  // encoding: C0 AF gives 0x2F with n = 1, below 0x80, and is refused.
  static constexpr char32_t Min[] = {0, 0x80, 0x800, 0x10000};
  if (u < Min[n] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  // Moved only on success: after a failure i still points at the lead byte.
  i += static_cast<std::size_t>(n) + 1;
  return u;
}

std::optional<std::string> Utf8ToCp865(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto u = DecodeUtf8(utf8, i);
    if (!u) return std::nullopt;
    auto c = UnicodeToCp865(*u);
    // One character without a byte refuses the whole text; Resolve in files.cpp then passes over
    // that directory entry.
    if (!c) return std::nullopt;
    out += static_cast<char>(*c);
  }
  return out;
}

}  // namespace machine
