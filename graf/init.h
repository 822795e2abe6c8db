// graf's start-ups: the unit's own at the start of the run, and InitGraf.
#pragma once

namespace graf {

// graf's unit start-up: line pattern 0, GrafExitHandler into the exit chain.
void UnitStart();
// The start-ups of graf and the units below it, in the run-time's order: the
// console driver's, then graf's own.
void StartUnits();
void InitGraf();

}  // namespace graf
