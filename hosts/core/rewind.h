// Rewind: undo and redo by edit, by replaying the machine.
//
// The machine is deterministic: its only inputs are the keys it is given,
// each time the program waits for one, and what its record files give it.
// So a session records both, and any earlier state of the run is the state
// after a fresh machine has run the program with the keys up to it, its
// files answered from the record (nothing is read from or written to the
// disk, nothing is shown, no output is copied, no bell sounds). Once the
// replay has given the program its last key, the run goes on live.
//
// An edit is a step that changed what the program keeps of the user's work
// (for the editor: the edited font in the machine's memory, the font's name,
// the sample text; see editwatch.h) or created a file. Each time the program
// waits, that state is compared with a copy of it taken at the wait before:
// a few kilobytes, compared and not hashed, so that recording costs a
// fraction of a microsecond a key. Undo goes back to just before the last
// edit (the moves after it go too); redo forward again to just before the
// next edit, and after the last one to where the undoing began. A rewind
// resumes the nearest checkpoint before its target (checkpoint.h) and
// replays the steps after it; without one, an undo starts a fresh machine
// and a redo carries the live machine forward. Files saved by the undone
// keys stay on the disk as they were saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/core/checkpoint.h"
#include "machine/machine.h"
#include "machine/record.h"

namespace hosts {

// The host's exit status with which a run is abandoned to be replayed.
constexpr int RewindStatus = -2;

// What the host gave the program each time it waited for a key: one step,
// most often one key (a host may give several that were typed together).
struct RecordedKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
  uint8_t flags = 0;  // see below
  uint8_t unused = 0;
};
constexpr uint8_t KeyCtrlBreak = 1;   // given with machine::PressCtrlBreak
constexpr uint8_t KeySameStep = 2;    // given in the same wait as the key before

// The parts of the program's state whose change makes a step an edit: up to
// MaxWatched spans of bytes, read each time the program waits.
struct WatchedSpan {
  const uint8_t* bytes = nullptr;
  std::size_t size = 0;
};
constexpr std::size_t MaxWatched = 6;
using EditWatch = std::size_t (*)(const machine::Machine& m, WatchedSpan* out);

struct Timeline;

// What a record on disk follows (all optional; see journal.h).
struct TimelineEvents {
  // The program waited for the first time: the watched state's hash is known.
  std::function<void(const Timeline&)> started;
  // A new step's keys were given; the steps from `step` on were cut first.
  std::function<void(const Timeline&, std::size_t step)> given;
  // The program waited after `step`: the step is complete.
  std::function<void(const Timeline&, std::size_t step)> done;
  // A rewind has brought the live run to another position.
  std::function<void(const Timeline&)> moved;
};

struct Timeline {
  bool on = false;
  machine::Config config;        // the machine the run was made on
  machine::FileJournal journal;  // every record-file call of the run
  std::vector<RecordedKey> keys;      // every key given, step after step
  std::size_t steps = 0;              // steps given
  // The steps of more than one key, in order: the step, and the keys beyond
  // one a step given up to and with it (most steps are one key: they cost
  // nothing here).
  std::vector<std::pair<uint32_t, uint32_t>> wideSteps;
  std::vector<uint32_t> edits;        // the complete steps that were edits, in order
  std::vector<uint32_t> editHashes;   // the watched state after each of those edits
  uint32_t startHash = 0;             // the watched state when the program first waited
  // Where the journal stood before step i, for the steps where it moved.
  std::vector<std::pair<uint32_t, uint32_t>> journalMoves;
  std::size_t completed = 0;          // steps after which the program has waited
  bool waited = false;                // the program has waited at least once
  uint32_t createsBefore = 0;         // files created before the step in progress

  EditWatch watch = nullptr;          // none: only created files make edits
  std::vector<uint8_t> shadow;        // the watched state at the last wait
  std::vector<std::size_t> shadowSizes;

  std::size_t position = 0;  // steps the live program has taken

  // Replay.
  bool replaying = false;
  std::size_t target = 0;    // the step to replay up to
  std::size_t replayed = 0;  // steps given so far in the replay
  std::size_t from = 0;      // where the rewind started (to go back to if the replay fails)
  bool recovering = false;   // replaying back to `from` after a failed replay
  bool resuming = false;     // the replay resumes a run from its journal
  bool failedResume = false; // ... and it did not come to the recorded state
  std::string why;           // what differed
  // Keys to give live before the host's own (the last step of a resumed run,
  // which its journal does not show complete).
  std::vector<RecordedKey> pendingLive;
  // A redo carries the live machine forward: its output hooks wait here.
  std::function<void(uint8_t)> heldTranscript;
  std::function<void(const std::filesystem::path&)> heldSaved;

