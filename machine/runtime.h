// The run-time: the exit chain, halting with an exit code, run-time errors and
// the standard text streams with their replaceable device operations.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace machine {

// ---- Exit chain: one current exit procedure. A unit saves the current one at
// its start-up, installs its own, and its own reinstates the saved one. At the
// end the run-time calls the current procedure again and again until none is
// left (it clears it before each call).
Handler ExitProc();
void SetExitProc(Handler h);
uint16_t ExitCode();  // for the exit procedures

// Ends the program with the exit code: the exit chain runs, then control goes
// back to whoever ran the program (Run). Never returns.
[[noreturn]] void Halt(uint16_t code);
// The program's main has returned: the same end as Halt(0) (the exit chain
// runs), reached by returning, so that nothing is unwound. Returns the exit
// code the chain leaves.
uint16_t EndOfProgram();
// A run-time error: exit code n, the exit chain, then the run-time's own
// report line (to the host's standard error). place says where it failed.
[[noreturn]] void RunError(uint16_t n, std::string_view place);

TextStream& Input();
TextStream& Output();

// Opens a stream bound to a device for reading or for writing: sets its mode
// and calls its open operation.
uint16_t Reset(TextStream& f);
uint16_t Rewrite(TextStream& f);
// One write statement: the bytes go into the buffer (transfer when it is
// full), and the stream is flushed at the end.
void Write(TextStream& f, std::string_view bytes);
void WriteLn(TextStream& f, std::string_view bytes = {});
// Reads one line (without its line end) through the transfer operation.
std::string ReadLn(TextStream& f);

// The console's transcript for the host: every character the console puts on
// the text screen, in code page 865.
void Transcript(uint8_t c);

}  // namespace machine
