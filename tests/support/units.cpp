// The program's start-up as the run-time performs it.
#include "graf/init.h"
#include "menu/resources.h"
#include "menu/unitstart.h"
#include "tests/support/rig.h"

namespace testsupport {

void Rig::StartUnits() {
  machine::Select(m);
  menu::StartUnits();
}

machine::RunResult Rig::Run(const std::function<void()>& body, bool startUnits) {
  return machine::Run(m, [&] {
    if (startUnits) StartUnits();
    body();
  });
}

void Rig::StartGraf() {
  StartUnits();
  graf::InitGraf();
}

}  // namespace testsupport
