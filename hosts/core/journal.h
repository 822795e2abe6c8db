// The journal of a run on disk: every key the program was given and what its
// record files gave it, so that a run that ended with edits not saved (by
// Afslut, Ctrl-Break, a run-time error, a kill, a power cut) can be resumed.
//
// A journal is a file of records in the folder .tegn-journal/ of the run's
// folder, each record its size, its kind, its bytes and a CRC-32 of kind and
// bytes, so that a record torn by a power cut (and all after it) is dropped
// when the journal is read. The records follow the run's timeline: a step's
// keys when they are given, the step done (whether it was an edit and what
// its file calls returned) when the program waits again, if it was an edit
// or made a file call (the next record says that the program waited after
// any other), the position after an undo or a redo, and how the run ended.
// The records gather in memory; a writer thread writes them and makes them
// durable at most every 0.2 s, so that a burst of keys costs one write and
// one sync. A host without threads (the web page) has each record written at
// once and makes the file durable itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/core/rewind.h"

namespace hosts {

// What a journal must match to be replayed: the program's replay version
// (raised whenever the program would answer the same keys differently) and
// the machine's configuration.
struct JournalHeader {
  std::string program;
  bool largeScreen = true;
  bool vpc = false;
  uint32_t heap = 0;
  int64_t started = 0;  // seconds since 1970
};
extern const char* const ReplayVersion;
// The header of a journal made now of a run on a machine of this configuration.
JournalHeader HeaderFor(const machine::Config& config);

// The folder of a run's journals.
std::filesystem::path JournalFolder(const std::filesystem::path& dir);

struct JournalWriter {
  bool background = true;  // a writer thread syncs; else every record is written at once, never synced
  std::string tag;         // what follows the time in the journal's name (the process id when empty)
  bool prunes = true;      // the run's end removes all but the newest journals no run writes
  int fd = -1;
  std::filesystem::path path;
  std::mutex lock;
  std::condition_variable wake;
  std::vector<uint8_t> pending;  // records not yet written
  bool unsynced = false;         // written since the last sync
  bool stop = false;
  bool idle = false;             // the syncer waits for records
  bool failed = false;
  std::string error;             // why writing failed (said once)
  std::thread syncer;
  TimelineEvents events;         // what the timeline tells the writer
  std::vector<uint8_t> scratch;  // a record's bytes as they are made
  JournalWriter() = default;
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;
  ~JournalWriter();  // a journal not ended is closed as it stands
};

// Starts a new journal for the run (its events hooked to the timeline); false
// with the reason when the file cannot be made.
bool StartJournal(JournalWriter& w, const std::filesystem::path& dir, const JournalHeader& h, Timeline& t,
                  std::string& why);
// Goes on writing a journal that was resumed: its torn tail (past `valid`
// bytes) cut off first.
bool ContinueJournal(JournalWriter& w, const std::filesystem::path& path, uint64_t valid, Timeline& t,
                     std::string& why);
// The run is over: how it ended is written and made durable, the journal
// removed when everything was saved, and the folder's journals pruned (when
// the writer prunes). Returns the error, if any.
std::string EndJournal(JournalWriter& w, Timeline& t, bool ended, int status);
// Closes the journal without a word more (a resume that did not replay).
void AbandonJournal(JournalWriter& w);

// A journal read back.
struct JournalRead {
  JournalHeader header;
  Timeline timeline;        // keys, steps, edits and file calls, at the run's last position
  uint64_t valid = 0;       // bytes of whole records
  bool torn = false;        // bytes after them were dropped
  bool ended = false;       // the program itself ended the run (by its last step)
  bool endRecorded = false; // the run's end was written
  bool saved = false;       // ... with everything saved
  std::vector<RecordedKey> lastKeys;  // a step given but not done when the run was cut off
};
// Reads a journal; false with a one-line reason when it is no journal or is
// damaged before its first torn record.
bool ReadJournal(const std::filesystem::path& path, JournalRead& r, std::string& why);

struct JournalEntry {
  std::filesystem::path path;
  int64_t started = 0;
  bool live = false;  // a run is writing it now
};
// Why a journal read back cannot be replayed on the machine `here` describes:
// another version of tegn, or another machine (then `advice` follows the
// options it was made with); empty when it can.
std::string ReplayRefusal(const JournalRead& r, const std::filesystem::path& path, const JournalHeader& here,
                          const std::string& advice);
// A run read back in one line: when it started, its keys and edits, how it ended.
std::string DescribeRun(const JournalRead& r);

// The folder's journals, the newest first.
std::vector<JournalEntry> ListJournals(const std::filesystem::path& dir);
// Removes all but the newest `keep` journals that no run is writing.
void PruneJournals(const std::filesystem::path& dir, std::size_t keep);
constexpr std::size_t KeptJournals = 5;

}  // namespace hosts
