#include "hosts/core/rewind.h"

#include <algorithm>
#include <cstring>

namespace hosts {
namespace {

// A hash of the watched state, eight bytes at a time (taken at each edit).
uint32_t ShadowHash(const Timeline& t) {
  constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
  const uint8_t* p = t.shadow.data();
  const std::size_t n = t.shadow.size();
  uint64_t h = 0x84222325CBF29CE4ull ^ n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * K;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  h = (h ^ (h >> 32)) * K;
  return static_cast<uint32_t>(h >> 32);
}

// Compares the watched state with the copy of it and takes it anew when it
// differs; true when it did.
bool Observe(Timeline& t, const machine::Machine& m) {
  if (!t.watch) return false;
  WatchedSpan spans[MaxWatched];
  const std::size_t n = std::min(t.watch(m, spans), MaxWatched);
  bool same = n == t.shadowSizes.size();
  std::size_t at = 0;
  for (std::size_t i = 0; same && i < n; ++i) {
    same = spans[i].size == t.shadowSizes[i] &&
           (spans[i].size == 0 || std::memcmp(spans[i].bytes, t.shadow.data() + at, spans[i].size) == 0);
    at += spans[i].size;
  }
  if (same) return false;
  t.shadow.clear();
  t.shadowSizes.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    t.shadowSizes[i] = spans[i].size;
    if (spans[i].size) t.shadow.insert(t.shadow.end(), spans[i].bytes, spans[i].bytes + spans[i].size);
  }
  return true;
}

void Cut(Timeline& t, std::size_t p) {
  if (p >= Steps(t)) return;
  DropCheckpointsAfter(t.checkpoints, p);
  t.keys.resize(StepStart(t, p));
  t.steps = p;
  while (!t.wideSteps.empty() && t.wideSteps.back().first >= p) t.wideSteps.pop_back();
  t.completed = std::min(t.completed, p);
  while (!t.edits.empty() && t.edits.back() >= p) {
    t.edits.pop_back();
    t.editHashes.pop_back();
  }
  while (!t.journalMoves.empty() && t.journalMoves.back().first > p) t.journalMoves.pop_back();
  std::size_t journal = JournalBefore(t, p);
  t.journal.entries.resize(journal);
  t.journal.cursor = journal;
}

void NoteJournal(Timeline& t, std::size_t step, std::size_t size) {
  if (size != JournalBefore(t, step)) {
    while (!t.journalMoves.empty() && t.journalMoves.back().first >= step) t.journalMoves.pop_back();
    if (size != JournalBefore(t, step))
      t.journalMoves.emplace_back(static_cast<uint32_t>(step), static_cast<uint32_t>(size));
  }
}

// A step of n keys given after the others.
void AddStep(Timeline& t, std::size_t n) {
  if (n > 1) {
    const uint32_t before = t.wideSteps.empty() ? 0 : t.wideSteps.back().second;
    t.wideSteps.emplace_back(static_cast<uint32_t>(t.steps), before + static_cast<uint32_t>(n - 1));
  }
  ++t.steps;
}

}  // namespace

std::size_t Steps(const Timeline& t) { return t.steps; }

std::size_t StepStart(const Timeline& t, std::size_t step) {
  // The keys beyond one of the wide steps before it.
  auto it = std::lower_bound(t.wideSteps.begin(), t.wideSteps.end(), step,
                             [](const std::pair<uint32_t, uint32_t>& e, std::size_t s) { return e.first < s; });
  return step + (it == t.wideSteps.begin() ? 0 : std::prev(it)->second);
}

std::size_t JournalBefore(const Timeline& t, std::size_t step) {
  // The last move at or before the step.
  auto it = std::upper_bound(t.journalMoves.begin(), t.journalMoves.end(), step,
                             [](std::size_t s, const std::pair<uint32_t, uint32_t>& e) { return s < e.first; });
  if (it == t.journalMoves.begin()) return 0;
  return std::prev(it)->second;
}

bool IsEdit(const Timeline& t, std::size_t step) {
  return std::binary_search(t.edits.begin(), t.edits.end(), static_cast<uint32_t>(step));
}

