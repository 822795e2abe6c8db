// The conversions of typed numbers: integers (decimal or "$" hexadecimal,
// 31 bits, the low 16 kept) and real numbers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "menu/run.h"

namespace {

// A text, the value it converts to (0 when it fails) and the position of the
// failure (0 when none).
template <class T>
struct ConversionCase {
  const char* text;
  T value;
  int16_t error;
};
using NumberCase = ConversionCase<int16_t>;
using RealCase = ConversionCase<double>;

// The text in ASCII: other bytes as \xNN, so that test names and logs stay
// plain text.
std::string Printable(std::string_view text) {
  std::string out = "\"";
  // The bytes must be unsigned: with a signed char, 0x9B would be negative and index before the
  // start of hex.
  for (unsigned char ch : text) {
    if (ch >= 32 && ch < 127) {
      out += static_cast<char>(ch);
    } else {
      const char* hex = "0123456789ABCDEF";
      out += "\\x";
      // The high four bits come first: 0x9B gives "9", then "B".
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out + '"';
}

// googletest finds this overload through the namespace of the argument's type, so it has to stay
// beside ConversionCase.
template <class T>
void PrintTo(const ConversionCase<T>& c, std::ostream* os) {
  *os << Printable(c.text);
}

// T is deduced from the case and from the converter alike, so pairing a case with the wrong
// converter does not compile.
template <class T>
void ExpectConversion(const ConversionCase<T>& c, T (*convert)(const machine::Str&, int16_t&)) {
  // No case expects -1, so a converter that never sets the position fails the last check.
  int16_t error = -1;
  const T v = convert(c.text, error);
  // Real results may differ by a few units in the last place; integers must match exactly.
  if constexpr (std::is_floating_point_v<T>)
    EXPECT_DOUBLE_EQ(v, c.value);
  else
    EXPECT_EQ(v, c.value);
  EXPECT_EQ(error, c.error);
}

class NumberConversion : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberConversion, GivesTheValueOrZeroAndThePositionOfTheFailure) {
  ExpectConversion(GetParam(), &menu::ConvertNumber);
}

// Values wrap to 16 bits: 65601 is 65536 + 65 and gives 65, while 40000 gives 40000 - 65536 =
// -25536. Positions count from 1, leading blanks included, and a text that ends too early fails
// one past its end, so three blanks give 4. Too large a number fails at the digit that passes 31
// bits: eleven nines fail at the tenth.
INSTANTIATE_TEST_SUITE_P(
    Menu, NumberConversion,
    ::testing::Values(NumberCase{"0", 0, 0}, NumberCase{"8", 8, 0}, NumberCase{"126", 126, 0},
                      NumberCase{"  12", 12, 0}, NumberCase{"-12", -12, 0}, NumberCase{"+7", 7, 0},
                      NumberCase{"$41", 65, 0}, NumberCase{"$ff", 255, 0},
                      NumberCase{"$FFFF", -1, 0}, NumberCase{"-$10", -16, 0},
                      NumberCase{"1234", 1234, 0}, NumberCase{"32767", 32767, 0},
                      NumberCase{"32768", -32768, 0}, NumberCase{"65535", -1, 0},
                      NumberCase{"40000", -25536, 0}, NumberCase{"65601", 65, 0},
                      NumberCase{"2147483647", -1, 0}, NumberCase{"-2147483647", 1, 0},
                      NumberCase{"$7FFFFFFF", -1, 0},
                      // More than 31 bits.
                      NumberCase{"2147483648", 0, 10}, NumberCase{"-2147483648", 0, 11},
                      NumberCase{"99999999999", 0, 10}, NumberCase{"$80000000", 0, 9},
                      // Nothing to convert, or something after the number.
                      NumberCase{"", 0, 1}, NumberCase{"   ", 0, 4}, NumberCase{"-", 0, 2},
                      NumberCase{"$", 0, 2}, NumberCase{"12a", 0, 3}, NumberCase{"a", 0, 1},
                      NumberCase{"1 2", 0, 2}, NumberCase{"12 ", 0, 3}, NumberCase{"+-1", 0, 2},
                      NumberCase{"$g", 0, 2}, NumberCase{"1.5", 0, 2}, NumberCase{"$-1", 0, 2},
                      NumberCase{"\x9B", 0, 1}));

class RealConversion : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealConversion, GivesTheValueOrZeroAndThePositionOfTheFailure) {
  ExpectConversion(GetParam(), &menu::ConvertReal);
}

// Positions differ from the integer ones in places: a lone "-" fails at 1 instead of 2, and an
// unfinished exponent fails at its "e", so "1e+" gives 2. A value out of range fails at 1, whether
// too large (1e999) or too small (1e-400). The tiny 4e-320 is still representable and converts,
// and a zero mantissa gives 0 whatever its exponent.
INSTANTIATE_TEST_SUITE_P(
    Menu, RealConversion,
    ::testing::Values(RealCase{"1.5", 1.5, 0}, RealCase{"  -0.25", -0.25, 0},
                      RealCase{"+2", 2.0, 0}, RealCase{"1e3", 1000.0, 0},
                      RealCase{"2.5E-1", 0.25, 0}, RealCase{".5", 0.5, 0}, RealCase{"5.", 5.0, 0},
                      RealCase{"007", 7.0, 0}, RealCase{"-1e+2", -100.0, 0},
                      RealCase{"", 0.0, 1}, RealCase{"  ", 0.0, 3}, RealCase{"abc", 0.0, 1},
                      RealCase{"-", 0.0, 1}, RealCase{".", 0.0, 1}, RealCase{"1.5x", 0.0, 4},
                      RealCase{"1e", 0.0, 2}, RealCase{"1e+", 0.0, 2}, RealCase{"1,5", 0.0, 2},
                      RealCase{" 3 ", 0.0, 3}, RealCase{"1.2.3", 0.0, 4},
                      RealCase{"inf", 0.0, 1}, RealCase{"nan", 0.0, 1},
                      RealCase{"0x10", 0.0, 2}, RealCase{"1e999", 0.0, 1},
                      RealCase{"-1e999", 0.0, 1}, RealCase{"1e-400", 0.0, 1},
                      RealCase{"4e-320", 4e-320, 0}, RealCase{"0e-999", 0.0, 0},
                      RealCase{"--1", 0.0, 1}));

}  // namespace
