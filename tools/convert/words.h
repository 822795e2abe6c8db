// The small pieces of text that every format's reader and writer share:
// numbers written in decimal or hex, hex digits, letter case, and which
// numbers are Unicode characters.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace convert {

// A whole number in decimal, for messages and text formats.
template <std::integral T>
std::string Num(T n) {
  return std::to_string(n);
}

constexpr char HexDigits[] = "0123456789ABCDEF";

// The value of one hex digit, or -1.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two upper-case hex digits of a byte.
inline void AppendHexByte(std::string& out, uint8_t b) {
  out += HexDigits[b >> 4];
  out += HexDigits[b & 15];
}

inline void AppendNumber(std::string& out, long long v) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, v);
  out.append(text, r.ptr);
}

inline char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar(c);
  return out;
}

inline std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

inline bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A Unicode scalar value: not beyond U+10FFFF and not a surrogate.
constexpr bool IsCharacter(long long u) { return u >= 0 && u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF); }

// Which prefixes a number may carry: "0x" for hex, "0o" for octal.
enum class Prefixes : uint8_t { None, Hex, HexAndOctal };

// A whole text as an integer within lo..hi: decimal (a leading '-' or '+'
// allowed), or hex or octal after the prefixes allowed; nothing otherwise.
inline std::optional<long long> IntegerOf(std::string_view text, long long lo, long long hi,
                                          Prefixes prefixes = Prefixes::None) {
  int base = 10;
  if (prefixes != Prefixes::None && text.size() > 2 && text[0] == '0') {
    if (text[1] == 'x' || text[1] == 'X') {
      base = 16;
    } else if (prefixes == Prefixes::HexAndOctal && (text[1] == 'o' || text[1] == 'O')) {
      base = 8;
    }
    if (base != 10) text.remove_prefix(2);
  }
  if (base == 10 && !text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || (base != 10 && (text.front() == '-' || text.front() == '+'))) return std::nullopt;
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

// Hex digits alone (no prefix, no sign), within 0..hi.
inline std::optional<long long> HexOf(std::string_view text, long long hi) {
  if (text.empty() || HexValue(text.front()) < 0) return std::nullopt;
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (ec != std::errc() || end != text.data() + text.size() || v > hi) return std::nullopt;
  return v;
}

}  // namespace convert
