#include "hosts/core/session.h"

#include <cstdio>
#include <filesystem>

#include "hosts/core/dumps.h"
#include "hosts/core/editorglobals.h"
#include "hosts/core/editwatch.h"
#include "hosts/core/report.h"
#include "machine/codepage.h"

namespace hosts {
namespace {

void Emit(Session& s, uint8_t c) {
  // The console ends its lines with CR LF; the host's output uses LF alone.
  if (c == '\r') return;
  machine::AppendUtf8(s.line, machine::Cp865ToUnicode(c, false));
  if (c != '\n') return;
  if (s.holdOutput) s.held += s.line;
  else if (s.io.out) s.io.out(s.line);
  s.line.clear();
}

void FlushOutput(Session& s) {
  s.held += s.line;
  s.line.clear();
  if (!s.held.empty() && s.io.out) s.io.out(s.held);
  s.held.clear();
}

void Check(Session& s, const std::string& error) {
  if (error.empty()) return;
  s.writeFailed = true;
  if (s.io.err) s.io.err("tegn: " + error + "\n");
}

// Hands the program the script's next key event, carrying out the
// directives before it, or takes an undo or a redo from it.
enum class Fed { Key, Rewind, End, Fault };
bool NextScriptItem(Session& s, ScriptItem& item) {
  if (s.next < s.script.size()) {
    item = s.script[s.next++];
    return true;
  }
  return s.reader && NextItem(*s.reader, item);
}

Fed FeedScript(Session& s, machine::Machine& m) {
  ScriptItem item;
  while (NextScriptItem(s, item)) {
    switch (item.kind) {
      case ScriptItemKind::DumpText:
        Check(s, WriteTextDump(m, item.file));
        break;
      case ScriptItemKind::DumpGraphics:
        Check(s, WriteGraphicsDump(m, item.file));
        break;
      case ScriptItemKind::Key:
        machine::PushKey(m, item.ch, item.scan);
        return Fed::Key;
      case ScriptItemKind::CtrlBreak:
        machine::PressCtrlBreak(m);
        return Fed::Key;
      case ScriptItemKind::Undo:
      case ScriptItemKind::Redo:
        if (!s.rewind.on && s.reader) {
          // Only a script read from a file may rewind its run: one read as
          // the run goes is not recorded.
          s.reader->errorLine = item.line;
          s.reader->error = std::string(item.kind == ScriptItemKind::Undo ? "Undo" : "Redo") +
                            " needs a key script that is a file (one read from a pipe or a device is not recorded)";
          return Fed::Fault;
        }
        s.rewind.request = item.kind == ScriptItemKind::Undo ? -1 : 1;
        return Fed::Rewind;
    }
  }
  return s.reader && s.reader->errorLine != 0 ? Fed::Fault : Fed::End;
}

}  // namespace

HostIo StandardIo() {
  return HostIo{
      [](std::string_view t) {
        std::fwrite(t.data(), 1, t.size(), stdout);
        std::fflush(stdout);
      },
      [](std::string_view t) {
        std::fwrite(t.data(), 1, t.size(), stderr);
        std::fflush(stderr);
      }};
}

machine::Config ConfigFrom(const Options& o) {
  machine::Config c;
  c.largeScreen = o.largeScreen;
  c.vpcQueue = o.vpc;
  c.heapSize = o.heap;
  std::error_code ec;
  auto dir = std::filesystem::absolute(o.dir, ec);
  c.dir = ec ? std::filesystem::path(o.dir) : dir;
  return c;
}

// The program waits for a key and the keyboard is empty, so it has finished
// with every earlier key: what the user typed, else the script's next key.
void Poll(Session& s, machine::Machine& m, Device* device) {
  if (device && device->peek) device->peek(m);  // what the user typed already
  if (!m.keys.empty() || s.rewind.request != 0) return;
  const Fed fed = FeedScript(s, m);
  if (fed == Fed::Fault) machine::Stop(ExitUsage);
  if (fed != Fed::End) return;
  if (!device) machine::Stop(ExitKeysExhausted);
  device->wait(m);
}

namespace {

// The machine reset for the run, and the session's state for it: the record
// (or the resumed one) and what the record watches.
machine::Config StartRun(Session& s, machine::Machine& m, Device* device) {
  machine::Config config = ConfigFrom(s.options);
  config.sharedNames = s.sharedNames;
  config.sharedDir = s.sharedDir;
  config.hostFolder = s.hostFolder;
  machine::Reset(m, config);
  s.next = 0;
  s.writeFailed = false;
  s.holdOutput = device && device->holdOutput;
  s.rewind = Timeline{};
  if (s.resume) {
    s.rewind = std::move(s.resume->timeline);
    s.rewind.resuming = true;
    s.rewind.target = s.rewind.position;
    s.rewind.pendingLive = s.resume->lastKeys;
  }
  // Every run is recorded (a key costs a fraction of a microsecond), so that
  // an Undo anywhere in a script read as it goes can be carried out; but a
  // headless run of a script from a pipe or a device keeps no record unless
  // it keeps a journal: such a script may never end, and the record would
  // grow with it (Undo and Redo in it are faults).
  const bool endless = s.reader && s.readerStreamed && !device && !s.options.journal && !s.resume;
  s.rewind.on = s.record && !endless;
  s.rewind.config = config;
  s.rewind.watch = s.watch ? s.watch : &EditorWatch;
  s.rewind.checkpoints.program = s.watch ? nullptr : &EditorGlobals;
  s.rewind.checkpoints.policy = CheckpointPolicyFromEnvironment();
  return config;
}

// What the rewind asks of the host: keys, the live run's output, its notes.
RewindHost HostOf(Session& s, Device* device) {
  RewindHost host;
  host.give = [&s, device](machine::Machine& mm) { Poll(s, mm, device); };
  host.live = [&s](machine::Machine& mm) { mm.onTranscript = [&s](uint8_t c) { Emit(s, c); }; };
  host.rewound = [device](machine::Machine& mm, const std::string& note) {
    if (device && device->rewound) device->rewound(mm, note);
  };
  host.report = [&s](const std::string& message) {
    if (s.io.err) s.io.err("tegn: " + message + "\n");
  };
  return host;
}

// The journal on disk, for a resumed run, an interactive one, or --journal.
void OpenJournal(Session& s, const machine::Config& config, Device* device, JournalWriter& journal) {
  if (!s.resume && !(device && device->keepsJournal) && !s.options.journal) return;
  std::string why;
  bool ok = false;
  if (s.resume) {
    ok = ContinueJournal(journal, s.resumePath, s.resume->valid, s.rewind, why);
  } else {
    ok = StartJournal(journal, config.dir, HeaderFor(config), s.rewind, why);
  }
  if (!ok && s.io.err) s.io.err("tegn: " + why + " (the run goes on without one)\n");
}

// The keys of the script not read by the end: from a file to its end, from a
// pipe or a device as far as it has come; a fault in them is told.
std::size_t ReaderLeft(Session& s) {
  if (!s.reader) return 0;
  const std::size_t left = s.readerStreamed ? CountKeyEventsWaiting(*s.reader) : CountKeyEventsLeft(*s.reader);
  if (s.reader->errorLine != 0 && s.io.err)
    s.io.err("tegn: " + s.readerName + ":" + std::to_string(s.reader->errorLine) + ": " + s.reader->error + "\n");
  return left;
}

// The dumps and the report that the options ask for.
void WriteOutputs(Session& s, const machine::Machine& m, const machine::RunResult& r, std::size_t readerLeft) {
  if (s.options.dumpText) Check(s, WriteTextDump(m, *s.options.dumpText));
  if (s.options.dumpGraphics) Check(s, WriteGraphicsDump(m, *s.options.dumpGraphics));
  if (s.options.report) {
    RunSummary sum;
    sum.ended = r.ended;
    sum.exitCode = r.status;
    sum.keysRead = m.keysRead;
    sum.keysLeft = CountKeyEvents(s.script, s.next) + readerLeft + m.keys.size();
    sum.textMode = m.textShown;
    sum.bells = m.bells;
    sum.grafError = m.grafError;
    Check(s, WriteOutputFile(*s.options.report, ReportJson(sum)));
  }
}

}  // namespace

int RunSession(Session& s, machine::Machine& m, const std::function<void()>& program, Device* device) {
  const machine::Config config = StartRun(s, m, device);
  RewindHost host = HostOf(s, device);
  host.live(m);
  JournalWriter journal;
  OpenJournal(s, config, device, journal);
  if (!s.notice.empty()) {
    if (device && device->notice) device->notice(s.notice);
    else if (s.io.err) s.io.err("tegn: " + s.notice + "\n");
  }
  machine::RunResult r;
  try {
    r = RunRewindable(s.rewind, m, program, host);
  } catch (...) {
    if (device && device->close) device->close();
    FlushOutput(s);
    EndJournal(journal, s.rewind, false, ExitSoftware);
    throw;
  }
  if (device && device->close) device->close();
  m.poll = nullptr;
  m.onTranscript = nullptr;
  m.journal = nullptr;
  if (s.rewind.failedResume) {
    AbandonJournal(journal);
    s.rewind.events = nullptr;
    s.rewind.journal.beforeCreate = nullptr;
    FlushOutput(s);
    if (s.io.err)
      s.io.err("tegn: the journal " + s.resumePath.string() + " does not replay (" + s.rewind.why +
               "); it is kept\n");
    return ExitData;
  }
  if (std::string e = EndJournal(journal, s.rewind, r.ended, r.status); !e.empty() && s.io.err)
    s.io.err("tegn: " + e + "\n");

  FlushOutput(s);
  if (!m.runError.empty() && s.io.err) s.io.err(m.runError + "\n");
  if (!r.ended && r.status == ExitKeysExhausted && s.io.err) s.io.err("tegn: keys exhausted\n");
  const std::size_t readerLeft = ReaderLeft(s);
  WriteOutputs(s, m, r, readerLeft);
  if (s.writeFailed) return ExitIo;
  if (s.reader && s.reader->errorLine != 0) return ExitUsage;
  return r.status;
}

}  // namespace hosts
