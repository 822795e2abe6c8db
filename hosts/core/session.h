// Running a program on the machine for a host: keys from the script, one at a
// time, each when the program waits for a key; the program's console output
// copied to the host's standard output; the dumps and the report at the end.
// Without a device this is the headless host; the window and terminal hosts
// add a device that shows the screen and reads the user's keyboard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/core/journal.h"
#include "hosts/core/keyscript.h"
#include "hosts/core/options.h"
#include "hosts/core/rewind.h"
#include "machine/machine.h"

namespace hosts {

// Where the host's own messages and the program's output go.
struct HostIo {
  std::function<void(std::string_view)> out;  // standard output
  std::function<void(std::string_view)> err;  // standard error
};
HostIo StandardIo();

// An interactive host's screen and keyboard.
struct Device {
  // The program waits for a key: take what the user has typed so far
  // without waiting, and show the screen if it changed.
  std::function<void(machine::Machine&)> peek;
  // Nothing was typed yet: show the screen and wait until the user's input
  // has put an event into the keyboard (or stop the machine).
  std::function<void(machine::Machine&)> wait;
  // The run is over, however it ended: give the screen back before the
  // host writes its messages.
  std::function<void()> close;
  // The program's output is held until close (the device shows itself on
  // the host's standard output).
  bool holdOutput = false;
  // A rewind has replaced the machine's state (optional): show it whole
  // again, take the bell count as it now is, and tell the user the note.
  std::function<void(machine::Machine&, const std::string& note)> rewound;
  // The run keeps a journal on disk (off only to measure without it).
  bool keepsJournal = true;
  // A line for the user at the start (optional; else it goes to standard error).
  std::function<void(const std::string& line)> notice;
};

struct Session {
  Options options;
  std::vector<ScriptItem> script;
  std::size_t next = 0;     // the next item of the script
  // The items after those of `script`, read as they are used (not owned);
  // a fault in it ends the run where it is reached (status 64).
  ScriptReader* reader = nullptr;
  std::string readerName;       // the script as its messages name it
  bool readerRewinds = false;   // a file that holds Undo or Redo: the run is recorded
  bool readerStreamed = false;  // read once from a pipe or a device (see RunSession)
  HostIo io;
  std::string line;         // program output (UTF-8) of the line not yet ended
  std::string held;         // program output held for the end
  bool holdOutput = false;
  bool writeFailed = false; // a dump or the report could not be written
  // Undo and redo, for every run. A host asks for one by setting
  // rewind.request while the program waits.
  Timeline rewind;
  // Start files read from this folder when the program's has none (an
  // installed tegn's shipped fonts); empty: none.
  std::vector<std::string> sharedNames;
  std::filesystem::path sharedDir;
  bool record = true;         // the record for undo (off only to measure what it costs)
  EditWatch watch = nullptr;  // what makes a step an edit (RunSession: the editor's when none)
  // The run's journal on disk: kept by the interactive hosts, and headless
  // with --journal. A resumed run replays `resume` and goes on writing it.
  JournalRead* resume = nullptr;
  std::filesystem::path resumePath;
  std::string notice;       // said at the start (runs that can be resumed)
  // The files the host stands in for in the program's folder (FONT), or null.
  machine::HostFolder* hostFolder = nullptr;
};

machine::Config ConfigFrom(const Options& o);

// Runs the program on a machine reset for the session's options, with the
// device when there is one (nullptr: headless). Returns the host's exit
// status: the program's exit code, the status the host stopped the machine
// with (124: keys exhausted), 64 when the script read as it is used turned
// out bad, 65 when a resumed journal did not replay, or 74 when a dump or
// the report failed.
int RunSession(Session& s, machine::Machine& m, const std::function<void()>& program, Device* device);

// The machine's keyboard hook of a session (what RunSession installs as m.poll).
void Poll(Session& s, machine::Machine& m, Device* device);

}  // namespace hosts