  // Checkpoints of the run, when `checkpoints.program` names the program's
  // globals: a rewind resumes the nearest one before its target and replays
  // only the steps after it (else it replays from the start).
  Checkpoints checkpoints;

  uint32_t undoneSaves = 0;  // files created by keys that an undo stepped back over
  int request = 0;  // set by a host: -1 undo, +1 redo (0: none)
  std::string note; // what the last rewind did, for the host to show
  TimelineEvents* events = nullptr;
};

std::size_t Steps(const Timeline& t);
// The index in keys of step i's first key (keys.size() for i == Steps).
std::size_t StepStart(const Timeline& t, std::size_t step);
// The journal's size when the program waited before step i.
std::size_t JournalBefore(const Timeline& t, std::size_t step);
bool IsEdit(const Timeline& t, std::size_t step);
// The watched state's hash just before step i (after the last edit before it).
uint32_t HashBefore(const Timeline& t, std::size_t step);
// True when the run at its live position keeps no edit that a save has not
// written: the last edit before it (if any) was a save that succeeded.
bool EverythingSaved(const Timeline& t);

// Called each time the program waits for a key with the keyboard empty,
// before any key is given: completes the last step (an edit or not).
void OnWait(Timeline& t, const machine::Machine& m);
// The keys the host has just put into the keyboard for one step (the
// keyboard held none before); `breaks` of them came from Ctrl-Break.
void OnGiven(Timeline& t, const machine::Machine& m, uint32_t breaks);

// For a timeline rebuilt from a journal: a step appended at `step` (the
// steps from it on cut first), and the completion of a step with the
// journal's size before it and whether it was an edit (and the hash after).
void AppendStep(Timeline& t, std::size_t step, const RecordedKey* keys, std::size_t n);
void CompleteStep(Timeline& t, std::size_t step, std::size_t journalBefore, bool edit, uint32_t hash);
// The steps from p on are gone, with what the program read and wrote in them.
void CutSteps(Timeline& t, std::size_t p);

// Where an undo or a redo from the live position goes; the position itself
// when there is nothing to undo or redo.
std::size_t UndoTarget(const Timeline& t);
std::size_t RedoTarget(const Timeline& t);

// Makes a fresh machine ready to replay up to `target`: the journal answers,
// the run has not started. Call after machine::Reset.
void BeginReplay(Timeline& t, machine::Machine& m, std::size_t target);
// During a replay, when the program waits: gives the next step's keys and
// returns true, or, at the target, checks that the machine has come to the
// recorded state, goes live and returns false. `failed` is set (with the
// reason) when the state differs.
bool ReplayStep(Timeline& t, machine::Machine& m, bool& failed, std::string& why);

// A host's part in a run that can be rewound.
struct RewindHost {
  // The program waits live with the keyboard empty: give it the keys of one
  // step, or set the timeline's request, or neither (it is asked again).
  std::function<void(machine::Machine&)> give;
  // After a replay the run goes on live: the host's output hooks (console
  // copy, saved files) back on the machine.
  std::function<void(machine::Machine&)> live;
  // ... and the host shows the machine whole again with the note (optional).
  std::function<void(machine::Machine&, const std::string& note)> rewound;
  // A replay that did not come to the recorded state (optional).
  std::function<void(const std::string& message)> report;
};

// Runs the program on a machine reset for t.config (on a fiber, taking
// checkpoints, when t.checkpoints names the program's globals), rewinding it
// whenever a host asks: from a checkpoint, or (an undo without one) a fresh
// machine replays the run quietly up to the new position, or (a redo) the
// live machine is given the steps forward; then the run goes on live. A
// timeline that is `resuming` is first replayed up to `target` (a replay
// that ends the program stops before the step that ended it). Returns the
// last run's result (never RewindStatus).
machine::RunResult RunRewindable(Timeline& t, machine::Machine& m, const std::function<void()>& program,
                                 const RewindHost& host);

// Bytes held by the record, for the benchmarks.
std::size_t RecordBytes(const Timeline& t);

}  // namespace hosts
