// Conversion of what was typed in a number or real-number field. A failure
// gives 0 and the 1-based position of the character where it failed (the
// place just after the text when the text ended too early).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/word.h"
#include "menu/run.h"

namespace menu {
namespace {

int Digit(uint8_t c, uint32_t base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  return d >= 0 && static_cast<uint32_t>(d) < base ? d : -1;
}

bool IsDecimal(uint8_t c) { return c >= '0' && c <= '9'; }

std::size_t SkipSpaces(const Str& text) {
  std::size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  return p;
}

template <typename T>
T Failed(std::size_t p, int16_t& error) {
  error = static_cast<int16_t>(p + 1);
  return T{};
}

}  // namespace

// Leading spaces, an optional sign, then decimal digits or "$" and
// hexadecimal digits, and nothing after them. The value must fit in 31 bits;
// its low 16 bits are the result.
int16_t ConvertNumber(const Str& text, int16_t& error) {
  const std::size_t n = text.size();
  std::size_t p = SkipSpaces(text);
  bool negative = false;
  if (p < n && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  uint32_t base = 10;
  if (p < n && text[p] == '$') {
    base = 16;
    ++p;
  }
  if (p >= n) return Failed<int16_t>(p, error);  // no digit at all
  uint32_t value = 0;
  for (; p < n; ++p) {
    const int d = Digit(text[p], base);
    if (d < 0) return Failed<int16_t>(p, error);
    const auto digit = static_cast<uint32_t>(d);
    if (value > (0x7FFFFFFFu - digit) / base) return Failed<int16_t>(p, error);
    value = value * base + digit;
  }
  error = 0;
  const auto signedValue = static_cast<int32_t>(value);
  return machine::Wrap16(negative ? -signedValue : signedValue);
}

// Leading spaces, then a decimal number as the standard conversion reads it:
// an optional sign, digits with an optional decimal point (at least one
// digit), an optional exponent; nothing may follow. Values beyond the range
// of the real type fail.
double ConvertReal(const Str& text, int16_t& error) {
  const std::size_t n = text.size();
  const std::size_t start = SkipSpaces(text);
  std::size_t p = start;
  if (p < n && (text[p] == '+' || text[p] == '-')) ++p;
  std::size_t digits = 0;
  while (p < n && IsDecimal(text[p])) ++p, ++digits;
  if (p < n && text[p] == '.') {
    ++p;
    while (p < n && IsDecimal(text[p])) ++p, ++digits;
  }
  if (digits == 0) return Failed<double>(start, error);
  if (p < n && (text[p] == 'e' || text[p] == 'E')) {
    // An exponent counts only with its digits; "1e" stops before the "e".
    std::size_t q = p + 1;
    if (q < n && (text[q] == '+' || text[q] == '-')) ++q;
    if (q < n && IsDecimal(text[q])) {
      while (q < n && IsDecimal(text[q])) ++q;
      p = q;
    }
  }
  if (p < n) return Failed<double>(p, error);

  // The text is checked above; the C library converts it (the program runs
  // in the "C" locale, so the decimal point is "."). A value beyond the real
  // type fails: too large, or too small to be anything but zero; one in its
  // smallest (denormal) range is kept.
  const std::string number(reinterpret_cast<const char*>(text.data()) + start, n - start);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || (errno == ERANGE && (std::isinf(value) || value == 0.0)))
    return Failed<double>(start, error);
  error = 0;
  return value;
}

}  // namespace menu
