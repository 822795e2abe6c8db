// The record of a run, for replaying it: what the record files gave the
// program, call by call, and a signature of what the machine shows.
//
// While a journal records, every record-file call goes to the disk and its
// result is appended (with the bytes of each record read). While it replays,
// every call takes its answer from the journal instead: nothing is read from
// or written to the disk, and a call that is not the one recorded marks the
// replay as diverged. The machine is deterministic, so a replay of the same
// keys makes the same calls in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace machine {

struct Machine;

enum class JournalMode : uint8_t { Record, Replay };

struct FileJournal {
  JournalMode mode = JournalMode::Record;
  std::vector<uint8_t> entries;  // one after another, see record.cpp
  std::size_t cursor = 0;        // replay: the next entry
  std::size_t end = 0;           // replay: entries past this are not answered
  bool diverged = false;         // replay: a call differed from the recorded one
  std::string why;               // what differed first
  uint32_t creates = 0;          // files created for writing while recording
  // Called while recording before a file is created on the disk, so that a
  // journal kept of the run can hold the keys that led to it first.
  std::function<void()> beforeCreate;
};

// Starts replaying the first `end` bytes of the journal's entries.
void BeginReplay(FileJournal& j, std::size_t end);
// Goes back to recording. The entries after the replay's position stay (for
// a later replay further on) until the recorder cuts them.
void BeginRecording(FileJournal& j);
// Starts replaying the entries from `cursor` to the end: the machine goes on
// from where it stands, each call answered as it was recorded.
void BeginReplayAt(FileJournal& j, std::size_t cursor);

// The files created for writing by the entries between two journal sizes.
uint32_t CreatesBetween(const FileJournal& j, std::size_t from, std::size_t to);
// True when the entries between two journal sizes created a file and every
// one of their calls succeeded (a save that wrote its file whole).
bool SavedBetween(const FileJournal& j, std::size_t from, std::size_t to);
// True when the entries from `from` up to `to` are whole entries, the last
// ending exactly at `to` (a journal read back from disk is checked so).
bool WholeEntries(const std::vector<uint8_t>& entries, std::size_t from, std::size_t to);

// A digest of everything the machine shows: the frame buffer, the text
// memory, which of them is shown, the cursor, the colour table. Equal
// screens give equal signatures.
uint64_t ScreenSignature(const Machine& m);

}  // namespace machine
