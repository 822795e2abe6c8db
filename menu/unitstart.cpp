/*
 * Holds menu's shared state and resets it once graf's start-ups have run.
 */
#include "graf/error.h"
#include "menu/resources.h"
#include "menu/state.h"

namespace menu {

MenuState Mn;

void UnitStart() { Mn = MenuState{}; }

void StartUnits() {
  graf::StartUnits();
  UnitStart();
}

}  // namespace menu
