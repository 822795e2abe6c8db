// Length-counted texts of the system: bytes in code page 865 with a declared
// maximum. A longer value is cut to the maximum on assignment, never refused.
// Callees take Text by value: they work on their own copy.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace machine {

template <std::size_t N>
struct Text {
  static_assert(N >= 1 && N <= 255, "the length byte holds at most 255");
  static constexpr std::size_t Max = N;

  uint8_t len = 0;
  std::array<uint8_t, N> ch{};

  constexpr Text() = default;
  constexpr Text(std::string_view s) { Assign(s); }  // NOLINT: implicit on purpose
  constexpr Text(const char* s) : Text(std::string_view(s)) {}  // NOLINT
  Text(const std::string& s) : Text(std::string_view(s)) {}  // NOLINT
  template <std::size_t M>
  constexpr Text(const Text<M>& o) {  // NOLINT: a copy into a shorter text is cut
    Assign(o.view());
  }

  constexpr void Assign(std::string_view s) {
    len = static_cast<uint8_t>(std::min(s.size(), N));
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < len; ++i) ch[i] = static_cast<uint8_t>(s[i]);
    } else if (len > 0) {
      std::memcpy(ch.data(), s.data(), len);
    }
  }

  [[nodiscard]] constexpr std::size_t size() const { return len; }
  [[nodiscard]] constexpr bool empty() const { return len == 0; }
  [[nodiscard]] constexpr bool full() const { return len == N; }
  constexpr uint8_t& operator[](std::size_t i) { return ch[i]; }
  constexpr const uint8_t& operator[](std::size_t i) const { return ch[i]; }
  [[nodiscard]] const uint8_t* data() const { return ch.data(); }
  uint8_t* data() { return ch.data(); }
  [[nodiscard]] std::string_view view() const {
    return {reinterpret_cast<const char*>(ch.data()), len};
  }
  [[nodiscard]] std::string str() const { return std::string(view()); }

  // Appends c; a full text does not change.
  constexpr void push_back(uint8_t c) {
    if (len < N) ch[len++] = c;
  }
  constexpr void append(std::string_view s) {
    for (char c : s) push_back(static_cast<uint8_t>(c));
  }
  // Inserts c before position p (0-based); on a full text the last character
  // falls off the end.
  constexpr void insert(std::size_t p, uint8_t c) {
    if (p > len) p = len;
    std::size_t n = len < N ? len + 1 : N;
    for (std::size_t i = n - 1; i > p; --i) ch[i] = ch[i - 1];
    if (p < N) ch[p] = c;
    len = static_cast<uint8_t>(n);
  }
  // Deletes count characters from position p (0-based), as far as there are.
  constexpr void erase(std::size_t p, std::size_t count = 1) {
    if (p >= len) return;
    count = std::min(count, len - p);
    for (std::size_t i = p; i + count < len; ++i) ch[i] = ch[i + count];
    len = static_cast<uint8_t>(len - count);
  }
  // Keeps the first n characters.
  constexpr void truncate(std::size_t n) {
    if (n < len) len = static_cast<uint8_t>(n);
  }
  // The characters from position p (0-based), at most count of them.
  [[nodiscard]] Text substr(std::size_t p, std::size_t count = N) const {
    if (p >= len) return {};
    return Text(view().substr(p, count));
  }

  template <std::size_t M>
  constexpr bool operator==(const Text<M>& o) const {
    return view() == o.view();
  }
  bool operator==(std::string_view s) const { return view() == s; }
};

// The system's usual text: up to 100 characters.
using Str = Text<100>;

}  // namespace machine
