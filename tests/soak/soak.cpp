// The key soak: the editor run with pseudo-random keys in a temporary folder.
// After every save the file must load and meet the rules of a sound font; the
// program may end only by "Afslut" or Ctrl-Break (and is then started again).
// On any failure the run's key script is printed, to reproduce it with
// tegn --keys.
//
// Then a tenth as many keys again in scripts through tegn's headless host:
// some with Undo and Redo among their keys, each checked against the run of
// the keys that remain; some cut at a random key with --journal and resumed
// with --resume for the rest, each checked against the whole script run at
// once (the text screen, the frame buffer and the folder's files).
//
//   tegn-soak KEYS SEED
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "hosts/core/session.h"
#include "machine/machine.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/checkpointmode.h"
#include "tests/support/keytable.h"

namespace {

namespace fs = std::filesystem;

struct Soak {
  uint64_t keys = 0;
  uint64_t limit = 0;
  std::mt19937 random;
  std::vector<std::string> script;  // this run's keys
  std::deque<machine::KeyEvent> queue;  // a macro's keys still to press
  std::deque<std::string> queueTokens;
  uint64_t saves = 0, runs = 0, breaks = 0, quits = 0;
};

Soak soak;

[[noreturn]] void Failure(const std::string& what) {
  std::fprintf(stderr, "tegn-soak: FAILED after %llu keys: %s\n",
               static_cast<unsigned long long>(soak.keys), what.c_str());
  std::fprintf(stderr, "the failing run's key script (the folder held the files of %llu runs before it):\n",
               static_cast<unsigned long long>(soak.runs));
  for (const auto& t : soak.script) std::fprintf(stderr, "%s\n", t.c_str());
  std::exit(1);
}

// A saved file must be sound at once.
void CheckSaved(const fs::path& p) {
  ++soak.saves;
  std::string problem = fuzzsupport::CheckSetFile(fuzzsupport::ReadFile(p));
  if (!problem.empty()) Failure("the saved file " + p.filename().string() + " is unsound: " + problem);
}

// No unfinished save may leave its temporary file behind.
void CheckNoTemporary() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fuzzsupport::Folder(), ec))
    if (fuzzsupport::IsTemporary(e.path())) Failure("a temporary file was left: " + e.path().string());
}

void Queue(uint8_t ch, uint8_t scan, std::string token) {
  soak.queue.push_back({ch, scan});
  soak.queueTokens.push_back(std::move(token));
}

void QueueText(const std::string& s) {
  for (char c : s) {
    std::string t = "\"";
    t += c;
    t += "\"";
    Queue(static_cast<uint8_t>(c), 0, t);
  }
}

std::string RandomNumber() {
  uint32_t r = soak.random();
  switch (r % 6) {
    case 0: return std::to_string(r % 37);            // a sound size
    case 1: return std::to_string(1 + (r >> 8) % 36);
    case 2: return std::to_string((r >> 8) % 256);    // a code
    case 3: return std::to_string(static_cast<int>((r >> 8) % 2000) - 1000);  // out of range
    case 4: return "$" + std::to_string((r >> 8) % 100);
    default: return "1x";                              // no number
  }
}

void QueueMacro() {
  static const char* names[] = {"a", "b", "normal", "c.fnt", "d"};
  uint32_t r = soak.random() % 10;
  const std::string name = names[soak.random() % 5];
  // Back to the menu bar first, from wherever the keys have led.
  for (int i = 0; i < 3; ++i) Queue(27, 0x01, "Esc");
  if (r < 4) {  // the new-font dialog with random values
    QueueText("ff");
    Queue(13, 0x1C, "Enter");
    for (int i = 0; i < 4; ++i) {
      Queue(25, 0x15, "Ctrl-Y");
      QueueText(RandomNumber());
      Queue(13, 0x1C, "Enter");
    }
    Queue(13, 0x1C, "Enter");
    Queue(27, 0x01, "Esc");  // leaves a rejection's message, or does nothing
  } else if (r < 8) {  // save or load under a name
    QueueText("fn");
    Queue(25, 0x15, "Ctrl-Y");
    QueueText(name);
    Queue(13, 0x1C, "Enter");
    QueueText(r < 6 ? "g" : "h");
    Queue(27, 0x01, "Esc");
  } else if (r == 8) {
    QueueText("fa");
  } else {
    Queue(0, 0, "Ctrl-Break");
  }
}

