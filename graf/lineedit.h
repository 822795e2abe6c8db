// The in-place line editor of the current window, with its key help.
#pragma once

#include <bitset>
#include <cstdint>

#include "machine/text.h"

namespace graf {

using KeySet = std::bitset<256>;

void EditLine(machine::Str& text, const KeySet& terminators, int16_t& cursor, int16_t column,
              int16_t row, int16_t limit, bool& changed, bool& insertMode);

// The eight help lines, 41 bytes a record (a length byte and up to 40
// characters), in code page 865.
constexpr uint16_t HelpLineRecord = 41;
extern const char* const HelpLineTexts[8];

}  // namespace graf
