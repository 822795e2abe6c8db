// The window host's note strip: a band below the machine's screen, outside
// it, where a rewind's note ("3 keys undone") shows for a moment, in the
// system's 8 x 8 glyphs, light on dark as the screen is.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace hosts {

constexpr int NoteStripHeight = 12;  // pixels at scale 1, below the picture
constexpr int NoteTextX = 4, NoteTextY = 2;  // where the text starts in the strip
constexpr uint32_t NoteMs = 3000;  // how long a note shows (the next key ends it sooner)

// The strip's pixels (0xRRGGBB, width x NoteStripHeight, rows from the top)
// with the note (UTF-8; characters without a glyph in code page 865 show as
// '?') from NoteTextX, cut at the strip's end; an empty note gives a blank
// strip.
std::vector<uint32_t> NoteStrip(int width, std::string_view note);

}  // namespace hosts