void Poll(machine::Machine& m) {
  if (soak.keys % 4096 == 0) CheckNoTemporary();
  if (soak.keys >= soak.limit) machine::Stop(0);
  if (soak.queue.empty() && soak.random() % 40 == 0) QueueMacro();
  if (!soak.queue.empty()) {
    auto k = soak.queue.front();
    std::string t = soak.queueTokens.front();
    soak.queue.pop_front();
    soak.queueTokens.pop_front();
    soak.script.push_back(t);
    ++soak.keys;
    if (t == "Ctrl-Break") {
      machine::PressCtrlBreak(m);
    } else {
      machine::PushKey(m, k.ch, k.scan);
    }
    return;
  }
  const auto& k = testsupport::PickKey(static_cast<uint32_t>(soak.random()));
  soak.script.push_back(k.token);
  ++soak.keys;
  // A long soak tells how far it has come.
  if (soak.keys % 1000000 == 0)
    std::fprintf(stderr, "tegn-soak: %llu keys clean\n", static_cast<unsigned long long>(soak.keys));
  machine::PushKey(m, k.ch, k.scan);
}

// ---- Undo, redo and resume through the headless host. ----

struct Headless {
  fs::path dir;
  explicit Headless(const char* what) {
    std::string t = (fs::temp_directory_path() / (std::string("tegn-soak-") + what + "-XXXXXX")).string();
    if (!::mkdtemp(t.data())) Failure("cannot make a temporary folder");
    dir = t;
    for (const char* f : {"8x8font.SET", "normal.set"}) fs::copy_file(fs::path(FONTS_DIR) / f, dir / f);
  }
  ~Headless() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;
};

struct Ended {
  int status = 0;
  std::string err, text, graphics;
  std::map<std::string, std::string> files;
  hosts::Timeline timeline;
};

// tegn --dir DIR --keys DIR/keys MORE, with the screens dumped at the end.
Ended RunTegn(const fs::path& dir, const std::string& script, std::vector<std::string> more) {
  fuzzsupport::WriteFile(dir / "keys", script);
  std::vector<std::string> args = {"--dir", dir.string(), "--keys", (dir / "keys").string(),
                                   "--dump-text", (dir / "out.txt").string(), "--dump-graphics",
                                   (dir / "out.pbm").string()};
  args.insert(args.end(), more.begin(), more.end());
  Ended e;
  hosts::HostIo io{[](std::string_view) {}, [&e](std::string_view t) { e.err += t; }};
  hosts::Hosts hosts;
  hosts.startFiles = hosts::EditorStartFiles;
  e.status = hosts::Main(args, &editor::Program, hosts, io);
  std::error_code ec;
  for (const auto& f : fs::directory_iterator(dir, ec)) {
    const std::string name = f.path().filename().string();
    if (!f.is_regular_file() || name == "keys") continue;
    (name == "out.txt" ? e.text : name == "out.pbm" ? e.graphics : e.files[name]) = fuzzsupport::ReadFile(f.path());
  }
  return e;
}

void Same(const Ended& a, const Ended& b, bool files, const std::string& what, const std::string& script) {
  std::string differs;
  if (a.status != b.status) differs = "the exit status (" + std::to_string(a.status) + ", " + std::to_string(b.status) + ")";
  else if (a.text != b.text) differs = "the text screen";
  else if (a.graphics != b.graphics) differs = "the frame buffer";
  else if (files && a.files != b.files) differs = "the files";
  if (differs.empty()) return;
  soak.script.clear();
  for (std::size_t i = 0, j = 0; i <= script.size(); ++i)
    if (i == script.size() || script[i] == '\n') {
      if (i > j) soak.script.push_back(script.substr(j, i - j));
      j = i + 1;
    }
  Failure(what + ": " + differs + " differ from the run without it (" + a.err + b.err + ")");
}

