// Undo, redo and resume. Each benchmark beside a reference in the same run:
//   Record1MKeys        1,000,000 keys of the glyph editor recorded for undo,
//                       beside the same keys without the record (the ratio is
//                       what recording costs; record_MiB what it holds)
//   Journal1MKeys       the same keys recorded and written to a journal on
//                       disk, beside them recorded only
//   Undo1MKeysScript    the same keys and one Undo at the end, beside the
//                       keys alone (the whole script's time)
//   UndoAfter1e3/1e5/1e7 the time of one undo after that many keys, beside
//                       the live run of those keys (an undo resumes the
//                       checkpoint before it and replays the keys after it;
//                       checkpoints, checkpoint_MiB and checkpoint_us tell
//                       how many were taken, the most they held, and the
//                       time each took)
//   RedoAfter1e5/1e7    the time of the redo after that undo (back to where
//                       the undoing began), beside the same live run
//   ResumeAfter1e6      tegn --resume of a journal of 1,000,000 keys up to
//                       the first live key, beside the live run of the keys
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "bench/folder.h"
#include "editor/program.h"
#include "hosts/core/journal.h"
#include "hosts/core/keyscript.h"
#include "hosts/core/session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::Folder;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// "rediger Tegn", then keys of the glyph editing loop: cursor moves, toggles,
// rows and columns deleted and inserted, the next and the previous code.
const std::vector<hosts::ScriptItem>& EditingKeys(int n) {
  static std::map<int, std::vector<hosts::ScriptItem>> made;
  auto& items = made[n];
  if (!items.empty()) return items;
  static const char* const keys[] = {"Up", "Down", "Left", "Right", "Enter", "Space", "F2", "F3",
                                     "F4", "F5", "\"+\"", "\"-\"", "Home", "PgDn"};
  std::mt19937 random(7);
  std::string script = "\"rt\"\n";
  for (int i = 0; i < n; ++i) script += std::string(keys[random() % std::size(keys)]) + "\n";
  items = hosts::ParseKeyScript(script).items;
  return items;
}

hosts::HostIo Quiet() {
  return hosts::HostIo{[](std::string_view) {}, [](std::string_view e) {
                        if (e != "tegn: keys exhausted\n") std::fwrite(e.data(), 1, e.size(), stderr);
                      }};
}

struct Timing {
  double liveSeconds = 0;   // the keys, live
  double undoSeconds = 0;   // the undo asked for once they were used up
  double redoSeconds = 0;   // the redo asked for after it
  double wholeSeconds = 0;  // start to end
  std::size_t recordBytes = 0;
  bool undone = false, redone = false;
  // The checkpoints: how many were taken, the most they held, the time each took.
  double checkpoints = 0, checkpointMiB = 0, checkpointMicros = 0;
};

void CountCheckpoints(benchmark::State& state, const Timing& t) {
  state.counters["checkpoints"] = t.checkpoints;
  state.counters["checkpoint_MiB"] = t.checkpointMiB;
  state.counters["checkpoint_us"] = t.checkpointMicros;
}

// Gives the keys, then (when undo) asks for one undo once they are used up,
// (when redo) for a redo after it, and ends when the program waits again.
Timing RunKeys(const std::vector<hosts::ScriptItem>& items, bool record, bool undo, bool journal = false,
               const fs::path* dir = nullptr, bool redo = false) {
  Folder folder("rewind");
  hosts::Session s;
  s.options.dir = dir ? dir->string() : folder.path.string();
  s.options.journal = journal;
  s.script = items;
  s.record = record;
  s.io = Quiet();
  Timing t;
  Clock::time_point start = Clock::now(), asked{};
  int asking = 0;  // rewinds asked for
  hosts::Device d;
  d.keepsJournal = false;
  d.wait = [&](machine::Machine&) {
    if (asking == 0 && undo) {
      asking = 1;
      t.liveSeconds = Since(start);
      t.recordBytes = hosts::RecordBytes(s.rewind);
      asked = Clock::now();
      s.rewind.request = -1;
      return;
    }
    if (asking == 1 && redo && t.undone) {
      asking = 2;
      asked = Clock::now();
      s.rewind.request = +1;
      return;
    }
    if (!undo) t.liveSeconds = Since(start);
    t.recordBytes = std::max(t.recordBytes, hosts::RecordBytes(s.rewind));
    machine::Stop(124);
  };
  d.rewound = [&](machine::Machine&, const std::string&) {
    (asking == 1 ? t.undoSeconds : t.redoSeconds) = Since(asked);
    (asking == 1 ? t.undone : t.redone) = true;
  };
  machine::Machine m;
  hosts::RunSession(s, m, &editor::Program, &d);
  t.wholeSeconds = Since(start);
  const hosts::Checkpoints& c = s.rewind.checkpoints;
  t.checkpoints = static_cast<double>(c.taken);
  t.checkpointMiB = static_cast<double>(c.peakBytes) / (1024.0 * 1024.0);
  if (c.taken) t.checkpointMicros = std::chrono::duration<double, std::micro>(c.takeTime).count() / static_cast<double>(c.taken);
  return t;
}

