// The window's note strip: the note in the system's glyphs, cut at the end.
#include <gtest/gtest.h>

#include "hosts/core/screenimage.h"
#include "hosts/core/systemfont.h"
#include "hosts/window/notestrip.h"

namespace {

// The strip's pixels of the character at place i, as the glyph's bits.
bool Shows(const std::vector<uint32_t>& px, int width, int i, uint8_t code) {
  const hosts::Glyph8& g = hosts::SystemGlyphs()[code];
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const bool on = (g[static_cast<std::size_t>(row)] >> (7 - col)) & 1;
      const uint32_t c =
          px[static_cast<std::size_t>((hosts::NoteTextY + row) * width + hosts::NoteTextX + i * 8 + col)];
      if (c != (on ? hosts::PixelOn : hosts::PixelOff)) return false;
    }
  return true;
}

TEST(NoteStrip, TheNoteInTheSystemsGlyphsAndBlankAround) {
  const int width = 100;
  const auto px = hosts::NoteStrip(width, "2 k\u00E6\u2603");  // æ is 145 in code page 865; a snowman has no glyph
  ASSERT_EQ(px.size(), static_cast<std::size_t>(width * hosts::NoteStripHeight));
  EXPECT_TRUE(Shows(px, width, 0, '2'));
  EXPECT_TRUE(Shows(px, width, 1, ' '));
  EXPECT_TRUE(Shows(px, width, 2, 'k'));
  EXPECT_TRUE(Shows(px, width, 3, 145));
  EXPECT_TRUE(Shows(px, width, 4, '?'));
  // Nothing lit outside the text's cells.
  int outside = 0;
  for (int y = 0; y < hosts::NoteStripHeight; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inText = y >= hosts::NoteTextY && y < hosts::NoteTextY + 8 && x >= hosts::NoteTextX &&
                          x < hosts::NoteTextX + 5 * 8;
      if (!inText) outside += px[static_cast<std::size_t>(y * width + x)] != hosts::PixelOff;
    }
  EXPECT_EQ(outside, 0);
  for (uint32_t c : hosts::NoteStrip(width, "")) EXPECT_EQ(c, hosts::PixelOff);
}

TEST(NoteStrip, ALongNoteIsCutAtTheStripsEnd) {
  const int width = 4 + 3 * 8 + 5;  // room for three characters
  const auto px = hosts::NoteStrip(width, "abcdef");
  EXPECT_TRUE(Shows(px, width, 0, 'a'));
  EXPECT_TRUE(Shows(px, width, 2, 'c'));
  for (int y = 0; y < hosts::NoteStripHeight; ++y)
    for (int x = hosts::NoteTextX + 24; x < width; ++x)
      EXPECT_EQ(px[static_cast<std::size_t>(y * width + x)], hosts::PixelOff) << x << "," << y;
}

}  // namespace