// Keys that do not end the program ("a" would choose Afslut).
std::string RandomScript(int n, bool rewinds) {
  std::string script;
  for (int k = 0; k < n;) {
    const uint32_t r = soak.random() % 100;
    if (rewinds && r < 6) script += "Undo\n";
    else if (rewinds && r < 8) script += "Redo\n";
    else {
      const auto& key = testsupport::PickKey(static_cast<uint32_t>(soak.random()));
      if (key.ch == 'a') continue;
      script += std::string(key.token) + "\n";
    }
    ++k;
  }
  return script;
}

std::string Taken(const hosts::Timeline& t) {
  std::string out;
  const std::size_t end = hosts::StepStart(t, t.position);
  for (std::size_t i = 0; i < end; ++i) {
    const auto& k = t.keys[i];
    out += (k.flags & hosts::KeyCtrlBreak) ? std::string("Ctrl-Break\n")
                                             : "key:" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "\n";
  }
  return out;
}

uint64_t undoScripts = 0, resumes = 0, nothingKept = 0, ended = 0, rewindKeys = 0;

// The script through a session of its own, to see what its record kept.
Ended RunSession(const fs::path& dir, const std::string& script) {
  hosts::Session s;
  s.options.dir = dir.string();
  s.options.dumpText = (dir / "out.txt").string();
  s.options.dumpGraphics = (dir / "out.pbm").string();
  hosts::KeyScript parsed = hosts::ParseKeyScript(script);
  if (!parsed.error.empty()) Failure("the soak made a bad script: " + parsed.error);
  s.script = parsed.items;
  Ended e;
  s.io = hosts::HostIo{[](std::string_view) {}, [&e](std::string_view t) { e.err += t; }};
  {
    machine::Machine m;
    e.status = hosts::RunSession(s, m, &editor::Program, nullptr);
  }
  std::error_code ec;
  for (const auto& f : fs::directory_iterator(dir, ec)) {
    const std::string name = f.path().filename().string();
    if (!f.is_regular_file() || name == "keys") continue;
    (name == "out.txt" ? e.text : name == "out.pbm" ? e.graphics : e.files[name]) = fuzzsupport::ReadFile(f.path());
  }
  e.timeline = std::move(s.rewind);
  return e;
}

uint64_t checkpointsResumed = 0, undoneSaves = 0;

void UndoScript(int n) {
  const std::string script = RandomScript(n, true);
  Headless a("undo"), b("plain");
  Ended undone;
  {
    // The rewinds' checkpoints, by turns.
    const auto& policy = testsupport::CheckpointPolicies[soak.random() % 4];
    testsupport::CheckpointMode mode(policy[0], policy[1]);
    undone = RunSession(a.dir, script);
  }
  checkpointsResumed += undone.timeline.checkpoints.restored;
  // A save that was undone stays on the disk, where a later load reads it;
  // the run without the undone keys made no such file. When the two differ
  // after such a save, the run without them goes again in a folder that
  // holds, from its start, the files the undone run left.
  const std::string taken = Taken(undone.timeline);
  Ended plain = RunTegn(b.dir, taken, {});
  const bool undidSave = undone.timeline.undoneSaves > 0;
  if (undidSave && (plain.status != undone.status || plain.text != undone.text || plain.graphics != undone.graphics)) {
    Headless c("seeded");
    for (const auto& [name, bytes] : undone.files)
      if (name != "out.txt" && name != "out.pbm") fuzzsupport::WriteFile(c.dir / name, bytes);
    plain = RunTegn(c.dir, taken, {});
    ++undoneSaves;
  }
  Same(undone, plain, !undidSave, "Undo and Redo", script);
  ++undoScripts;
}

