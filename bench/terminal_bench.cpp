// The terminal host's frame path in the process: the frame buffer read and
// compared with the copy, the changed braille cells converted, the view's
// rows composed; beside a plain copy of the frame buffer.
//
// A key through the terminal host: from the key's bytes written to the
// terminal until the frame it changes has reached the terminal, beside a pty
// round trip (the same bytes through a child that echoes them on a pty of
// its own, read and write, and back).
// Both run in every iteration, one timed, the other not, so that they share
// the machine's state; each is a median of five repetitions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/terminal/termscreen.h"
#include "machine/machine.h"

namespace {

struct Pty {
  int master = -1;
  pid_t child = -1;
};

// Starts argv on a new pty of cols x rows (raw when `raw`) as its controlling
// terminal; without argv the child echoes what it reads, as plainly as it can.
Pty Spawn(const char* const* argv, int cols, int rows, bool raw) {
  Pty p;
  p.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p.master < 0 || ::grantpt(p.master) != 0 || ::unlockpt(p.master) != 0) return Pty{};
  std::string slave = ::ptsname(p.master);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(p.master, TIOCSWINSZ, &ws);
  p.child = ::fork();
  if (p.child == 0) {
    ::setsid();
    int fd = ::open(slave.c_str(), O_RDWR);  // the session's controlling terminal
    if (fd < 0) ::_exit(127);
    if (raw) {
      termios t{};
      ::tcgetattr(fd, &t);
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
    }
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    if (fd > 2) ::close(fd);
    if (!argv) {
      char buf[4096];
      for (;;) {
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0 || ::write(1, buf, static_cast<std::size_t>(n)) != n) ::_exit(0);
      }
    }
    ::setenv("TERM", "xterm-256color", 1);
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  return p;
}

// Reads from the pty until what came in ends with `end` (or holds `count`
// bytes when `end` is empty); false after a second without it.
bool ReadUntil(int fd, const std::string& end, std::size_t count = 0) {
  std::string got;
  char buf[65536];
  for (;;) {
    if (end.empty() ? got.size() >= count : got.size() >= end.size() && got.ends_with(end)) return true;
    pollfd pf{fd, POLLIN, 0};
    if (::poll(&pf, 1, 1000) <= 0) return false;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<std::size_t>(n));
    if (!end.empty() && got.size() > 4 * end.size()) got.erase(0, got.size() - 2 * end.size());
  }
}

// Drains what the pty has to say until it has been quiet for a while.
void Drain(int fd, int quietMs) {
  char buf[65536];
  pollfd pf{fd, POLLIN, 0};
  while (::poll(&pf, 1, quietMs) > 0 && ::read(fd, buf, sizeof buf) > 0) {
  }
}

// The two ptys: the editor in the terminal host at 200 x 60 in its glyph
// editor, and a child that echoes.
struct Rig {
  Pty host, echo;
  std::filesystem::path dir;
  bool ok = false;
  bool right = true;  // the next key of the host: Right, else Left
  std::string why;

