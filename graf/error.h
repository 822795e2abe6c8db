// Error reporting and graf's part of the exit chain.
#pragma once

#include <cstdint>

namespace graf {

// The errors that end the program, by the number of their message.
enum class GrafErrorCode : uint8_t {
  NoSystemFont = 1,     // the system font is not in the current folder
  NoResourceRoom = 2,   // no room for more menu resources
  NoWindow = 3,         // the window is not defined
  GraphicsOnly = 4,     // the routine works in graphics mode only
  LetterUndefined = 5,  // a menu choice letter is not defined
  NoFont = 6,           // the font is not in the current folder
  WindowOutOfRange = 7, // window coordinates out of order
  OutOfMemory = 8,      // the memory is used up
  NoResources = 9,      // the menu resources are not defined
};

// Shows the text screen, writes the heading and message n (none for a number
// without one), ends the program with exit code 0. Never returns.
[[noreturn]] void GrafError(uint8_t n);
[[noreturn]] inline void GrafError(GrafErrorCode e) { GrafError(static_cast<uint8_t>(e)); }
void GrafExitHandler();

}  // namespace graf
