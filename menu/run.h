// Running the resource table: the menu bar, pull-downs, inputs and forms.
#pragma once

#include <cstdint>

#include "menu/resources.h"

namespace menu {

void RunMenu();
void RunLevel(int16_t column, int16_t row, int16_t size, int16_t height, uint8_t kind, void* data,
              bool displayOnly, ActionProc action);
// Converts a number as a field does on Return; error 0 on success, else the
// position of the failure (the result is then 0).
int16_t ConvertNumber(const Str& text, int16_t& error);
double ConvertReal(const Str& text, int16_t& error);

}  // namespace menu
