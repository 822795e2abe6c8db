// What the BDF reader and writer share: the comment that lists a glyph's
// characters.
#pragma once

#include <string_view>

namespace convert::bdf {

// "COMMENT unicode U+0041 U+0045+U+0301": every character of a glyph.
constexpr std::string_view UnicodeComment = "unicode";

}  // namespace convert::bdf
