// The command lines of the host-side programs (tegn, tegn-convert): options
// taken apart from operands, and the numbers given as option values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cmdline {

// A whole number in decimal or, after "0x", in hex, within lo..hi; nothing
// for anything else.
std::optional<long long> Integer(std::string_view text, long long lo, long long hi);

// An option a program knows: its name as written ("--to", "-h") and whether
// a value follows it ("--to psf" or "--to=psf").
struct Option {
  std::string_view name;
  bool takesValue = false;
};

// One argument taken apart: an option with its value, or an operand (name
// empty, the argument as value).
struct Argument {
  std::string name;
  std::string value;
};

enum class Problem : uint8_t { None, UnknownOption, MissingValue, UnwantedValue };

struct Parsed {
  std::vector<Argument> arguments;  // in their order, up to a problem
  Problem problem = Problem::None;
  std::string culprit;  // the option (as written) that the problem is about
};

// Takes the arguments apart. An argument starting with '-' is an option,
// except "-" alone (standard input or output) and everything after "--".
Parsed Parse(const std::vector<std::string>& args, std::span<const Option> options);

}  // namespace cmdline
