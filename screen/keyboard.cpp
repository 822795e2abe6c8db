// Keys from the BIOS keyboard, extended keys as two codes, and Ctrl-Break.
#include "machine/registers.h"
#include "screen/console.h"
#include "screen/servicecalls.h"

namespace screen {

namespace {

bool KeyWaiting() {
  C.Regs.SetAH(machine::KeyWaitingCall);
  machine::Intr(KeyboardInt, C.Regs);
  return (C.Regs.Flags & machine::ZeroFlag) == 0;
}

// Function 0 waits by itself until a key comes (and the machine ends the run
// there when none ever can), so the driver asks once and then takes the key.
void TakeKey() {
  C.Regs.SetAH(machine::TakeKeyCall);
  machine::Intr(KeyboardInt, C.Regs);
}

}  // namespace

uint8_t ReadConsoleKey() {
  uint8_t result;
  if (C.PendingScan != 0) {
    result = C.PendingScan;
    C.PendingScan = 0;
  } else {
    KeyWaiting();
    TakeKey();
    uint8_t c = C.Regs.AL();
    uint8_t s = C.Regs.AH();
    result = c;
    if (c == 0) {
      if (s == 0)
        result = 3;  // the Ctrl-Break event reads as Ctrl-C
      else
        C.PendingScan = s;
    }
  }
  CheckBreak();
  return result;
}

void CheckBreak() {
  if (!C.BreakPending) return;
  // Cleared before anything is written: what the exit procedures write after
  // the break must not meet it again.
  C.BreakPending = false;
  while (KeyWaiting()) TakeKey();
  // Straight into the cells: the machine's cursor stays where the last
  // output left it, and what is written next starts there.
  WriteString("^C\r\n");
  machine::Intr(CtrlCInt, C.Regs);  // the system ends the program here
}

void BreakHandler() { C.BreakPending = true; }

}  // namespace screen
