/*
 * Takes a command line apart in one pass and turns option text into numbers. Parse walks the
 * arguments left to right, looks each option up in the caller's table and stops at the first
 * problem, keeping what it had gathered by then. Integer shares nothing with it: a caller applies
 * it to a value that Parse handed back as text.
 */
#include "tools/cmdline/cmdline.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace cmdline {

std::optional<long long> Integer(std::string_view text, long long lo, long long hi) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
    // from_chars accepts a minus sign itself, so without this "0x-5" would read as -5.
    if (text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) {
    return std::nullopt;
  }
  return v;
}

Parsed Parse(const std::vector<std::string>& args, std::span<const Option> options) {
  Parsed p;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      p.arguments.push_back({"", arg});
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // Only a double dash splits at '=': "-o=x" is looked up whole. "--to=" still counts as having
    // a value, an empty one.
    if (const std::size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto known = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
    if (known == options.end()) {
      p.problem = Problem::UnknownOption;
      p.culprit = name;
      return p;
    }
    if (!known->takesValue && value) {
      p.problem = Problem::UnwantedValue;
      p.culprit = name;
      return p;
    }
    if (known->takesValue && !value) {
      if (i + 1 >= args.size()) {
        p.problem = Problem::MissingValue;
        p.culprit = name;
        return p;
      }
      // The next argument is taken whatever it looks like, even "--".
      value = args[++i];
    }
    p.arguments.push_back({name, value.value_or("")});
  }
  return p;
}

}  // namespace cmdline
