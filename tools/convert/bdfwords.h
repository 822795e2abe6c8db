// What the BDF reader and writer share: the comment that lists a glyph's
// characters, and property values as written.
#pragma once

#include <string>
#include <string_view>

#include "tools/convert/textlines.h"

namespace convert::bdf {

// "COMMENT unicode U+0041 U+0045+U+0301": every character of a glyph.
constexpr std::string_view UnicodeComment = "unicode";

// A property value: a quoted string ("" inside stands for one quote) or a
// number, as written.
inline std::string Unquoted(std::string_view value) {
  value = Trim(value);
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    out += value[i];
    if (value[i] == '"' && value[i + 1] == '"') ++i;
  }
  return out;
}

}  // namespace convert::bdf
