// A machine with the console driver started, as the run-time starts it first.
#pragma once

#include <string>

#include "machine/machine.h"
#include "machine/runtime.h"
#include "screen/console.h"
#include "tests/support/rig.h"

namespace screentest {

struct Console {
  testsupport::Rig rig;
  explicit Console(machine::Config config = {}) : rig(config, false) {
    machine::Select(rig.m);
    screen::InitConsole();
  }
  machine::Machine& m() { return rig.m; }
  // The machine's own cursor.
  std::pair<int, int> Cursor() const { return {rig.m.cursorCol, rig.m.cursorRow}; }
};

inline std::string Spaces(size_t n) { return std::string(n, ' '); }

}  // namespace screentest
