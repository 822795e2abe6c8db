// The mapping of the Danish letters between their code page places and the
// 7-bit places "{|}[\]" where the loadable fonts keep them.
#pragma once

#include <cstdint>

#include "machine/text.h"

namespace graf {

// Direction 0: nothing; 1: Danish letters to "{|}[\]"; any other: back.
void ApplyCharMapping(machine::Str& t, uint8_t direction);

}  // namespace graf
