#include "hosts/rewind.h"

#include <algorithm>

namespace hosts {
namespace {

uint32_t Signature(const machine::Machine& m) {
  uint64_t h = machine::ScreenSignature(m);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool Changed(const Timeline& t, std::size_t step) {
  return (t.keys[t.stepStart[step]].flags & StepChanged) != 0;
}

}  // namespace

std::size_t Steps(const Timeline& t) { return t.stepStart.size(); }

std::size_t JournalBefore(const Timeline& t, std::size_t step) {
  // The last move at or before the step.
  auto it = std::upper_bound(t.journalMoves.begin(), t.journalMoves.end(), step,
                             [](std::size_t s, const std::pair<uint32_t, uint32_t>& e) { return s < e.first; });
  if (it == t.journalMoves.begin()) return 0;
  return std::prev(it)->second;
}

void OnWait(Timeline& t, const machine::Machine& m) {
  if (!t.on || t.replaying) return;
  std::size_t steps = Steps(t);
  if (t.position != steps || t.signatures.size() == steps + 1) return;  // recorded already
  uint32_t sig = Signature(m);
  std::size_t journal = t.journal.entries.size();
  if (journal != JournalBefore(t, steps))
    t.journalMoves.emplace_back(static_cast<uint32_t>(steps), static_cast<uint32_t>(journal));
  if (steps > 0) {
    bool changed = sig != t.signatures[steps - 1] || t.journal.creates != t.createsBefore;
    if (changed) t.keys[t.stepStart[steps - 1]].flags |= StepChanged;
  }
  t.createsBefore = t.journal.creates;
  t.signatures.push_back(sig);
}

void OnGiven(Timeline& t, const machine::Machine& m, uint32_t breaks) {
  if (!t.on || t.replaying || m.keys.empty()) return;
  if (t.signatures.size() == Steps(t)) OnWait(t, m);  // a host that gave keys before it waited
  // A new key after an undo: the steps that could have been redone are gone,
  // with what the program read and wrote in them.
  std::size_t p = t.position;
  if (p < Steps(t)) {
    t.keys.resize(t.stepStart[p]);
    t.stepStart.resize(p);
    t.signatures.resize(p + 1);
    while (!t.journalMoves.empty() && t.journalMoves.back().first > p) t.journalMoves.pop_back();
  }
  std::size_t journal = JournalBefore(t, p);
  t.journal.entries.resize(journal);
  t.journal.cursor = journal;
  t.stepStart.push_back(static_cast<uint32_t>(t.keys.size()));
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
  ++t.position;
}

std::size_t UndoTarget(const Timeline& t) {
  for (std::size_t j = t.position; j-- > 0;)
    if (Changed(t, j)) return j;
  return t.position;
}

std::size_t RedoTarget(const Timeline& t) {
  std::size_t steps = Steps(t);
  // A step is complete (its change known) once the program has waited after it.
  std::size_t known = t.signatures.size() > 0 ? t.signatures.size() - 1 : 0;
  std::size_t j = t.position;
  while (j < steps && j < known && !Changed(t, j)) ++j;
  if (j >= steps) return steps;
  for (std::size_t k = j + 1; k < steps && k < known; ++k)
    if (Changed(t, k)) return k;
  return steps;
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
    std::size_t first = t.stepStart[t.replayed];
    std::size_t end = t.replayed + 1 < Steps(t) ? t.stepStart[t.replayed + 1] : t.keys.size();
    for (std::size_t i = first; i < end; ++i) {
      if (t.keys[i].flags & KeyCtrlBreak) machine::PressCtrlBreak(m);
      else machine::PushKey(m, t.keys[i].ch, t.keys[i].scan);
    }
    ++t.replayed;
    return true;
  }
  // At the target: the machine must show what it showed then, having made
  // the same file calls.
  t.replaying = false;
  if (t.journal.diverged) {
    failed = true;
    why = t.journal.why;
  } else if (t.journal.cursor != JournalBefore(t, t.target)) {
    failed = true;
    why = "the program made other record-file calls";
  } else if (t.target < t.signatures.size() && Signature(m) != t.signatures[t.target]) {
    failed = true;
    why = "the screen differs";
  }
  machine::BeginRecording(t.journal);
  return false;
}

namespace {

// The replay has come to its target: the run goes on live from here.
void GoLive(Timeline& t, machine::Machine& m, const RewindHost& host, bool failed, const std::string& why) {
  if (failed) {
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
  if (host.live) host.live(m);
  if (host.rewound) host.rewound(m, t.note);
}

// A host has asked for an undo or a redo: abandons the run to replay it up to
// the new position, or notes that there is nothing to undo or redo.
void Rewind(Timeline& t) {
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
  if (target < t.position)
    t.undoneSaves += machine::CreatesBetween(t.journal, JournalBefore(t, target), JournalBefore(t, t.position));
  t.from = t.position;
  t.target = target;
  machine::Stop(RewindStatus);
}

// The machine's keyboard hook: the replay's next step, or the host's keys
// recorded, or a rewind.
void Poll(Timeline& t, machine::Machine& m, const RewindHost& host) {
  if (t.replaying) {
    bool failed = false;
    std::string why;
    if (ReplayStep(t, m, failed, why)) return;
    GoLive(t, m, host, failed, why);
  }
  OnWait(t, m);
  uint32_t breaks = m.breaks;
  host.give(m);
  if (!m.keys.empty()) {
    OnGiven(t, m, m.breaks - breaks);
    return;  // a rewind asked for with these keys waits for the next wait
  }
  if (t.request != 0) Rewind(t);
}

}  // namespace

machine::RunResult RunRewindable(Timeline& t, machine::Machine& m, const std::function<void()>& program,
                                 const RewindHost& host) {
  machine::RunResult r;
  for (bool replay = false;; replay = true) {
    if (replay) {
      // Abandoned for a rewind: a fresh machine replays the run, quietly.
      machine::Reset(m, t.config);
      BeginReplay(t, m, t.target);
    } else if (t.on) {
      m.journal = &t.journal;
    }
    m.poll = [&t, &host](machine::Machine& mm) { Poll(t, mm, host); };
    r = machine::Run(m, program);
    if (r.ended || r.status != RewindStatus) break;
  }
  m.journal = nullptr;
  return r;
}

std::size_t RecordBytes(const Timeline& t) {
  return t.keys.capacity() * sizeof(RecordedKey) + t.stepStart.capacity() * sizeof(uint32_t) +
         t.signatures.capacity() * sizeof(uint32_t) +
         t.journalMoves.capacity() * sizeof(std::pair<uint32_t, uint32_t>) + t.journal.entries.capacity();
}

}  // namespace hosts
