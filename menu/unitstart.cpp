#include "menu/state.h"

namespace menu {

MenuState Mn;

void UnitStart() { Mn = MenuState{}; }

}  // namespace menu
