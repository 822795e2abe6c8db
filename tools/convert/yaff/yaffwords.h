// What the yaff reader and writer share: the keys that carry a BDF font's
// own header in yaff, and the first line the writer puts out.
#pragma once

#include <string_view>

namespace convert::yaff {

// "bdf.FOUNDRY: \"Adobe\"": a BDF property, its value as BDF writes it.
constexpr std::string_view BdfPropertyPrefix = "bdf.";
// "bdf-font: -Adobe-Times-...": the X11 font name of BDF's FONT line.
constexpr std::string_view BdfFontKey = "bdf-font";
// "bdf-size: 12 75 75": BDF's SIZE line.
constexpr std::string_view BdfSizeKey = "bdf-size";
// The writer's first line, which a reader does not take as the font's comment.
constexpr std::string_view MadeBy = "# made by tegn-convert";

}  // namespace convert::yaff
