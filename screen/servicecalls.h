// The driver's calls of the machine's services, all through the driver's own
// register block C.Regs; only what a call needs is set, the rest keeps what
// the previous call left.
#pragma once

#include <cstdint>

#include "machine/farptr.h"
#include "machine/services.h"

namespace screen {

// The service numbers are the machine's (machine/services.h); of the
// functions recognised by the low byte of AX the driver sets only that byte.
using machine::BiosVideoInt;
using machine::BreakInt;
using machine::CtrlCInt;
using machine::KeyboardInt;
using machine::SystemInt;
using machine::VectorInt;
using machine::VideoInt;

// The driver's data block: the queue parameter block, then the 16-byte
// buffer through which the colour table goes to and from the machine.
constexpr uint16_t DataBlockSize = 32;
machine::FarPtr QueueBlock();
machine::FarPtr ColourBuffer();

// The whole of ColourTable to the machine (SetColourTable).
void SendColourTable();
// The machine's table into ColourTable (GetColourTable).
void FetchColourTable();

}  // namespace screen
