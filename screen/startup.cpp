// The driver's start-up and its exit procedure in the run-time's exit chain.
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/runtime.h"
#include "screen/console.h"
#include "screen/servicecalls.h"

namespace screen {

void InitConsole() {
  C = ConsoleState{};
  // Has to precede DetectVpc and the colour table calls, which write into this block.
  C.DataBlock = machine::StaticBlock(DataBlockSize);

  C.PendingScan = 0;
  C.BreakPending = false;
  C.LineLimit = 126;
  DetectDisplay();
  DetectVpc();
  // Uses the screen size that DetectDisplay has just set.
  C.ConsoleWindow = {0, 0, static_cast<uint8_t>(C.ScreenCols - 1), static_cast<uint8_t>(C.ScreenRows - 1)};
  ReadCursor();

  // Kept so that ConsoleExit can hand the exit chain back to the procedure that was there before.
  C.SavedExitProc = machine::ExitProc();
  machine::SetExitProc(&ConsoleExit);

  // The old vector is read before the new one is set; ConsoleExit puts it back.
  C.Regs.AX = machine::VectorCall(machine::GetVectorCall, BreakInt);
  machine::Intr(VectorInt, C.Regs);
  C.SavedBreakVector = machine::FarPtr{C.Regs.ES, C.Regs.BX};
  machine::FarPtr handler = machine::CodeAddress(&BreakHandler);
  C.Regs.AX = machine::VectorCall(machine::SetVectorCall, BreakInt);
  C.Regs.DS = handler.seg;
  C.Regs.DX = handler.off;
  machine::Intr(VectorInt, C.Regs);

  // The order matters: the machine's table is saved for ConsoleExit, and the start-up attribute is
  // looked up in it, before InitAttributes clears entries 0 to 14.
  FetchColourTable();
  C.SavedColourTable = C.ColourTable;
  C.Regs.SetAL(machine::GetTextAttribute);
  machine::Intr(VideoInt, C.Regs);
  C.DefaultAttr = MachineToPcAttr(C.Regs.AH());
  InitAttributes();
  // Depends on the VpcMode found by DetectVpc, which decides where the lines lie.
  BuildConsoleLines();

  AssignConsole(machine::Input());
  machine::Reset(machine::Input());
  AssignConsole(machine::Output());
  machine::Rewrite(machine::Output());
}

void ConsoleExit() {
  C.BreakPending = false;

  C.Regs.AX = machine::VectorCall(machine::SetVectorCall, BreakInt);
  C.Regs.DS = C.SavedBreakVector.seg;
  C.Regs.DX = C.SavedBreakVector.off;
  machine::Intr(VectorInt, C.Regs);

  // Whatever is written from now on is discarded.
  for (machine::TextStream* f : {&machine::Output(), &machine::Input()}) {
    f->transfer = &NoOperation;
    f->flush = &NoOperation;
  }

  // Undoes the entries MapAttribute added during the run, so the machine gets back the colours it
  // had at start-up.
  C.ColourTable = C.SavedColourTable;
  SendColourTable();
  machine::SetExitProc(C.SavedExitProc);
}

}  // namespace screen
