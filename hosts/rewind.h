// Rewind: undo and redo of the keys of a run, by replaying the machine.
//
// The machine is deterministic: its only inputs are the keys it is given,
// each time the program waits for one, and what its record files give it.
// So a session records both, and the state before the last key is the state
// after a fresh machine has run the program with every key but the last,
// its files answered from the journal (nothing is read from or written to
// the disk, nothing is shown, no output is copied, no bell sounds). Once the
// replay has given the program its last key, the run goes on live.
//
// Undo steps back over the last key that changed the screen or a file, and
// over every key after it that changed nothing; redo steps forward again the
// same way, until a new key is given. Files saved by the undone keys stay on
// the disk as they were saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
constexpr uint8_t StepChanged = 4;    // on a step's first key: the step changed the screen or a file

struct Timeline {
  bool on = false;
  machine::Config config;        // the machine the run was made on
  machine::FileJournal journal;  // every record-file call of the run
  std::vector<RecordedKey> keys;      // every key given, step after step
  std::vector<uint32_t> stepStart;    // index in keys of each step's first key
  std::vector<uint32_t> signatures;   // the screen when the program waited before step i (i <= steps)
  // Where the journal stood before step i, for the steps where it moved.
  std::vector<std::pair<uint32_t, uint32_t>> journalMoves;
  uint32_t createsBefore = 0;         // files created before the last step recorded

  std::size_t position = 0;  // steps the live program has taken

  // Replay.
  bool replaying = false;
  std::size_t target = 0;    // the step to replay up to
  std::size_t replayed = 0;  // steps given so far in the replay
  std::size_t from = 0;      // where the rewind started (to go back to if the replay fails)
  bool recovering = false;   // replaying back to `from` after a failed replay

  uint32_t undoneSaves = 0;  // files created by keys that an undo stepped back over
  int request = 0;  // set by a host: -1 undo, +1 redo (0: none)
  std::string note; // what the last rewind did, for the host to show
};

std::size_t Steps(const Timeline& t);
// The journal's size when the program waited before step i.
std::size_t JournalBefore(const Timeline& t, std::size_t step);

// Called each time the program waits for a key with the keyboard empty,
// before any key is given: records the screen (and completes the last step).
void OnWait(Timeline& t, const machine::Machine& m);
// The keys the host has just put into the keyboard for one step (the
// keyboard held none before); `breaks` of them came from Ctrl-Break.
void OnGiven(Timeline& t, const machine::Machine& m, uint32_t breaks);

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

// Runs the program on a machine reset for t.config, rewinding it whenever a
// host asks: the run is abandoned and a fresh machine replays it quietly up
// to the new position, where the run goes on live. Returns the last run's
// result (never RewindStatus).
machine::RunResult RunRewindable(Timeline& t, machine::Machine& m, const std::function<void()>& program,
                                 const RewindHost& host);

// Bytes held by the record, for the benchmarks.
std::size_t RecordBytes(const Timeline& t);

}  // namespace hosts