uint32_t HashBefore(const Timeline& t, std::size_t step) {
  auto it = std::lower_bound(t.edits.begin(), t.edits.end(), static_cast<uint32_t>(step));
  if (it == t.edits.begin()) return t.startHash;
  return t.editHashes[static_cast<std::size_t>(std::prev(it) - t.edits.begin())];
}

bool EverythingSaved(const Timeline& t) {
  auto it = std::lower_bound(t.edits.begin(), t.edits.end(), static_cast<uint32_t>(t.position));
  if (it == t.edits.begin()) return true;
  std::size_t last = *std::prev(it);
  return machine::SavedBetween(t.journal, JournalBefore(t, last), JournalBefore(t, last + 1));
}

void CutSteps(Timeline& t, std::size_t p) {
  Cut(t, p);
  t.position = std::min(t.position, Steps(t));
}

void AppendStep(Timeline& t, std::size_t step, const RecordedKey* keys, std::size_t n) {
  if (step > Steps(t) || n == 0) return;
  Cut(t, step);
  t.keys.insert(t.keys.end(), keys, keys + n);
  AddStep(t, n);
  t.position = Steps(t);
}

void CompleteStep(Timeline& t, std::size_t step, std::size_t journalBefore, bool edit, uint32_t hash) {
  if (step >= Steps(t) || step < t.completed) return;
  NoteJournal(t, step, journalBefore);
  NoteJournal(t, step + 1, t.journal.entries.size());
  if (edit) {
    t.edits.push_back(static_cast<uint32_t>(step));
    t.editHashes.push_back(hash);
  }
  t.completed = step + 1;
}

void OnWait(Timeline& t, const machine::Machine& m) {
  if (!t.on || t.replaying) return;
  const std::size_t steps = Steps(t);
  if (t.position != steps || (t.waited && t.completed == steps)) return;  // recorded already
  NoteJournal(t, steps, t.journal.entries.size());
  const bool changed = Observe(t, m);
  if (!t.waited) {
    t.waited = true;
    t.startHash = ShadowHash(t);
    if (t.events && t.events->started) t.events->started(t);
  } else if (steps > 0) {
    if (changed || t.journal.creates != t.createsBefore) {
      t.edits.push_back(static_cast<uint32_t>(steps - 1));
      t.editHashes.push_back(ShadowHash(t));
    }
    t.completed = steps;
    if (t.events && t.events->done) t.events->done(t, steps - 1);
  }
  t.createsBefore = t.journal.creates;
}

void OnGiven(Timeline& t, const machine::Machine& m, uint32_t breaks) {
  if (!t.on || t.replaying || m.keys.empty()) return;
  if (t.position == Steps(t) && (!t.waited || t.completed != Steps(t))) OnWait(t, m);  // keys before a wait
  // A new key after an undo: the steps that could have been redone are gone.
  const std::size_t p = t.position;
  Cut(t, p);
  t.createsBefore = t.journal.creates;
  // Ctrl-Break puts (0, 0) into the keyboard after its handler has run: the
  // last `breaks` such events of the step are breaks. Within one wait the
  // order of the handler and the queued keys makes no difference.
  auto isZero = [](const machine::KeyEvent& e) { return e.ch == 0 && e.scan == 0; };
  const auto zeros = static_cast<std::size_t>(std::count_if(m.keys.begin(), m.keys.end(), isZero));
  std::size_t plainZeros = zeros > breaks ? zeros - breaks : 0;  // the (0, 0) keys before the breaks
  for (std::size_t i = 0; i < m.keys.size(); ++i) {
    RecordedKey k{m.keys[i].ch, m.keys[i].scan, 0, 0};
    if (i > 0) k.flags |= KeySameStep;
    if (isZero(m.keys[i])) {
      if (plainZeros > 0) --plainZeros;
      else k.flags |= KeyCtrlBreak;
    }
    t.keys.push_back(k);
  }
  AddStep(t, m.keys.size());
  ++t.position;
  if (t.events && t.events->given) t.events->given(t, p);
}

std::size_t UndoTarget(const Timeline& t) {
  auto it = std::lower_bound(t.edits.begin(), t.edits.end(), static_cast<uint32_t>(t.position));
  return it == t.edits.begin() ? t.position : *std::prev(it);
}