void ResumeScript(int n) {
  const std::string script = RandomScript(n, false);
  std::size_t cut = soak.random() % (script.size() + 1);
  cut = script.rfind('\n', cut == 0 ? 0 : cut - 1);
  cut = cut == std::string::npos ? 0 : cut + 1;
  Headless a("resume"), b("whole");
  const std::string first = script.substr(0, cut), rest = script.substr(cut);
  Ended part = RunTegn(a.dir, first, {"--journal"});
  // The keys may end the program (Afslut chosen by Enter, Ctrl-Break): then
  // there is no rest to go on with.
  if (part.status != hosts::ExitKeysExhausted) {
    ++ended;
    return;
  }
  // A first part that leaves nothing unsaved keeps no journal: nothing to resume.
  if (hosts::ListJournals(a.dir).empty()) {
    ++nothingKept;
    return;
  }
  Ended resumed = RunTegn(a.dir, rest, {"--resume"});
  Ended whole = RunTegn(b.dir, script, {});
  Same(resumed, whole, true, "a resume after key " + std::to_string(std::count(first.begin(), first.end(), '\n')), script);
  ++resumes;
}

void RewindPhase(uint64_t keys) {
  while (rewindKeys < keys) {
    const int n = 50 + static_cast<int>(soak.random() % 400);
    if (soak.random() % 2) UndoScript(n);
    else ResumeScript(n);
    rewindKeys += static_cast<uint64_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tegn-soak KEYS SEED\n");
    return 64;
  }
  soak.limit = std::strtoull(argv[1], nullptr, 10);
  soak.random.seed(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  fuzzsupport::CleanFolder();
  while (soak.keys < soak.limit) {
    machine::Machine& m = fuzzsupport::FreshMachine();
    m.poll = Poll;
    m.onSaved = CheckSaved;
    soak.script.clear();
    ++soak.runs;
    auto r = machine::Run(m, &editor::Program);
    if (std::getenv("TEGN_SOAK_DEBUG"))
      std::fprintf(stderr, "run %llu: ended %d status %d after %zu keys\n",
                   static_cast<unsigned long long>(soak.runs), r.ended, r.status, soak.script.size());
    CheckNoTemporary();
    if (!r.ended) break;  // the soak's own stop
    if (r.status == 255) {
      ++soak.breaks;
      continue;
    }
    if (r.status != 0) Failure("the program ended with exit code " + std::to_string(r.status) + " " + m.runError);
    if (m.transcript.find("Fejl ved anvendelsen") != std::string::npos)
      Failure("the program stopped on an error: " + m.transcript);
    ++soak.quits;
  }
  CheckNoTemporary();
  std::printf("tegn-soak: %llu keys ran clean in %llu runs (%llu saved files checked, %llu quits, %llu breaks)\n",
              static_cast<unsigned long long>(soak.keys), static_cast<unsigned long long>(soak.runs),
              static_cast<unsigned long long>(soak.saves), static_cast<unsigned long long>(soak.quits),
              static_cast<unsigned long long>(soak.breaks));
  RewindPhase(soak.limit / 10);
  std::printf("tegn-soak: %llu keys more in %llu scripts with Undo and Redo and %llu resumed runs, each as the "
              "run without them (%llu runs cut where nothing was unsaved, %llu ended before the cut; %llu "
              "checkpoints resumed; %llu after an undone save compared in a folder with its files)\n",
              static_cast<unsigned long long>(rewindKeys), static_cast<unsigned long long>(undoScripts),
              static_cast<unsigned long long>(resumes), static_cast<unsigned long long>(nothingKept),
              static_cast<unsigned long long>(ended), static_cast<unsigned long long>(checkpointsResumed),
              static_cast<unsigned long long>(undoneSaves));
  return 0;
}
