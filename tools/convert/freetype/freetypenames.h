// A TrueType or OpenType font's names as BDF properties (freetypenames.cpp).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/convert/model.h"

namespace convert {

// Adds to the font's properties what an sfnt font's name and OS/2 tables
// say: FAMILY_NAME (the typographic family, else the family), WEIGHT_NAME,
// SLANT and SETWIDTH_NAME of the OS/2 classes and style bits, SPACING,
// COPYRIGHT (name 0), NOTICE (the licence, name 13, else the trademark,
// name 7) and FULL_NAME (name 4). A font of another kind gets none.
void ReadSfntProperties(FT_Face face, Font& font);

}  // namespace convert
