// Reading the screen back: the characters that graf drew in the system font
// on the graphics screen, recognised by their glyphs, and font files made up
// for a test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/rig.h"

namespace testsupport {

// The code whose system-font glyph the screen cell (col, row) shows (rows
// from the top, 8 x 8 pixels a cell), or -1. inverse: the glyph stands
// inverted, clear pixels on a set background (text drawn in mode 0).
int GraphicsChar(const Rig& rig, int col, int row, bool inverse = false);
// n cells of a row read back (code page 865; '?' where no glyph matches).
std::string GraphicsText(const Rig& rig, int col, int row, int n, bool inverse = false);
// The same from a picture dumped as a binary PBM (a set bit a set pixel);
// empty when the bytes are no whole PBM.
std::string PbmText(const std::string& pbm, int col, int row, int n, bool inverse = false);

// A .set file of the given shape; pixel(code, x, y) gives each pixel (x from
// 0 at the left, y from 0 at the top).
std::string MakeFontFile(int width, int height, int first, int last,
                         const std::function<bool(int code, int x, int y)>& pixel);

}  // namespace testsupport
