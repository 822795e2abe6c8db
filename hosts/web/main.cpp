// tegn in a web page. The machine runs on the page's own thread: when the
// program waits for a key and the user has typed none, the run sleeps
// (Asyncify) until the page has one, so the page stays responsive and idle.
// The program's folder is /tegn, which the page keeps in the browser's
// IndexedDB (page.js): a sync of a file or the folder there stores the files
// this page changed. The shipped fonts are put there when missing. Each run
// keeps a journal in the folder (journal.h), which the page stores as it
// grows, so that a run left unsaved by a reload or a closed tab can be
// resumed (resume.h).
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "editor/program.h"
#include "hosts/core/editwatch.h"
#include "hosts/core/journal.h"
#include "hosts/core/picture.h"
#include "hosts/core/rewind.h"
#include "hosts/web/fontfiles.h"
#include "hosts/web/page.h"
#include "hosts/web/resume.h"
#include "hosts/web/webkeys.h"
#include "machine/codepage.h"
#include "machine/files.h"
#include "machine/machine.h"

namespace hosts::web {
namespace {

constexpr const char* ProgramDir = "/tegn";
constexpr const char* SeedDir = "/seed";
constexpr double BlinkMs = 270;
// The status with which the live run is given up for the run chosen to resume.
constexpr int ResumeStatus = -3;

struct WebHost {
  PictureState picture;
  std::vector<uint32_t> image;  // the picture, as the canvas holds it
  bool blinkOff = false;
  double blinkAt = 0;  // emscripten_get_now() of the next blink change
  uint32_t bells = 0;
  bool noted = false;   // the page shows a rewind's note
  Timeline rewind;      // undo and redo
  std::string line;     // console output of the line not yet ended
  std::string console;  // every console line so far (UTF-8)
  machine::Config config;
  JournalRead resume;          // the run chosen to resume, read and checked
  std::filesystem::path resumePath;
  bool resuming = false;       // ... and the live run given up for it
};

// Whether the folder has a file of this name, but for the case of its letters.
bool InFolder(const std::filesystem::path& name) {
  std::error_code ec;
  auto cp = machine::Utf8ToCp865(name.string());
  for (const auto& entry : std::filesystem::directory_iterator(ProgramDir, ec)) {
    auto have = machine::Utf8ToCp865(entry.path().filename().string());
    if (entry.path().filename() == name || (cp && have && machine::SameFileName(*have, *cp))) return true;
  }
  return false;
}

// The shipped fonts go into the folder unless a font of that name is there:
// what the user saved over them is kept. The page keeps what came in when
// the folder is synced.
void Seed() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(ProgramDir, ec);
  bool added = false;
  for (const auto& entry : fs::directory_iterator(SeedDir, ec)) {
    if (InFolder(entry.path().filename())) continue;
    fs::copy_file(entry.path(), fs::path(ProgramDir) / entry.path().filename(), ec);
    added = true;
  }
  if (!added) return;
  int fd = ::open(ProgramDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the page tells when it could not keep them
  ::close(fd);
}

void Emit(WebHost& w, uint8_t c) {
  // The console ends its lines with CR LF; the page's copy uses LF alone.
  if (c == '\r') return;
  machine::AppendUtf8(w.line, machine::Cp865ToUnicode(c, false));
  if (c != '\n') return;
  w.console += w.line;
  w.line.clear();
}

// Shows what changed on the machine's screen, and rings the bells rung since.
void Show(WebHost& w, const machine::Machine& m) {
  if (m.bells != w.bells) {
    PageBeep(m.bells - w.bells);
    w.bells = m.bells;
  }
  bool blinking = Blinking(w.picture);
  if (blinking && emscripten_get_now() >= w.blinkAt) {
    w.blinkOff = !w.blinkOff;
    w.blinkAt = emscripten_get_now() + BlinkMs;
  }
  if (!blinking) w.blinkOff = false;
  ImageLayout l = PictureLayout(m);
  w.image.resize(static_cast<std::size_t>(l.width * l.height));
  PictureTarget t;  // the canvas's order: red, green, blue, opaque
  t.pixels = reinterpret_cast<uint8_t*>(w.image.data());
  t.pitch = l.width * 4;
  t.redShift = 0;
  t.greenShift = 8;
  t.blueShift = 16;
  t.opaque = 0xFF000000u;
  for (const RowSpan& r : Refresh(w.picture, m, w.blinkOff, t))
    PageDraw(t.pixels, l.width, l.height, r.top, r.bottom);
}

// The program waits for a key and the keyboard is empty: one key of those
// the user gave, as the headless host gives one key of its script (keys
// typed ahead wait in the page), or an undo or a redo.
void Give(WebHost& w, machine::Machine& m) {
  for (;;) {
    Show(w, m);
    for (std::string token = PageNextKey(); !token.empty(); token = PageNextKey()) {
      if (token == "Undo" || token == "Redo") {
        w.rewind.request = token == "Undo" ? -1 : 1;
        return;
      }
      if (token == "Resume") {
        // The chosen run is read and checked before the live one is given up.
        const std::string name = PageResumeChoice();
        w.resume = JournalRead{};
        if (std::string refused = ReadRun(ProgramDir, name, w.config, w.resume, w.resumePath); !refused.empty()) {
          PageResumeAnswer(name, refused);
          continue;
        }
        w.resuming = true;
        machine::Stop(ResumeStatus);
      }
      if (PushToken(m, token)) {
        if (w.noted) PageNote("");
        w.noted = false;
        return;
      }
    }
    int timeout = -1;  // idle until the user does something
    if (Blinking(w.picture)) timeout = std::max(1, static_cast<int>(w.blinkAt - emscripten_get_now()));
    PageWaitForKey(timeout);
  }
}

// The machine's hooks into the page: the console copy and the saved files.
void Hook(WebHost& w, machine::Machine& m) {
  m.onTranscript = [&w](uint8_t c) { Emit(w, c); };
  m.onSaved = [](const std::filesystem::path& path) { PageSaved(path.string()); };
}

// One run of the program, fresh or resumed (w.resuming) from w.resume: its
// record, its journal, its result. A resume that does not replay is told and
// its journal kept.
machine::RunResult RunOnce(WebHost& w, machine::Machine& m, const RewindHost& host) {
  const bool resumed = w.resuming;
  w.resuming = false;
  w.rewind = Timeline{};
  if (resumed) {
    w.rewind = std::move(w.resume.timeline);
    w.rewind.resuming = true;
    w.rewind.target = w.rewind.position;
    w.rewind.pendingLive = w.resume.lastKeys;
  } else {
    machine::Reset(m, w.config);
  }
  w.rewind.on = true;
  w.rewind.config = w.config;
  w.rewind.watch = &EditorWatch;
  w.console.clear();
  w.line.clear();
  Forget(w.picture);
  Hook(w, m);
  w.bells = m.bells;
  JournalWriter journal;
  journal.background = false;  // the page stores the journal as it grows
  journal.tag = PageId();
  // The page prunes the journals at its start: here it cannot tell those
  // other tabs write, nor keep the one chosen to resume next.
  journal.prunes = false;
  std::string why;
  const bool kept = resumed ? ContinueJournal(journal, w.resumePath, w.resume.valid, w.rewind, why)
                            : StartJournal(journal, ProgramDir, HeaderFor(w.config), w.rewind, why);
  if (kept) PageJournal(journal.path.string(), true);
  else w.console += "tegn: " + why + " (the run goes on without one)\n";
  if (resumed) PageResumeAnswer(w.resumePath.filename().string(), "");
  machine::RunResult r;
  try {
    r = RunRewindable(w.rewind, m, editor::Program, host);
  } catch (const std::exception& e) {
    r = {false, 70};
    w.line += std::string("tegn: internal error: ") + e.what() + "\n";
  }
  if (w.rewind.failedResume) {
    AbandonJournal(journal);
    PageJournal(journal.path.string(), false);
    PageResumeAnswer(w.resumePath.filename().string(),
                     "the journal " + w.resumePath.string() + " does not replay (" + w.rewind.why + "); it is kept");
    return {false, ResumeStatus};
  }
  if (std::string e = EndJournal(journal, w.rewind, r.ended, r.status); !e.empty()) w.console += "tegn: " + e + "\n";
  if (kept) PageJournal(journal.path.string(), false);
  return r;
}

int Run() {
  // Emscripten starts with the umask 0777, which would give saved files no
  // permissions at all; the usual one of a user's process instead.
  ::umask(022);
  Seed();
  static WebHost w;
  w.config.dir = ProgramDir;
  // BDF, PSF and yaff fonts of the folder, edited where they stand.
  static machine::HostFolder fonts = FontFiles(
      ProgramDir, [](const std::string& path) { PageSaved(path); },
      [](const std::string& why) { w.console += "tegn: " + why + "\n"; });
  w.config.hostFolder = &fonts;
  // The machine's memory is large: keep it off the stack.
  static machine::Machine m;
  PageOffer(OfferedRuns(ProgramDir));
  RewindHost host;
  host.give = [](machine::Machine& mm) { Give(w, mm); };
  host.live = [](machine::Machine& mm) {
    Hook(w, mm);
    w.bells = mm.bells;  // a replay rings no bell
  };
  host.rewound = [](machine::Machine&, const std::string& note) {
    Forget(w.picture);
    PageNote(note);
    w.noted = true;
  };
  host.report = [](const std::string& message) { w.console += "tegn: " + message + "\n"; };
  // The live run is given up for a run resumed, and a resume that did not
  // replay starts afresh.
  machine::RunResult r;
  do r = RunOnce(w, m, host);
  while (!r.ended && r.status == ResumeStatus);
  Show(w, m);
  w.console += w.line;
  if (!m.runError.empty()) w.console += m.runError + "\n";
  PageEnded(r.status, w.console);
  return r.status;
}

}  // namespace
}  // namespace hosts::web

int main() { return hosts::web::Run(); }
