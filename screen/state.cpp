// The driver's one state record and its constant grey map.
#include "screen/console.h"

namespace screen {

ConsoleState C;

// clang-format off
const std::array<std::array<uint8_t, 16>, 2> GreyMap = {{
    {0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},    // two levels
    {0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12}, // four levels
}};
// clang-format on

}  // namespace screen
