// Every font FreeType opens, read into the font model (freetype.cpp).
#pragma once

#include <optional>

#include "tools/convert/formats.h"
#include "tools/convert/model.h"

namespace convert {

// Any font FreeType opens: outline fonts rasterised at size pixels (one
// bit a pixel, hinted), fonts of bitmap strikes at the strike of that many
// pixels (or their only strike when no size is given).
Font ReadFreetype(const Source& src, std::optional<int> size);

// The row of the format table: --size as the pixel size.
Font ReadFreetypeFile(const Source& src, const Settings& s);

}  // namespace convert