void Record(benchmark::State& state, bool record) {
  const auto& items = EditingKeys(1000000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    Timing t = RunKeys(items, record, false);
    state.SetIterationTime(t.liveSeconds);
    bytes = t.recordBytes;
  }
  if (record) state.counters["record_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void Script(benchmark::State& state, bool undo) {
  const auto& items = EditingKeys(1000000);
  for (auto _ : state) {
    Timing t = RunKeys(items, true, undo);
    if (undo && !t.undone) state.SkipWithError("the undo did not complete");
    state.SetIterationTime(t.wholeSeconds);
    if (undo) CountCheckpoints(state, t);
  }
}

void Undo(benchmark::State& state, int keys) {
  const auto& items = EditingKeys(keys);
  for (auto _ : state) {
    Timing t = RunKeys(items, true, true);
    if (!t.undone) state.SkipWithError("the undo did not complete");
    state.SetIterationTime(t.undoSeconds);
    CountCheckpoints(state, t);
  }
}

// The redo of that undo: back to where the undoing began.
void Redo(benchmark::State& state, int keys) {
  const auto& items = EditingKeys(keys);
  for (auto _ : state) {
    Timing t = RunKeys(items, true, true, false, nullptr, true);
    if (!t.redone) state.SkipWithError("the redo did not complete");
    state.SetIterationTime(t.redoSeconds);
    CountCheckpoints(state, t);
  }
}

void Live(benchmark::State& state, int keys) {
  const auto& items = EditingKeys(keys);
  for (auto _ : state) state.SetIterationTime(RunKeys(items, true, false).liveSeconds);
}

void Journal(benchmark::State& state, bool journal) {
  const auto& items = EditingKeys(1000000);
  for (auto _ : state) state.SetIterationTime(RunKeys(items, true, false, journal).wholeSeconds);
}

// A journal of the keys (a headless run with --journal), then resumed: the
// time from the start of the resumed run to its first live wait.
void Resume(benchmark::State& state, int keys) {
  const auto& items = EditingKeys(keys);
  Folder folder("resume");
  RunKeys(items, true, false, true, &folder.path);
  const std::vector<hosts::JournalEntry> journals = hosts::ListJournals(folder.path);
  if (journals.empty()) {
    state.SkipWithError("no journal was made");
    return;
  }
  const std::string journal = journals[0].path.string(), kept = journal + ".kept";
  fs::copy_file(journal, kept);
  for (auto _ : state) {
    fs::copy_file(kept, journal, fs::copy_options::overwrite_existing);
    hosts::JournalRead read;
    std::string why;
    Clock::time_point start = Clock::now();
    if (!hosts::ReadJournal(journal, read, why)) state.SkipWithError(why.c_str());
    hosts::Session s;
    s.options.dir = folder.path.string();
    s.resume = &read;
    s.resumePath = journal;
    s.io = Quiet();
    double seconds = 0;
    hosts::Device d;
    d.wait = [&](machine::Machine&) {
      seconds = Since(start);
      machine::Stop(124);
    };
    machine::Machine m;
    hosts::RunSession(s, m, &editor::Program, &d);
    if (seconds == 0) state.SkipWithError("the resumed run did not go live");
    state.SetIterationTime(seconds);
  }
}

}  // namespace

BENCHMARK_CAPTURE(Record, Record1MKeys, true)->Name("Record1MKeys")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Record, Record1MKeys_ref, false)->Name("Record1MKeys_ref")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Journal, Journal1MKeys, true)->Name("Journal1MKeys")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Journal, Journal1MKeys_ref, false)->Name("Journal1MKeys_ref")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Script, Undo1MKeysScript, true)->Name("Undo1MKeysScript")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Script, Undo1MKeysScript_ref, false)->Name("Undo1MKeysScript_ref")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Undo, UndoAfter1e3, 1000)->Name("UndoAfter1e3")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Live, UndoAfter1e3_ref, 1000)->Name("UndoAfter1e3_ref")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Undo, UndoAfter1e5, 100000)->Name("UndoAfter1e5")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Live, UndoAfter1e5_ref, 100000)->Name("UndoAfter1e5_ref")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Redo, RedoAfter1e5, 100000)->Name("RedoAfter1e5")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Live, RedoAfter1e5_ref, 100000)->Name("RedoAfter1e5_ref")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Redo, RedoAfter1e7, 10000000)->Name("RedoAfter1e7")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Live, RedoAfter1e7_ref, 10000000)->Name("RedoAfter1e7_ref")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Undo, UndoAfter1e7, 10000000)->Name("UndoAfter1e7")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Live, UndoAfter1e7_ref, 10000000)->Name("UndoAfter1e7_ref")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resume, ResumeAfter1e6, 1000000)->Name("ResumeAfter1e6")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Live, ResumeAfter1e6_ref, 1000000)->Name("ResumeAfter1e6_ref")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
