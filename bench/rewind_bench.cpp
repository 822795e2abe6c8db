// Rewind: the time to undo one key after a run of 10 000 and of 1 000 000
// keys in the glyph editor, and the memory the run's record takes. The
// reference of each is the same keys given live, without a record, in the
// same run: an undo replays them all, so the ratio is what a replay costs
// against the live run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "bench/folder.h"
#include "editor/main.h"
#include "hosts/headless.h"
#include "hosts/keyscript.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::Folder;

// "rediger Tegn", then keys of the glyph editing loop: cursor moves, toggles,
// rows and columns deleted and inserted, the next and the previous code.
std::vector<hosts::ScriptItem> EditingKeys(int n) {
  static const char* const keys[] = {"Up", "Down", "Left", "Right", "Enter", "Space", "F2", "F3",
                                     "F4", "F5", "\"+\"", "\"-\"", "Home", "PgDn"};
  std::mt19937 random(7);
  std::string script = "\"rt\"\n";
  for (int i = 0; i < n; ++i) script += std::string(keys[random() % std::size(keys)]) + "\n";
  return hosts::ParseKeyScript(script).items;
}

struct Timing {
  double liveSeconds = 0;
  double undoSeconds = 0;
  std::size_t recordBytes = 0;
  bool undone = false;
};

// Gives the keys, then (when undo) asks for one undo once they are used up,
// and ends when the program waits again.
Timing RunKeys(const std::vector<hosts::ScriptItem>& items, bool undo) {
  Folder folder("rewind");
  hosts::Session s;
  s.options.dir = folder.path.string();
  s.script = items;
  s.io = hosts::HostIo{[](std::string_view) {}, [](std::string_view e) { std::fwrite(e.data(), 1, e.size(), stderr); }};
  Timing t;
  Clock::time_point start = Clock::now(), asked{};
  bool first = true;
  hosts::Device d;
  d.wait = [&](machine::Machine&) {
    if (first && undo) {
      first = false;
      t.liveSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      t.recordBytes = hosts::RecordBytes(s.rewind);
      asked = Clock::now();
      s.rewind.request = -1;
      return;
    }
    if (!undo) t.liveSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    machine::Stop(124);
  };
  d.rewound = [&](machine::Machine&, const std::string&) {
    t.undoSeconds = std::chrono::duration<double>(Clock::now() - asked).count();
    t.undone = true;
  };
  machine::Machine m;
  hosts::RunSession(s, m, &editor::Program, &d);
  return t;
}

void Undo(benchmark::State& state, int keys) {
  auto items = EditingKeys(keys);
  std::size_t record = 0;
  for (auto _ : state) {
    Timing t = RunKeys(items, true);
    if (!t.undone) state.SkipWithError("the undo did not complete");
    state.SetIterationTime(t.undoSeconds);
    record = t.recordBytes;
  }
  state.counters["record_MiB"] = static_cast<double>(record) / (1024.0 * 1024.0);
  state.counters["keys"] = keys;
}

void Live(benchmark::State& state, int keys) {
  auto items = EditingKeys(keys);
  for (auto _ : state) state.SetIterationTime(RunKeys(items, false).liveSeconds);
}

}  // namespace

BENCHMARK_CAPTURE(Undo, UndoAfter10kKeys, 10000)->Name("UndoAfter10kKeys")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Live, UndoAfter10kKeys_ref, 10000)->Name("UndoAfter10kKeys_ref")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Undo, UndoAfter1MKeys, 1000000)->Name("UndoAfter1MKeys")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Live, UndoAfter1MKeys_ref, 1000000)->Name("UndoAfter1MKeys_ref")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
