// The whole editor: the input's bytes become keys (through the soak's key
// table, a byte a key) run from a snapshot of the editor started up to its
// command loop, with the shipped fonts in a folder in memory. The program may
// end only by "Afslut" or Ctrl-Break, and every file it saved loads again as
// a sound font.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/program.h"
#include "graf/error.h"
#include "machine/machine.h"
#include "menu/resources.h"
#include "menu/unitstart.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/keytable.h"

namespace {

const uint8_t* input;
size_t inputSize;
size_t next;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_editor: %s\n", what.c_str());
  std::abort();
}

void Poll(machine::Machine& m) {
  if (next >= inputSize) machine::Stop(0);
  uint8_t b = input[next++];
  if (b == 0xFF) {
    machine::PressCtrlBreak(m);
    return;
  }
  // Two bytes a key would halve the reach; one byte picks by weight.
  const auto& k = testsupport::PickKey(static_cast<uint32_t>(b) * 2654435761u >> 8);
  machine::PushKey(m, k.ch, k.scan);
}

fuzzsupport::Snapshot started;

void Start() {
  machine::Machine& m = fuzzsupport::MemoryMachine();
  machine::Run(m, [] {
    menu::StartUnits();
    editor::Start();
    fuzzsupport::Take(started);
  });
  if (!started.taken) Fail("the editor's start-up ended early: " + m.transcript);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started.taken) Start();
  input = data;
  inputSize = size;
  next = 0;
  machine::Machine& m = fuzzsupport::MemoryMachine();
  fuzzsupport::ResetMemoryFolder();
  fuzzsupport::Restore(started, m, true);
  m.poll = Poll;
  auto r = machine::Run(m, &editor::CommandLoop);
  m.poll = nullptr;
  if (r.ended) {
    if (r.status != 0 && r.status != 255)
      Fail("the editor ended with exit code " + std::to_string(r.status) + " " + m.runError);
    if (m.transcript.find("Fejl ved anvendelsen") != std::string::npos)
      Fail("the editor stopped on an error: " + m.transcript);
  }
  for (const auto& [name, bytes] : fuzzsupport::Memory().files) {
    if (name == "8x8font.SET") continue;
    std::string problem = fuzzsupport::CheckSetFile(bytes);
    if (!problem.empty()) Fail("the saved file " + name + " does not load: " + problem);
  }
  return 0;
}
