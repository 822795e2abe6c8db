// menu's start-up, and the start-ups of the program's units in their order.
#pragma once

namespace menu {

void UnitStart();  // menu's unit start-up: no resource table
// The start-ups of the program's units, lowest first, as the run-time runs
// them: graf's and those below it (graf::StartUnits), then menu's own.
void StartUnits();

}  // namespace menu
