// The exit statuses of tegn and tegn-convert, once for both: those of the BSD
// sysexits convention (<sysexits.h>), and timeout(1)'s for a key script that
// ran out. tegn otherwise ends with the program's own exit code.
#pragma once

namespace cmdline {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 64;        // a wrong command line, a missing folder, a bad key script
constexpr int ExitData = 65;         // bad input: a font no format can hold, a journal that does not replay
constexpr int ExitNoInput = 66;      // an input cannot be opened
constexpr int ExitUnavailable = 69;  // the chosen host cannot run here (no display, no terminal)
constexpr int ExitSoftware = 70;     // an internal error
constexpr int ExitCantCreate = 73;   // an output cannot be created (a FIFO with no reader, a missing folder)
constexpr int ExitIo = 74;           // a read or write failed
constexpr int ExitKeysExhausted = 124;  // tegn: the key script ended while the program waited for a key

}  // namespace cmdline
