/*
 * Holds menu's one state record and resets it at start-up, once graf's units have started.
 */
#include "menu/unitstart.h"

#include "graf/init.h"
#include "menu/state.h"

namespace menu {

MenuState Mn;

void UnitStart() { Mn = MenuState{}; }

void StartUnits() {
  graf::StartUnits();
  UnitStart();
}

}  // namespace menu
