// The font editor's globals outside the machine's memory, one record per
// unit (the console driver, graf, menu, font and the editor's own), as a
// checkpoint copies and puts them back (checkpoint.h).
#pragma once

#include "hosts/core/checkpoint.h"

namespace hosts {

extern const ProgramState EditorGlobals;

}  // namespace hosts
