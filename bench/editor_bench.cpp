// The whole editor on the machine, driven by keys as the headless host drives
// it: keys per second in the glyph editing loop, and the start-up to the menu.
// Each figure X has a reference X_ref measured in the same run (a full-screen
// memcpy for a key; for the start-up in this process the floor of a fresh
// machine, its memory mapped and touched as the start-up touches it and the
// fonts read; for tegn as a process an empty program linked as tegn is);
// bench/ratios.py prints the ratios.
//
// A key is timed from the moment the program takes it until the program asks
// for the next one: by then the key is handled and its frame is complete in
// the frame buffer.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/folder.h"
#include "bench/plain.h"
#include "editor/program.h"
#include "editor/state.h"
#include "graf/state.h"
#include "machine/keynames.h"
#include "machine/machine.h"
#include "tests/support/setfile.h"
#include "tools/outfile/outfile.h"

namespace {

namespace fs = std::filesystem;

// The bytes of the frame buffer a full-screen redraw rewrites.
constexpr std::size_t ScreenBytes = 31680;

using bench::Folder;

// A 36 x 36 font of all 256 codes in which about half the pixels are set, as
// normal.set: the largest grid the editor draws, full of cells.
void WriteLargeFont(const fs::path& file) {
  std::minstd_rand random(1);
  // Byte 4 of each row holds columns 33 to 36 in its high nibble.
  const std::string bytes = testsupport::SetFile(36, 36, 0, 255, [&](int, int i) {
    return static_cast<uint8_t>(i % 5 == 4 ? random() & 0xF0 : random() & 0xFF);
  });
  if (outfile::WriteWhole(file.string(), bytes).outcome != outfile::Outcome::Written) std::abort();
}

// The program's folder: the shipped fonts, or the shipped system font with the
// large font as normal.set.
const fs::path& FontDir(bool large) {
  struct Large {
    Folder folder{"large"};
    Large() { WriteLargeFont(folder.path / "normal.set"); }
  };
  static Folder shipped("shipped");
  static Large big;
  return large ? big.folder.path : shipped.path;
}

machine::KeyEvent Named(std::string_view name) {
  auto k = machine::FindNamedKey(name);
  if (!k) std::abort();
  return {k->ch, k->scan};
}
machine::KeyEvent Char(char c) {
  auto u = static_cast<uint8_t>(c);
  return {u, machine::ScanForChar(u)};
}

// What the keys of a benchmark do, by which it checks that they went to the
// glyph editing loop and did their work there.
enum class Effect { Move, Toggle, Shift, NextPrevious };

struct Before {
  int16_t x = 0, y = 0, code = 0;
  uint8_t cell = 0;
};

bool Checked(Effect e, const Before& b, int64_t keys) {
  const editor::EditorState& s = editor::E;
  switch (e) {
    case Effect::Move: {  // Up, Down, Left, Right round and round
      const int64_t k = keys % 4;
      return s.CursorX == b.x - (k == 3 ? 1 : 0) && s.CursorY == b.y + (k == 1 ? 1 : 0);
    }
    case Effect::Toggle:
      return s.CursorX == b.x && s.CursorY == b.y && editor::Cell(b.x, b.y) == (b.cell ^ (keys & 1));
    case Effect::Shift:
      return s.CursorX == b.x && s.CursorY == b.y && s.CurrentCode == b.code;
    case Effect::NextPrevious:
      return s.CurrentCode == b.code + (keys & 1);
  }
  return false;
}

// Runs the editor with the start keys, then feeds the cycle of keys round and
// round, one key for each benchmark iteration, until the benchmark has enough.
void RunKeys(benchmark::State& state, bool large, const std::vector<machine::KeyEvent>& start,
             const std::vector<machine::KeyEvent>& cycle, Effect effect) {
  machine::Config c;
  c.dir = FontDir(large);
  machine::Machine m;
  machine::Reset(m, c);
  std::size_t started = 0, next = 0;
  int64_t keys = 0;
  Before before;
  m.poll = [&](machine::Machine& mm) {
    if (started < start.size()) {
      const auto k = start[started++];
      machine::PushKey(mm, k.ch, k.scan);
      return;
    }
    if (keys == 0) {
      const editor::EditorState& s = editor::E;
      before = {s.CursorX, s.CursorY, s.CurrentCode, editor::Cell(s.CursorX, s.CursorY)};
    }
    if (!state.KeepRunning()) machine::Stop(0);
    const auto k = cycle[next];
    next = (next + 1) % cycle.size();
    machine::PushKey(mm, k.ch, k.scan);
    ++keys;
  };
  const machine::RunResult r = machine::Run(m, &editor::Program);
  if (r.ended || r.status != 0) {
    state.SkipWithError("the editor ended before the keys did");
    return;
  }
  if (editor::E.EditWidth != (large ? 36 : 8) || m.keysRead != start.size() + static_cast<uint64_t>(keys) ||
      !Checked(effect, before, keys)) {
    state.SkipWithError("the keys did not do their work in the glyph editing loop");
    return;
  }
  state.counters["keys"] = benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
}

// "r", "t": "rediger Tegn", the glyph editing loop.
const std::vector<machine::KeyEvent>& EditLoop() {
  static const std::vector<machine::KeyEvent> k = {Char('r'), Char('t')};
  return k;
}

void Cursor(benchmark::State& s, bool large) {
  RunKeys(s, large, EditLoop(), {Named("Up"), Named("Down"), Named("Left"), Named("Right")}, Effect::Move);
}
void Toggle(benchmark::State& s, bool large) { RunKeys(s, large, EditLoop(), {Named("Enter")}, Effect::Toggle); }
void Rows(benchmark::State& s, bool large) {
  RunKeys(s, large, EditLoop(), {Named("F2"), Named("F3")}, Effect::Shift);
}
void Columns(benchmark::State& s, bool large) {
  RunKeys(s, large, EditLoop(), {Named("F4"), Named("F5")}, Effect::Shift);
}
void NextPrevious(benchmark::State& s, bool large) {
  RunKeys(s, large, EditLoop(), {Char('+'), Char('-')}, Effect::NextPrevious);
}

// What a key is measured against: copying one full screen.
void ScreenCopy(benchmark::State& state) { bench::Copy(state, ScreenBytes); }

void KeyCursor8x12(benchmark::State& s) { Cursor(s, false); }
void KeyCursor36x36(benchmark::State& s) { Cursor(s, true); }
void KeyToggle8x12(benchmark::State& s) { Toggle(s, false); }
void KeyToggle36x36(benchmark::State& s) { Toggle(s, true); }
void KeyRowsF2F3_8x12(benchmark::State& s) { Rows(s, false); }
void KeyRowsF2F3_36x36(benchmark::State& s) { Rows(s, true); }
void KeyColumnsF4F5_8x12(benchmark::State& s) { Columns(s, false); }
void KeyColumnsF4F5_36x36(benchmark::State& s) { Columns(s, true); }
void KeyPlusMinus8x12(benchmark::State& s) { NextPrevious(s, false); }
void KeyPlusMinus36x36(benchmark::State& s) { NextPrevious(s, true); }

// From a machine switched on to the menu waiting for its first key: the
// machine is built and reset, the units start, the fonts are read and the
// editor's screen and menu bar are drawn. Each iteration has a fresh machine,
// whose memory comes from the system untouched, as at a real start.
void StartUpToMenu(benchmark::State& state) {
  const fs::path& dir = FontDir(false);
  for (auto _ : state) {
    machine::Config c;
    c.dir = dir;
    machine::Machine m;
    machine::Reset(m, c);
    m.poll = [](machine::Machine&) { machine::Stop(0); };
    const machine::RunResult r = machine::Run(m, &editor::Program);
    if (r.ended || m.keysRead != 0 || graf::G.TextMode != 0) {
      state.SkipWithError("the editor did not reach its menu");
      break;
    }
    benchmark::DoNotOptimize(m.memory.data());
  }
}

// The pages of the machine's memory that the start-up to the menu touches.
std::vector<std::size_t> PagesTouchedByStartUp() {
  machine::Config c;
  c.dir = FontDir(false);
  machine::Machine m;
  machine::Reset(m, c);
  m.poll = [](machine::Machine&) { machine::Stop(0); };
  machine::Run(m, &editor::Program);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t n = (m.memory.size() + page - 1) / page;
  std::vector<unsigned char> resident(n);
  std::vector<std::size_t> touched;
  if (::mincore(m.memory.data(), m.memory.size(), resident.data()) != 0) return touched;
  for (std::size_t i = 0; i < n; ++i)
    if (resident[i] & 1) touched.push_back(i);
  return touched;
}

// The floor of that start-up: fresh memory of the machine's size from the
// system, a byte written in each page the start-up touches, and the two font
// files read whole.
void StartUpToMenuFloor(benchmark::State& state) {
  static const std::vector<std::size_t> touched = PagesTouchedByStartUp();
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t size = machine::MemorySize;
  const fs::path& dir = FontDir(false);
  std::vector<char> bytes(1 << 16);
  for (auto _ : state) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || touched.empty()) {
      state.SkipWithError("no memory");
      break;
    }
    auto* mem = static_cast<volatile uint8_t*>(p);
    for (std::size_t i : touched) mem[i * page] = 1;
    for (const char* name : {"8x8font.SET", "normal.set"}) {
      const int fd = ::open((dir / name).c_str(), O_RDONLY);
      if (fd < 0) break;
      while (::read(fd, bytes.data(), bytes.size()) > 0) {
      }
      ::close(fd);
    }
    benchmark::DoNotOptimize(bytes.data());
    ::munmap(p, size);
  }
  state.counters["pages"] = static_cast<double>(touched.size());
}

