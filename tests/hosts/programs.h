// Small programs for the hosts' tests, on the console driver, and what they show.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace hoststest {

// The echo program: writes "klar æøå █" on the first line, then reads keys
// with the console driver and writes each code (and the count of events
// still waiting in the keyboard just after it) until 'q', which ends it with
// exit code 7. 'g' shows the test pattern in graphics, 't' the text screen
// again, 'e' ends it with a run-time error 201.
void EchoProgram();
extern std::vector<uint8_t> echoed;        // the codes it read
extern std::vector<std::size_t> waiting;   // events in the keyboard after each read

// The key program: reads the BIOS keyboard's (character, scan) pairs until
// the event (0, 0) that Ctrl-Break queues, then shows the test pattern and
// waits for one more key.
void KeyProgram();
extern std::vector<std::pair<uint8_t, uint8_t>> keyPairs;

// The test pattern: the screen's outline, a diagonal, a lone pixel.
bool PatternPixel(int x, int y, int width, int height);
constexpr int LoneX = 601, LoneY = 151;  // far from the rest
void ShowPattern(machine::Machine& m);
// Sets pixel (x, y) (y from the bottom) in the frame buffer's own layout.
void SetPixel(machine::Machine& m, int x, int y);
// The linear address of the character of text cell (col, row); its
// attribute is the byte after it.
uint32_t TextCell(const machine::Machine& m, int col, int row);

// The path of the running test program, for children of the tests.
std::string SelfPath();

}  // namespace hoststest
