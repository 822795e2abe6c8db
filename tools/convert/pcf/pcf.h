// A PCF font's properties, which FreeType, that reads the rest of the font,
// does not list (pcf.cpp).
#pragma once

#include <string_view>

#include "tools/convert/errors.h"
#include "tools/convert/model.h"

namespace convert {

// True for the bytes of a PCF font (not packed).
bool IsPcf(std::string_view bytes);

// Gives the font, whose line FreeType has set, the PCF file's properties
// as BDF has them: every property in the file's order, FONT as the X11
// font name, the default character and the line as DEFAULT_CHAR,
// FONT_DESCENT and FONT_ASCENT where the file has no such property, and
// the SIZE line of POINT_SIZE and the resolutions. A properties table that
// runs past its end is refused.
void ReadPcfProperties(const Source& src, Font& font);

}  // namespace convert
