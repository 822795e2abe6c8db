// Error reporting and graf's part of the exit chain.
#pragma once

#include <cstdint>

namespace graf {

// graf's unit start-up: line pattern 0, GrafExitHandler into the exit chain.
void UnitStart();
// Shows the text screen, writes the heading and message n, ends the program
// with exit code 0. Never returns.
[[noreturn]] void GrafError(uint8_t n);
void GrafExitHandler();

}  // namespace graf