  Rig() {
    char tmpl[] = "/tmp/tegn-terminal-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    dir = tmpl;
    std::error_code ec;
    for (const char* f : {"8x8font.SET", "normal.set"})
      std::filesystem::copy_file(std::filesystem::path(FONTS_DIR) / f, dir / f, ec);
    std::string d = dir.string();
    const char* hostArgs[] = {TEGN_PROGRAM, "--host", "terminal", "--dir", d.c_str(), nullptr};
    host = Spawn(hostArgs, 200, 60, false);
    echo = Spawn(nullptr, 80, 24, true);
    if (host.master < 0 || echo.master < 0) {
      why = "no pty";
      return;
    }
    Drain(host.master, 300);  // the first frame
    const char rt[] = "rt";
    for (char c : rt) {
      if (!c) break;
      if (::write(host.master, &c, 1) != 1) return;
      Drain(host.master, 100);
    }
    ok = true;
  }
  ~Rig() {
    for (Pty* p : {&host, &echo}) {
      if (p->child > 0) {
        ::kill(p->child, SIGTERM);
        ::waitpid(p->child, nullptr, 0);
      }
      if (p->master >= 0) ::close(p->master);
    }
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  // A key through the host until its frame is on the pty: each frame ends
  // by hiding the cursor over the graphics screen.
  double Key() {
    const char* key = right ? "\x1b[C" : "\x1b[D";
    right = !right;
    auto t0 = std::chrono::steady_clock::now();
    if (::write(host.master, key, 3) != 3 || !ReadUntil(host.master, "\x1b[?25l")) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // The same three bytes through the echoing child and back.
  double RoundTrip() {
    auto t0 = std::chrono::steady_clock::now();
    if (::write(echo.master, "\x1b[C", 3) != 3 || !ReadUntil(echo.master, "", 3)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

// The CPU time a process has spent, user and system, in nanoseconds (the
// scheduler's own count), or -1.
long long CpuNanoseconds(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return -1;
  long long ns = -1;
  if (std::fscanf(f, "%lld", &ns) != 1) ns = -1;
  std::fclose(f);
  return ns;
}

void Run(benchmark::State& state, bool keyTimed) {
  Rig& rig = TheRig();
  if (!rig.ok) {
    state.SkipWithError(("the ptys could not be set up: " + rig.why).c_str());
    return;
  }
  const long long cpu0 = keyTimed ? CpuNanoseconds(rig.host.child) : -1;
  bool tripFirst = false;
  for (auto _ : state) {
    tripFirst = !tripFirst;  // neither always runs right after the other
    double trip = tripFirst ? rig.RoundTrip() : 0;
    double key = rig.Key();
    if (!tripFirst) trip = rig.RoundTrip();
    if (key < 0 || trip < 0) {
      state.SkipWithError("no answer on the pty");
      return;
    }
    state.SetIterationTime(keyTimed ? key : trip);
  }
  // The host's own CPU a key: what it spent reading the key, running the
  // program and writing the frame (goal: 20 µs or less).
  const long long cpu1 = keyTimed ? CpuNanoseconds(rig.host.child) : -1;
  if (cpu0 >= 0 && cpu1 >= cpu0 && state.iterations() > 0) {
    state.counters["cpu_us"] = static_cast<double>(cpu1 - cpu0) / 1e3 / static_cast<double>(state.iterations());
    state.counters["cpu_goal_us"] = 20;
  }
}

// Two screens the frame path alternates between: every byte different, or
// one 8 x 4 cursor mark moved.
struct FrameRig {
  machine::Machine m;
  uint8_t* fb = nullptr;
  std::size_t size = 0;
  std::vector<uint8_t> a, b;
  hosts::FrameCopy copy;
  hosts::TermPicture pic;
  hosts::Layout layout = hosts::PlanLayout(360, 86, 200, 60);
  explicit FrameRig(bool whole) {
    machine::Reset(m, machine::Config{});
    fb = &m.memory[static_cast<uint32_t>(machine::FrameSegmentOf(m)) << 4];
    size = 45 * 704;
    a.assign(size, 0);
    for (std::size_t i = 0; i < size; ++i) a[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
    b = a;
    if (whole) {
      for (auto& x : b) x = static_cast<uint8_t>(~x);
    } else {
      for (int y = 200; y < 204; ++y) b[4 * 704 + 2 * static_cast<std::size_t>(y) + 1] ^= 0xFF;  // pixels 64-71
    }
    std::memcpy(fb, a.data(), size);
    hosts::ResizePicture(pic, 200, 60);
    hosts::ReadFrame(m, copy);
  }
};

void FramePath(benchmark::State& state, bool whole, bool reference) {
  FrameRig r(whole);
  std::vector<uint8_t> plain(r.size);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    const std::vector<uint8_t>& next = flip ? r.b : r.a;
    if (whole) std::memcpy(r.fb, next.data(), r.size);
    else for (int y = 200; y < 204; ++y) r.fb[4 * 704 + 2 * y + 1] = next[4 * 704 + 2 * static_cast<std::size_t>(y) + 1];
    if (reference) {
      std::memcpy(plain.data(), r.fb, r.size);
      benchmark::DoNotOptimize(plain.data());
      continue;
    }
    hosts::Box changed = hosts::ReadFrame(r.m, r.copy);
    hosts::ComposeBraille(r.copy, hosts::Origin{0, 40}, r.layout, changed.y0 / 4 - 40, (changed.y1 + 3) / 4 - 40, r.pic);
    benchmark::DoNotOptimize(r.pic.cells.data());
  }
}

void TerminalFrameWholeScreen(benchmark::State& state) { FramePath(state, true, false); }
void TerminalFrameWholeScreenRef(benchmark::State& state) { FramePath(state, true, true); }
void TerminalFrameCursor(benchmark::State& state) { FramePath(state, false, false); }
void TerminalFrameCursorRef(benchmark::State& state) { FramePath(state, false, true); }

void TerminalKeyToPty(benchmark::State& state) { Run(state, true); }
void PtyRoundTrip(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(TerminalFrameWholeScreen)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(TerminalFrameWholeScreenRef)->Name("TerminalFrameWholeScreen_ref")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(TerminalFrameCursor)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(TerminalFrameCursorRef)->Name("TerminalFrameCursor_ref")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(TerminalKeyToPty)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(PtyRoundTrip)->Name("TerminalKeyToPty_ref")->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