std::size_t RedoTarget(const Timeline& t) {
  const std::size_t steps = Steps(t);
  if (t.position >= steps) return t.position;
  // Past the next edit (the one an undo stopped before), to just before the one after it.
  auto next = std::lower_bound(t.edits.begin(), t.edits.end(), static_cast<uint32_t>(t.position));
  if (next == t.edits.end()) return steps;
  auto after = std::next(next);
  return after == t.edits.end() ? steps : *after;
}

void BeginReplay(Timeline& t, machine::Machine& m, std::size_t target) {
  t.replaying = true;
  t.target = target;
  t.replayed = 0;
  machine::BeginReplay(t.journal, t.journal.entries.size());
  m.journal = &t.journal;
}

bool ReplayStep(Timeline& t, machine::Machine& m, bool& failed, std::string& why) {
  failed = false;
  if (t.replayed < t.target) {
    const std::size_t first = StepStart(t, t.replayed), end = StepStart(t, t.replayed + 1);
    for (std::size_t i = first; i < end; ++i) {
      if (t.keys[i].flags & KeyCtrlBreak) machine::PressCtrlBreak(m);
      else machine::PushKey(m, t.keys[i].ch, t.keys[i].scan);
    }
    ++t.replayed;
    return true;
  }
  // At the target: the program must have made the same file calls and hold
  // the same work as it did then.
  t.replaying = false;
  Observe(t, m);
  if (t.journal.diverged) {
    failed = true;
    why = t.journal.why;
  } else if (t.journal.cursor != JournalBefore(t, t.target)) {
    failed = true;
    why = "the program made other record-file calls";
  } else if (t.watch && ShadowHash(t) != HashBefore(t, t.target)) {
    failed = true;
    why = "the program's work differs";
  }
  machine::BeginRecording(t.journal);
  return false;
}

