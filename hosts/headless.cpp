#include "hosts/headless.h"

#include <cstdio>
#include <filesystem>

#include "hosts/dumps.h"
#include "hosts/report.h"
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
enum class Fed { Key, Rewind, End };
Fed FeedScript(Session& s, machine::Machine& m) {
  while (s.next < s.script.size()) {
    const ScriptItem& item = s.script[s.next++];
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
        s.rewind.request = item.kind == ScriptItemKind::Undo ? -1 : 1;
        return Fed::Rewind;
    }
  }
  return Fed::End;
}

bool UsesRewind(const std::vector<ScriptItem>& script) {
  for (const auto& item : script)
    if (item.kind == ScriptItemKind::Undo || item.kind == ScriptItemKind::Redo) return true;
  return false;
}

// The replay has come to its target: the run goes on live from here.
void GoLive(Session& s, machine::Machine& m, Device* device, bool failed, const std::string& why) {
  Timeline& t = s.rewind;
  if (failed) {
    if (s.io.err)
      s.io.err("tegn: the replay did not come to the same state (" + why + "); " +
               (t.recovering ? "going on from where it is\n" : "going on without the rewind\n"));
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
  m.onTranscript = [&s](uint8_t c) { Emit(s, c); };
  if (device && device->rewound) device->rewound(m, t.note);
}

// A host has asked for an undo or a redo: abandons the run to replay it up to
// the new position, or notes that there is nothing to undo or redo.
void Rewind(Session& s) {
  Timeline& t = s.rewind;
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

// The machine calls this only when the program waits for a key and the
// keyboard is empty, so the program has finished with every earlier key.
void Poll(Session& s, machine::Machine& m, Device* device) {
  Timeline& t = s.rewind;
  if (t.replaying) {
    bool failed = false;
    std::string why;
    if (ReplayStep(t, m, failed, why)) return;
    GoLive(s, m, device, failed, why);
  }
  OnWait(t, m);
  uint32_t breaks = m.breaks;
  if (device && device->peek) device->peek(m);  // what the user typed already
  if (m.keys.empty() && t.request == 0) {
    Fed fed = FeedScript(s, m);
    if (fed == Fed::End) {
      if (!device) machine::Stop(ExitKeysExhausted);
      device->wait(m);
    }
  }
  if (!m.keys.empty()) {
    OnGiven(t, m, m.breaks - breaks);
    return;  // a rewind asked for with these keys waits for the next wait
  }
  if (t.request != 0) Rewind(s);
}

int RunSession(Session& s, machine::Machine& m, const std::function<void()>& program, Device* device) {
  machine::Config config = ConfigFrom(s.options);
  machine::Reset(m, config);
  s.next = 0;
  s.writeFailed = false;
  s.holdOutput = device && device->holdOutput;
  s.rewind = Timeline{};
  s.rewind.on = device != nullptr || UsesRewind(s.script);
  s.rewind.config = config;

  machine::RunResult r;
  try {
    for (bool replay = false;; replay = true) {
      if (replay) {
        // Abandoned for a rewind: a fresh machine replays the run, quietly.
        machine::Reset(m, s.rewind.config);
        BeginReplay(s.rewind, m, s.rewind.target);
        m.onTranscript = nullptr;
      } else {
        m.onTranscript = [&s](uint8_t c) { Emit(s, c); };
        if (s.rewind.on) m.journal = &s.rewind.journal;
      }
      m.poll = [&s, device](machine::Machine& mm) { Poll(s, mm, device); };
      r = machine::Run(m, program);
      if (r.ended || r.status != RewindStatus) break;
    }
  } catch (...) {
    if (device && device->close) device->close();
    FlushOutput(s);
    throw;
  }
  if (device && device->close) device->close();
  m.poll = nullptr;
  m.onTranscript = nullptr;
  m.journal = nullptr;

  FlushOutput(s);
  if (!m.runError.empty() && s.io.err) s.io.err(m.runError + "\n");
  if (!r.ended && r.status == ExitKeysExhausted && s.io.err) s.io.err("tegn: keys exhausted\n");

  if (s.options.dumpText) Check(s, WriteTextDump(m, *s.options.dumpText));
  if (s.options.dumpGraphics) Check(s, WriteGraphicsDump(m, *s.options.dumpGraphics));
  if (s.options.report) {
    RunSummary sum;
    sum.ended = r.ended;
    sum.exitCode = r.status;
    sum.keysRead = m.keysRead;
    sum.keysLeft = CountKeyEvents(s.script, s.next) + m.keys.size();
    sum.textMode = m.textShown;
    sum.bells = m.bells;
    Check(s, WriteOutputFile(*s.options.report, ReportJson(sum)));
  }
  return s.writeFailed ? ExitIoError : r.status;
}

}  // namespace hosts
