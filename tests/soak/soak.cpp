// The key soak: the editor run with pseudo-random keys in a temporary folder.
// After every save the file must load and meet the rules of a sound font; the
// program may end only by "Afslut" or Ctrl-Break (and is then started again).
// On any failure the run's key script is printed, to reproduce it with
// tegn --keys.
//
//   tegn-soak KEYS SEED
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/program.h"
#include "machine/machine.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/keytable.h"

namespace {

namespace fs = std::filesystem;

struct Soak {
  uint64_t keys = 0;
  uint64_t limit = 0;
  std::mt19937 random;
  std::vector<std::string> script;  // this run's keys
  std::deque<machine::KeyEvent> queue;  // a macro's keys still to press
  std::deque<std::string> queueTokens;
  uint64_t saves = 0, runs = 0, breaks = 0, quits = 0;
};

Soak soak;

[[noreturn]] void Failure(const std::string& what) {
  std::fprintf(stderr, "tegn-soak: FAILED after %llu keys: %s\n",
               static_cast<unsigned long long>(soak.keys), what.c_str());
  std::fprintf(stderr, "the failing run's key script (the folder held the files of %llu runs before it):\n",
               static_cast<unsigned long long>(soak.runs));
  for (const auto& t : soak.script) std::fprintf(stderr, "%s\n", t.c_str());
  std::exit(1);
}

// A saved file must be sound at once.
void CheckSaved(const fs::path& p) {
  ++soak.saves;
  std::string problem = fuzzsupport::CheckSetFile(fuzzsupport::ReadFile(p));
  if (!problem.empty()) Failure("the saved file " + p.filename().string() + " is unsound: " + problem);
}

// No unfinished save may leave its temporary file behind.
void CheckNoTemporary() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fuzzsupport::Folder(), ec))
    if (fuzzsupport::IsTemporary(e.path())) Failure("a temporary file was left: " + e.path().string());
}

void Queue(uint8_t ch, uint8_t scan, std::string token) {
  soak.queue.push_back({ch, scan});
  soak.queueTokens.push_back(std::move(token));
}

void QueueText(const std::string& s) {
  for (char c : s) {
    std::string t = "\"";
    t += c;
    t += "\"";
    Queue(static_cast<uint8_t>(c), 0, t);
  }
}

std::string RandomNumber() {
  uint32_t r = soak.random();
  switch (r % 6) {
    case 0: return std::to_string(r % 37);            // a sound size
    case 1: return std::to_string(1 + (r >> 8) % 36);
    case 2: return std::to_string((r >> 8) % 256);    // a code
    case 3: return std::to_string(static_cast<int>((r >> 8) % 2000) - 1000);  // out of range
    case 4: return "$" + std::to_string((r >> 8) % 100);
    default: return "1x";                              // no number
  }
}

void QueueMacro() {
  static const char* names[] = {"a", "b", "normal", "c.fnt", "d"};
  uint32_t r = soak.random() % 10;
  const std::string name = names[soak.random() % 5];
  // Back to the menu bar first, from wherever the keys have led.
  for (int i = 0; i < 3; ++i) Queue(27, 0x01, "Esc");
  if (r < 4) {  // the new-font dialog with random values
    QueueText("ff");
    Queue(13, 0x1C, "Enter");
    for (int i = 0; i < 4; ++i) {
      Queue(25, 0x15, "Ctrl-Y");
      QueueText(RandomNumber());
      Queue(13, 0x1C, "Enter");
    }
    Queue(13, 0x1C, "Enter");
    Queue(27, 0x01, "Esc");  // leaves a rejection's message, or does nothing
  } else if (r < 8) {  // save or load under a name
    QueueText("fn");
    Queue(25, 0x15, "Ctrl-Y");
    QueueText(name);
    Queue(13, 0x1C, "Enter");
    QueueText(r < 6 ? "g" : "h");
    Queue(27, 0x01, "Esc");
  } else if (r == 8) {
    QueueText("fa");
  } else {
    Queue(0, 0, "Ctrl-Break");
  }
}

void Poll(machine::Machine& m) {
  if (soak.keys % 4096 == 0) CheckNoTemporary();
  if (soak.keys >= soak.limit) machine::Stop(0);
  if (soak.queue.empty() && soak.random() % 40 == 0) QueueMacro();
  if (!soak.queue.empty()) {
    auto k = soak.queue.front();
    std::string t = soak.queueTokens.front();
    soak.queue.pop_front();
    soak.queueTokens.pop_front();
    soak.script.push_back(t);
    ++soak.keys;
    if (t == "Ctrl-Break") {
      machine::PressCtrlBreak(m);
    } else {
      machine::PushKey(m, k.ch, k.scan);
    }
    return;
  }
  const auto& k = testsupport::PickKey(static_cast<uint32_t>(soak.random()));
  soak.script.push_back(k.token);
  ++soak.keys;
  // A long soak tells how far it has come.
  if (soak.keys % 1000000 == 0)
    std::fprintf(stderr, "tegn-soak: %llu keys clean\n", static_cast<unsigned long long>(soak.keys));
  machine::PushKey(m, k.ch, k.scan);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tegn-soak KEYS SEED\n");
    return 64;
  }
  soak.limit = std::strtoull(argv[1], nullptr, 10);
  soak.random.seed(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  fuzzsupport::CleanFolder();
  while (soak.keys < soak.limit) {
    machine::Machine& m = fuzzsupport::FreshMachine();
    m.poll = Poll;
    m.onSaved = CheckSaved;
    soak.script.clear();
    ++soak.runs;
    auto r = machine::Run(m, &editor::Program);
    if (std::getenv("TEGN_SOAK_DEBUG"))
      std::fprintf(stderr, "run %llu: ended %d status %d after %zu keys\n",
                   static_cast<unsigned long long>(soak.runs), r.ended, r.status, soak.script.size());
    CheckNoTemporary();
    if (!r.ended) break;  // the soak's own stop
    if (r.status == 255) {
      ++soak.breaks;
      continue;
    }
    if (r.status != 0) Failure("the program ended with exit code " + std::to_string(r.status) + " " + m.runError);
    if (m.transcript.find("Fejl ved anvendelsen") != std::string::npos)
      Failure("the program stopped on an error: " + m.transcript);
    ++soak.quits;
  }
  CheckNoTemporary();
  std::printf("tegn-soak: %llu keys ran clean in %llu runs (%llu saved files checked, %llu quits, %llu breaks)\n",
              static_cast<unsigned long long>(soak.keys), static_cast<unsigned long long>(soak.runs),
              static_cast<unsigned long long>(soak.saves), static_cast<unsigned long long>(soak.quits),
              static_cast<unsigned long long>(soak.breaks));
  return 0;
}