namespace {

// The replay has come to its target: the run goes on live from here.
void GoLive(Timeline& t, machine::Machine& m, const RewindHost& host, bool failed, const std::string& why) {
  if (t.heldTranscript) m.onTranscript = std::move(t.heldTranscript);
  if (t.heldSaved) m.onSaved = std::move(t.heldSaved);
  t.heldTranscript = nullptr;
  t.heldSaved = nullptr;
  if (failed && t.resuming) {
    t.failedResume = true;
    t.why = why;
    machine::Stop(RewindStatus);
  }
  if (failed) {
    DropCheckpoints(t.checkpoints);  // the run did not replay the same: none of them is sure
    if (host.report)
      host.report("the replay did not come to the same state (" + why + "); " +
                  (t.recovering ? "going on from where it is" : "going on without the rewind"));
    if (!t.recovering) {
      // Back to where the rewind started, by the same replay.
      t.recovering = true;
      t.note = "rewind failed";
      t.target = t.from;
      machine::Stop(RewindStatus);
    }
  }
  t.recovering = false;
  t.position = t.target;
  t.completed = std::max(t.completed, std::min(t.position, Steps(t)));
  t.createsBefore = t.journal.creates;
  if (!t.waited) {
    t.waited = true;
    t.startHash = t.watch ? ShadowHash(t) : 0;
  }
  const bool resumed = t.resuming;
  t.resuming = false;
  if (!resumed && t.events && t.events->moved) t.events->moved(t);
  if (host.live) host.live(m);
  if (host.rewound && !resumed) host.rewound(m, t.note);
}

// A host has asked for an undo or a redo: abandons the run to replay it up
// to an earlier position, or carries it forward to a later one, or notes
// that there is nothing to undo or redo.
void Rewind(Timeline& t, machine::Machine& m) {
  int request = t.request;
  t.request = 0;
  if (!t.on) return;
  std::size_t target = request < 0 ? UndoTarget(t) : RedoTarget(t);
  if (target == t.position) {
    t.note = request < 0 ? "nothing to undo" : "nothing to redo";
    return;
  }
  std::size_t n = target < t.position ? t.position - target : target - t.position;
  t.note = std::to_string(n) + (n == 1 ? " key " : " keys ") + (request < 0 ? "undone" : "redone");
  t.from = t.position;
  t.target = target;
  if (target < t.position)
    t.undoneSaves += machine::CreatesBetween(t.journal, JournalBefore(t, target), JournalBefore(t, t.position));
  // From the nearest checkpoint before the target, when there is one the
  // live machine has not passed; else back from the start, or forward on
  // the live machine.
  Checkpoint* k = CanRestore(t.checkpoints, m) ? CheckpointAtOrBefore(t.checkpoints, target) : nullptr;
  if (k && target > t.position && k->position <= t.position) k = nullptr;
  if (!k && target < t.position) machine::Stop(RewindStatus);
  const std::size_t from = k ? k->position : t.position;
  t.replaying = true;
  t.replayed = from;
  machine::BeginReplayAt(t.journal, JournalBefore(t, from));
  t.heldTranscript = std::move(m.onTranscript);
  t.heldSaved = std::move(m.onSaved);
  m.onTranscript = nullptr;
  m.onSaved = nullptr;
  if (k) RestoreCheckpoint(t.checkpoints, m, *k);
}

// The machine's keyboard hook: the replay's next step, or the host's keys
// recorded, or a rewind.
void Give(Timeline& t, machine::Machine& m, const RewindHost& host) {
  if (t.replaying) {
    bool failed = false;
    std::string why;
    if (ReplayStep(t, m, failed, why)) return;
    GoLive(t, m, host, failed, why);
  }
  OnWait(t, m);
  uint32_t breaks = m.breaks;
  if (!t.pendingLive.empty()) {
    for (const RecordedKey& k : t.pendingLive) {
      if (k.flags & KeyCtrlBreak) machine::PressCtrlBreak(m);
      else machine::PushKey(m, k.ch, k.scan);
    }
    t.pendingLive.clear();
  } else {
    host.give(m);
  }
  if (!m.keys.empty()) {
    OnGiven(t, m, m.breaks - breaks);
    return;  // a rewind asked for with these keys waits for the next wait
  }
  if (t.request != 0) Rewind(t, m);
}

// Each wait may be a checkpoint (and a checkpoint resumed goes on from here).
void Poll(Timeline& t, machine::Machine& m, const RewindHost& host) {
  AtWait(t.checkpoints, m, t.replaying ? t.replayed : t.position);
  Give(t, m, host);
  LeaveWait(t.checkpoints);
}

// The run, and again after each abandoned one, replayed from the start.
machine::RunResult RunReplaying(Timeline& t, machine::Machine& m, const std::function<void()>& program,
                                const RewindHost& host) {
  machine::RunResult r;
  for (bool replay = t.resuming;; replay = true) {
    if (replay) {
      // Abandoned for a rewind (or resumed): a fresh machine replays the run, quietly.
      machine::Reset(m, t.config);
      BeginReplay(t, m, t.target);
    } else if (t.on) {
      m.journal = &t.journal;
    }
    m.poll = [&t, &host](machine::Machine& mm) { Poll(t, mm, host); };
    r = machine::Run(m, program);
    if (t.failedResume) break;
    if (r.ended && t.replaying && t.replayed > 0) {
      // The replay's last step ended the program: go live before it.
      t.target = t.replayed - 1;
      Cut(t, t.target);
      continue;
    }
    if (r.ended || r.status != RewindStatus) break;
  }
  m.journal = nullptr;
  return r;
}

}  // namespace

machine::RunResult RunRewindable(Timeline& t, machine::Machine& m, const std::function<void()>& program,
                                 const RewindHost& host) {
  machine::RunResult r;
  Checkpoints& c = t.checkpoints;
  DropCheckpoints(c);
  c.on = t.on && c.program && c.policy.enabled && StackCopiesWork();
  const std::function<void()> run = [&t, &m, &program, &host, &r] { r = RunReplaying(t, m, program, host); };
  if (!(c.on && RunWithCheckpoints(c, run))) {
    c.on = false;
    run();
  }
  DropCheckpoints(c);
  c.on = false;
  return r;
}

std::size_t RecordBytes(const Timeline& t) {
  return t.keys.capacity() * sizeof(RecordedKey) + t.wideSteps.capacity() * sizeof(std::pair<uint32_t, uint32_t>) +
         (t.edits.capacity() + t.editHashes.capacity()) * sizeof(uint32_t) + t.shadow.capacity() +
         t.journalMoves.capacity() * sizeof(std::pair<uint32_t, uint32_t>) + t.journal.entries.capacity();
}

}  // namespace hosts