// Starts a program with its output discarded and waits for it; its exit
// status, or -1 when it could not run.
int Spawn(const std::vector<const char*>& argv) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    std::vector<char*> args;
    for (const char* a : argv) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// An empty process started and waited for.
void EmptyProcess(benchmark::State& state) {
  for (auto _ : state)
    if (Spawn({"/bin/true"}) != 0) {
      state.SkipWithError("/bin/true did not run");
      break;
    }
}

// The same start-up as a user has it: tegn started with the headless host and
// no keys; it ends (124, keys exhausted) when the menu waits for its first key.
void StartUpToMenuProcess(benchmark::State& state) {
  const std::string dir = FontDir(false).string();
  for (auto _ : state)
    if (Spawn({TEGN_PROGRAM, "--keys", "/dev/null", "--dir", dir.c_str()}) != 124) {
      state.SkipWithError("tegn did not run to its menu (is it built?)");
      break;
    }
}

// tegn started with the headless host and a key script of "Afslut": its
// whole life as a process, start-up, the menu, the end by the exit chain.
void StartAndAfslutProcess(benchmark::State& state) {
  static Folder folder("afslut");
  const std::string keys = (folder.path / "afslut.keys").string();
  std::FILE* f = std::fopen(keys.c_str(), "w");
  if (!f || std::fputs("\"fa\"\n", f) < 0 || std::fclose(f) != 0) {
    state.SkipWithError("cannot write the key script");
    return;
  }
  const std::string dir = folder.path.string();
  for (auto _ : state)
    if (Spawn({TEGN_PROGRAM, "--keys", keys.c_str(), "--dir", dir.c_str()}) != 0) {
      state.SkipWithError("tegn did not start and end with \"Afslut\" (is it built?)");
      break;
    }
}

// An empty C++ program linked as tegn is, with libc alone (EMPTY_PROGRAM),
// started and waited for.
void EmptyLinkedProcess(benchmark::State& state, const char* program) {
  for (auto _ : state)
    if (Spawn({program}) != 0) {
      state.SkipWithError("the empty program did not run");
      break;
    }
}

// What bench/create_save.py times with the headless host (bench/make36.keys),
// run in this process: start-up, a new 36 x 36 font of codes 0 to 255 made in
// the dialog, a few pixels set, "Gem font" and "Afslut". Without the process
// start, this is the editor's own share of that figure.
void MakeAndSave36x36(benchmark::State& state) {
  static Folder folder("make");
  std::vector<machine::KeyEvent> keys = {Char('f'), Char('f')};
  auto type = [&keys](std::string_view text) {
    for (char ch : text) keys.push_back(Char(ch));
  };
  const machine::KeyEvent ctrlY{25, machine::LetterScans['y' - 'a']};
  for (std::string_view field : {"big", "36", "36", "0", "255"}) {
    keys.push_back(ctrlY);
    type(field);
    keys.push_back(Named("Enter"));
  }
  keys.push_back(Named("Enter"));
  type("rt");
  for (const char* k : {"Enter", "Right", "Enter", "Up", "Enter", "Left", "Enter"}) keys.push_back(Named(k));
  type("+");
  for (const char* k : {"Enter", "Down", "Enter", "Esc"}) keys.push_back(Named(k));
  type("fgfa");
  for (auto _ : state) {
    machine::Config c;
    c.dir = folder.path;
    machine::Machine m;
    machine::Reset(m, c);
    std::size_t next = 0;
    m.poll = [&](machine::Machine& mm) {
      if (next == keys.size()) machine::Stop(124);
      machine::PushKey(mm, keys[next].ch, keys[next].scan);
      ++next;
    };
    const machine::RunResult r = machine::Run(m, &editor::Program);
    std::error_code ec;
    if (!r.ended || r.status != 0 || fs::file_size(folder.path / "big.set", ec) != 46208) {
      state.SkipWithError("the editor did not save the font and end");
      break;
    }
    fs::remove(folder.path / "big.set", ec);
  }
}

}  // namespace

#define KEY_BENCHMARK(name)                                          \
  BENCHMARK(name)->Unit(benchmark::kMicrosecond);                    \
  BENCHMARK(ScreenCopy)->Name(#name "_ref")->Unit(benchmark::kMicrosecond)

KEY_BENCHMARK(KeyCursor8x12);
KEY_BENCHMARK(KeyCursor36x36);
KEY_BENCHMARK(KeyToggle8x12);
KEY_BENCHMARK(KeyToggle36x36);
KEY_BENCHMARK(KeyRowsF2F3_8x12);
KEY_BENCHMARK(KeyRowsF2F3_36x36);
KEY_BENCHMARK(KeyColumnsF4F5_8x12);
KEY_BENCHMARK(KeyColumnsF4F5_36x36);
KEY_BENCHMARK(KeyPlusMinus8x12);
KEY_BENCHMARK(KeyPlusMinus36x36);
BENCHMARK(StartUpToMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(StartUpToMenuFloor)->Name("StartUpToMenu_ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(StartUpToMenuProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(EmptyProcess)->Name("StartUpToMenuProcess_ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(StartAndAfslutProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EmptyLinkedProcess, same, EMPTY_PROGRAM)
    ->Name("StartAndAfslutProcess_ref")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(MakeAndSave36x36)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
